#!/bin/sh
# The main job: the road of one pack from author to user, under Wine on a virtual screen. The pack
# creator kitwright.exe is driven as an author drives it (names typed, the program's files and a
# library dropped on its lists, registry values added) and builds the pack; the install.exe it copied
# into the pack then installs it, page by page; then the compression tool. A screenshot of every window
# lands in out/demo/ (or the folder given as the first argument).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
started=$(date +%s)
out=${1:-out/demo}
./scripts/setup.sh
jobs=$(nproc)

echo "== building the programs (MinGW-w64 i686)"
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j "$jobs"

. ./scripts/wine-env.sh
kit_prefix "$root/build/wineprefix-x" x
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The author's part: kitwright.exe in a folder of its own with install.exe beside it, the program's
# files in C:\Исходники of the prefix (see prepare_kit in screenshots.sh and the walk
# tools/uidriver/walks/kitwright.txt).
echo "== the pack creator, driven as an author drives it"
KIT_SHOTS_NOBUILD=1 ./scripts/screenshots.sh "$out" kitwright
pack=$(find "$out/kitwright/kit" -mindepth 1 -maxdepth 1 -type d -name '*_*_*' | head -n 1)
[ -n "$pack" ] || { echo "demo: kitwright built no pack" >&2; exit 1; }
echo "the pack kitwright built: $pack"
ls -R "$pack" | sed 's/^/   /'

# The user's part: the pack's own install.exe (prepare_kit removed what an earlier run installed).
echo "== the installer of that pack, driven through its pages"
rm -rf "$out/install"
KIT_XPREFIX="$root/build/wineprefix-x" UIDRIVER="$root/build/win/tools/uidriver/uidriver.exe" \
  ./scripts/xrun.sh "$out/install" "$pack/install.exe" tools/uidriver/walks/install.txt
ls "$out/install"/*.png

echo "== the compression tool"
KIT_SHOTS_NOBUILD=1 ./scripts/screenshots.sh "$out" squeezer

elapsed=$(( $(date +%s) - started ))
cat <<TEXT

The demo ran in $((elapsed / 60)) min $((elapsed % 60)) s.
Screenshots: $out/kitwright, $out/install and $out/squeezer
To use the programs yourself (a display is needed; under Xvfb use xvfb-run):
  . scripts/wine-env.sh && kit_prefix "\$PWD/build/wineprefix-x" x
  wine "$out/kitwright/kit/kitwright.exe"
  wine "$pack/install.exe"
  wine build/win/squeezer/squeezer.exe
TEXT
