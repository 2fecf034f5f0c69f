#!/bin/sh
# kitwright-cli as it is built for use (Release, no sanitizers: build/release) beside the tests'
# sanitizer build (build/native): the program's size, and the time and peak memory (/usr/bin/time -v)
# of one build of a large pack, 200 files of 447 MB cut from the concatenation of Debian's 32-bit Wine
# DLLs, each build run three times into a fresh folder.
#   scripts/bench_cli.sh [rounds]     (default 3)
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-3}
./scripts/setup.sh
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
[ -x /usr/bin/time ] || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends time
jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target kitwright-cli >/dev/null
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIT_SANITIZE=ON >/dev/null
cmake --build build/native -j "$jobs" --target kitwright-cli >/dev/null

work=build/bench-cli
payload=$work/payload
if [ ! -f "$payload/.complete" ]; then
  rm -rf "$payload" && mkdir -p "$payload/files"
  (cd /usr/lib/i386-linux-gnu/wine/i386-windows && LC_ALL=C ls | xargs cat 2>/dev/null) | head -c 447000000 |
    split -b 2235000 -a 3 -d --additional-suffix=.bin - "$payload/files/part"
  { echo "[Pack]"; echo "Company=Bench"; echo "Program=Large"; echo "[Files]"
    (cd "$payload/files" && LC_ALL=C ls | sed 's|^|files/|'); } > "$payload/large.kwp"
  printf 'MZ installer' > "$payload/install.exe"
  touch "$payload/.complete"
fi
echo "payload: $(ls "$payload/files" | wc -l) files, $(du -sb "$payload/files" | cut -f1) bytes"

for tree in release native; do
  cli=build/$tree/kitcli/kitwright-cli
  echo "$tree: kitwright-cli $(stat -c %s "$cli") bytes"
  for round in $(seq "$rounds"); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    ASAN_OPTIONS=detect_leaks=0 /usr/bin/time -v "$cli" build "$payload/large.kwp" "/INSTALLER=$payload" \
      "/O=$work/out" >/dev/null 2>"$work/time.txt"
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    echo "  round $round: $elapsed wall, peak $((peak / 1024)) MiB, pack $(du -sb "$work/out" | cut -f1) bytes"
  done
done
rm -rf "$work/out"
