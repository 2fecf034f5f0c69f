#!/bin/sh
# The installation page's pace: a pack of small files (30 by default) installed by the page under its
# own timer, from its load to its enabled "Готово", against the page's designed schedule, with the CPU
# time it used. Runs with Wine's null graphics driver and, where Xvfb is at hand, on a virtual screen
# with the X11 driver as the demo draws. Three rounds each (KIT_PACE_ROUNDS), KIT_PACE_FILES files.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
. ./scripts/wine-env.sh
files=${KIT_PACE_FILES:-30}
rounds=${KIT_PACE_ROUNDS:-3}

echo "== building (MinGW i686)"
cmake -S . -B build/bench-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKIT_BENCH=ON >/dev/null
cmake --build build/bench-win -j "$(nproc)" --target page_pace >/dev/null
work=$(pwd)/build/bench-work
mkdir -p "$work"

echo "== null graphics driver"
kit_prefix "$PWD/build/bench-prefix" null
kit_wineserver_up
status=0
wine build/bench-win/bench/page_pace.exe --files="$files" --rounds="$rounds" --work="$(winepath -w "$work/pace")" \
  </dev/null | tr -d '\r' | tee build/bench-win/pace-null.txt || status=$?
kit_wineserver_down
[ "$status" = 0 ] || exit "$status"

echo "== X11 driver on a virtual screen"
kit_prefix "$PWD/build/wineprefix-x" x
xvfb-run -a -s "-screen 0 1024x768x24" \
  wine build/bench-win/bench/page_pace.exe --files="$files" --rounds="$rounds" --work="$(winepath -w "$work/pace-x")" \
  </dev/null | tr -d '\r' | tee build/bench-win/pace-x11.txt
