#!/bin/sh
# Builds everything and runs every test: the native build under ASan/UBSan, the Windows build under
# Wine, the kit's install step and its two packages, the fuzz targets for a short bounded time over
# their committed corpus, and the benchmarks' build. Set KIT_FUZZ_SECONDS to change the fuzzing time
# per target (default 20).
set -eu
cd "$(dirname "$0")/.."
started=$(date +%s)
./scripts/setup.sh
. ./scripts/wine-env.sh
jobs=$(nproc)

echo "== native build (ASan, UBSan)"
# The native package carries the Windows build's install.exe: its path is known now, the file is
# built below, before the package is made.
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIT_SANITIZE=ON \
  -DKIT_INSTALL_EXE="$PWD/build/win/install/install.exe" >/dev/null
cmake --build build/native -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/native --output-on-failure -j "$jobs"

echo "== Windows build (MinGW-w64 i686), tests under Wine"
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j "$jobs"
kit_prefix "$PWD/build/wineprefix" null
kit_wineserver_up build/win/tools/uidriver/uidriver.exe
status=0
ctest --test-dir build/win --output-on-failure -j "$jobs" || status=$?
if [ "$status" = 0 ]; then
  echo "== the kit as users get it: cmake --install, the zip and the Debian package, each building the sample"
  sh tests/kit_package.sh . build/native build/win build/kit-package || status=$?
fi
kit_wineserver_down
[ "$status" = 0 ] || exit "$status"

echo "== fuzz targets (clang, libFuzzer)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIT_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzzers
./scripts/fuzz.sh "${KIT_FUZZ_SECONDS:-20}"

echo "== benchmarks (built, not timed here: see scripts/bench.sh)"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIT_BENCH=ON >/dev/null
cmake --build build/bench -j "$jobs" --target codec_bench codec_bench_timing codec_peak_memory pack_bench install_bench

elapsed=$(( $(date +%s) - started ))
echo "all tests passed in $((elapsed / 60)) min $((elapsed % 60)) s"
