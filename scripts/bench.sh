#!/bin/sh
# Runs the codec benchmark on the same payload natively (Google Benchmark) and as the 32-bit Windows
# build under Wine (its own timing main), then prints both side by side with the ratios to zlib.
#   scripts/bench.sh            makes build/payload if missing, builds build/bench and build/bench-win
# Each program's full output stays in build/bench/*.txt and build/bench-win/*.txt.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
. ./scripts/wine-env.sh
jobs=$(nproc)
payload=build/payload

[ -f "$payload/.complete" ] || ./scripts/make_payload.sh "$payload"

echo "== building (Release, native and MinGW i686)"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIT_BENCH=ON >/dev/null
cmake --build build/bench -j "$jobs" --target codec_bench codec_peak_memory pack_bench >/dev/null
cmake -S . -B build/bench-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKIT_BENCH=ON >/dev/null
cmake --build build/bench-win -j "$jobs" --target codec_bench codec_peak_memory pack_bench >/dev/null

echo "== native"
build/bench/bench/codec_bench --payload="$payload" | tee build/bench/bench.txt
build/bench/bench/codec_peak_memory --payload="$payload" | tee build/bench/peak-memory.txt
build/bench/bench/pack_bench --payload="$payload" --work=build/bench-work | tee build/bench/pack.txt

echo "== Windows build under Wine"
kit_prefix "$PWD/build/bench-prefix" null
kit_wineserver_up
status=0
{ wine build/bench-win/bench/codec_bench.exe --payload="$payload" </dev/null | tr -d '\r' | tee build/bench-win/bench.txt &&
  wine build/bench-win/bench/codec_peak_memory.exe --payload="$payload" </dev/null | tr -d '\r' |
    tee build/bench-win/peak-memory.txt &&
  wine build/bench-win/bench/pack_bench.exe --payload="$payload" --work=build/bench-work </dev/null | tr -d '\r' |
    tee build/bench-win/pack.txt; } || status=$?
kit_wineserver_down
[ "$status" = 0 ] || exit "$status"

# Both mains end with one "result <case> <MB/s> <us per call>" line per case. The Wine settings chose a
# Russian locale, whose decimal comma awk would read numbers with.
export LC_ALL=C
echo
echo "== summary: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores;" \
  "payload $(wc -l < "$payload/files.lst") files, $(cat "$payload/files.lst" | sed "s|^|$payload/files/|" | xargs cat | wc -c) bytes"
awk '
  FNR == 1 { run++ }
  $1 == "result" { mbps[$2, run] = $3; us[$2, run] = $4; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
  function cell(v, f) { return v == "" ? sprintf("%12s", "-") : sprintf(f, v) }
  function ratio(a, b, r) { return (mbps[a, r] == "" || mbps[b, r] + 0 <= 0) ? "" : mbps[a, r] / mbps[b, r] }
  function atleast(v, t) { return v == "" ? "-" : (v >= t ? "met" : "MISSED") }
  function under(v, t) { return v == "" ? "-" : (v < t ? "met" : "MISSED") }
  function line(label, v1, v2, f, target, verdict1, verdict2) {
    printf "%-36s %s %s   %-15s native %s, Wine %s\n", label, cell(v1, f), cell(v2, f), target, verdict1, verdict2
  }
  END {
    printf "%-36s %12s %12s\n", "MB/s of uncompressed data", "native", "Wine (i686)"
    for (i = 1; i <= n; i++) {
      c = order[i]
      if (c ~ /^tree256/) continue
      printf "%-36s %s %s\n", c, cell(mbps[c, 1], "%12.1f"), cell(mbps[c, 2], "%12.1f")
    }
    split("files big64", sets, " ")
    for (s = 1; s <= 2; s++) {
      e = sets[s] "/encode/"; d = sets[s] "/decode/"
      r1 = ratio(e "clsHuffman", e "zlib", 1); r2 = ratio(e "clsHuffman", e "zlib", 2)
      line(sets[s] " encode clsHuffman / zlib", r1, r2, "%11.3fx", "target >= 5.0x:", atleast(r1, 5), atleast(r2, 5))
      r1 = ratio(d "clsHuffman", d "zlib", 1); r2 = ratio(d "clsHuffman", d "zlib", 2)
      line(sets[s] " decode clsHuffman / zlib", r1, r2, "%11.3fx", "target >= 1.6x:", atleast(r1, 1.6), atleast(r2, 1.6))
    }
    t = "tree256/encode/"
    u1 = us[t "clsHuffman", 1]; u2 = us[t "clsHuffman", 2]
    line("tree256 encode clsHuffman us/call", u1, u2, "%12.2f", "target < 30 us:", under(u1, 30), under(u2, 30))
    printf "%-36s %s %s\n", "tree256 encode zlib us/call", cell(us[t "zlib", 1], "%12.2f"), cell(us[t "zlib", 2], "%12.2f")
  }' build/bench/bench.txt build/bench-win/bench.txt
echo "peak memory, 64 MiB file, encode then decode (above the start / input + output):"
grep 'after DecodeByte' build/bench/peak-memory.txt | sed 's/^ */  native /'
grep 'after DecodeByte' build/bench-win/peak-memory.txt | sed 's/^ */  Wine   /'
echo "pack build beside encoding plus copying the same files (target at most 1.3):"
grep '^result build' build/bench/pack.txt | sed 's/^result /  native /'
grep '^result build' build/bench-win/pack.txt | sed 's/^result /  Wine   /'
