#!/bin/sh
# The pack build and the silent installation beside NSIS, the common installer builder, on the same
# files: a pack built with kitwright-cli and installed with `install.exe /S /D=...`, and NSIS installers
# built with makensis (zlib, and solid LZMA) and installed with `setup.exe /S /D=...`, both under Wine.
#   scripts/bench_nsis.sh [rounds]     (default 7; at least 3)
# The payload is 253 files of scripts/make_payload.sh's (a program, 233 DLLs, 19 texts, distinct base
# names; see below), and its first 10 files for the fixed cost. Builds are timed in 3 rounds, installs in
# `rounds` rounds, the kinds in turns within each round, so that a load that changes during the run
# weighs on all alike. Every install goes into an empty folder, and every installed file is compared
# with its source. Prints a table of medians and ranges, and the ratios ours / NSIS (medians of the
# rounds' ratios); the raw times stay in build/bench-nsis/times.txt.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
# makensis, the NSIS compiler for Linux with its Windows stubs, is Debian's nsis package. Only this
# benchmark needs it, so it is installed here and not by setup.sh.
if ! command -v makensis >/dev/null; then
  as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nsis
fi
. ./scripts/wine-env.sh
rounds=${1:-7}
[ "$rounds" -ge 3 ] || { echo "bench_nsis: at least 3 rounds" >&2; exit 2; }
payload=build/payload
work=$PWD/build/bench-nsis
jobs=6

[ -f "$payload/.complete" ] || ./scripts/make_payload.sh "$payload"

echo "== building (Release: kitwright-cli natively, install.exe for Windows)"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIT_BENCH=ON >/dev/null
cmake --build build/bench -j "$jobs" --target kitwright-cli >/dev/null
cmake -S . -B build/bench-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKIT_BENCH=ON >/dev/null
cmake --build build/bench-win -j "$jobs" --target installer >/dev/null
cli=$PWD/build/bench/kitcli/kitwright-cli
installer=$PWD/build/bench-win/install

rm -rf "$work"
mkdir -p "$work"

# The 253 files, in pack order: the program notepad.exe first (a pack's executable comes first), then
# every second DLL of the payload's sorted list (the 1st, 3rd, ...) until 233, then the first 19 texts;
# a file whose base name (up to its first dot, any letter case) is taken already is passed over, as a
# pack holds one data\<base>.dat per base name. The same list for the same payload on every machine.
# (awk and sort in the C locale: the Wine settings chose a Russian one, for the code page.)
LC_ALL=C awk '
  function base(p, b) { b = p; sub(/.*\//, "", b); sub(/\..*/, "", b); return tolower(b) }
  function take(p) { taken[base(p)] = 1; out[++n] = p }
  { line[NR] = $0 }
  END {
    take("bin/notepad.exe")
    for (i = 1; i <= NR && dlls < 233; i++) {
      p = line[i]
      if (p !~ /^bin\/.*\.dll$/ || base(p) in taken) continue
      if (odd++ % 2 == 0) { take(p); dlls++ }
    }
    for (i = 1; i <= NR && texts < 19; i++) {
      p = line[i]
      if (p !~ /^text\// || base(p) in taken) continue
      take(p); texts++
    }
    for (i = 1; i <= n; i++) print out[i]
  }' "$payload/files.lst" > "$work/set253.lst"
head -n 10 "$work/set253.lst" > "$work/set10.lst"
[ "$(wc -l < "$work/set253.lst")" = 253 ] || { echo "bench_nsis: the payload gives no 253 files" >&2; exit 1; }
bytes=$(sed "s|^|$payload/files/|" "$work/set253.lst" | xargs cat | wc -c)
mb=$((bytes / 1000000))

# Sources of each set: a project file for kitwright-cli, a script per compressor for makensis.
for set in 253 10; do
  {
    printf '[Pack]\r\nCompany=Bench\r\nProgram=Payload\r\n[Files]\r\n'
    sed "s|^|$PWD/$payload/files/|; s|\$|\r|" "$work/set$set.lst"
  } > "$work/ours$set.kwp"
  for compressor in zlib lzma; do
    {
      echo 'Unicode true'
      echo 'Name "Payload"'
      echo "OutFile \"$work/nsis-$compressor$set.exe\""
      printf '%s\n' 'InstallDir "C:\bench\nsis"'
      echo 'RequestExecutionLevel admin'
      if [ "$compressor" = zlib ]; then echo 'SetCompressor zlib'; else echo 'SetCompressor /SOLID lzma'; fi
      echo 'Section'
      echo '  SetOutPath "$INSTDIR"'
      sed "s|^|  File \"$PWD/$payload/files/|; s|\$|\"|" "$work/set$set.lst"
      echo 'SectionEnd'
    } > "$work/nsis-$compressor$set.nsi"
  done
done

now() { date +%s%N; }
# Limits sized to the work, far above it on a slow, busy machine: a build may take 20 s per MB (makensis
# LZMA needs about 1), an install 2 s per MB (about 0.02), each at least a minute.
build_limit=$((60 + 20 * mb))
install_limit=$((60 + 2 * mb))
record() { echo "$1 $2 $3 $4" >> "$work/times.txt"; }   # what, set, round, seconds
seconds() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'; }

build() {  # kind set round
  out=$work/$1$2.r$3
  rm -rf "$out"
  case $1 in
    ours)
      mkdir -p "$out"
      t0=$(now)
      timeout "$build_limit" "$cli" build "$work/ours$2.kwp" "/INSTALLER=$installer" "/O=$out" > "$work/pack$2" 2> "$work/build.err" ||
        { cat "$work/build.err" >&2; echo "bench_nsis: the pack build failed" >&2; exit 1; }
      t1=$(now) ;;
    *)
      t0=$(now)
      timeout "$build_limit" makensis -V2 "$work/$1$2.nsi" > "$work/build.err" 2>&1 ||
        { cat "$work/build.err" >&2; echo "bench_nsis: makensis failed" >&2; exit 1; }
      t1=$(now) ;;
  esac
  record "build-$1" "$2" "$3" "$(seconds "$t0" "$t1")"
}

echo "== building the installers: 3 rounds, kitwright-cli and makensis in turns"
for round in 1 2 3; do
  for set in 253 10; do
    for kind in ours nsis-zlib nsis-lzma; do build "$kind" "$set" "$round"; done
  done
done
# The last round's are the ones installed.
for set in 253 10; do mv "$(cat "$work/pack$set")" "$work/ours$set"; done
size_bytes() { du -sb "$1" | cut -f1; }
size_disk() { du -sk "$1" | awk '{ print $1 * 1024 }'; }
for set in 253 10; do
  echo "size ours $set $(size_bytes "$work/ours$set") $(size_disk "$work/ours$set")" >> "$work/sizes.txt"
  for kind in nsis-zlib nsis-lzma; do
    echo "size $kind $set $(size_bytes "$work/$kind$set.exe") $(size_disk "$work/$kind$set.exe")" >> "$work/sizes.txt"
  done
done

kit_prefix "$PWD/build/bench-prefix" null
kit_wineserver_up || true  # one left running for this prefix serves as well
trap kit_wineserver_down EXIT
targets=$WINEPREFIX/drive_c/bench

# Every file of the set, and nothing else, in the target folder, each the same as its source; ours
# also leaves its uninstaller and the installation record there.
check() {  # folder set kind
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) > "$work/installed"
  { sed 's|.*/||' "$work/set$2.lst"; [ "$3" != ours ] || printf 'uninstall.exe\nuninstall.ini\n'; } |
    LC_ALL=C sort > "$work/expected"
  cmp -s "$work/installed" "$work/expected" ||
    { diff "$work/expected" "$work/installed" | head >&2; echo "bench_nsis: $1 holds other files" >&2; exit 1; }
  while read -r p; do
    cmp -s "$payload/files/$p" "$1/${p##*/}" || { echo "bench_nsis: $1/${p##*/} differs from its source" >&2; exit 1; }
  done < "$work/set$2.lst"
}

install() {  # kind set round
  rm -rf "$targets/$1"
  mkdir -p "$targets"
  case $1 in
    ours) exe=$work/ours$2/install.exe ;;
    *) exe=$work/$1$2.exe ;;
  esac
  status=0
  t0=$(now)
  timeout "$install_limit" wine "$exe" /S "/D=C:\\bench\\$1" </dev/null >/dev/null 2>&1 || status=$?
  t1=$(now)
  [ "$status" = 0 ] || { echo "bench_nsis: $exe /S ended with $status" >&2; exit 1; }
  check "$targets/$1" "$2" "$1"
  record "install-$1" "$2" "$3" "$(seconds "$t0" "$t1")"
}

echo "== installing silently under Wine: 1 round untimed, then $rounds rounds, the three in turns"
for kind in ours nsis-zlib nsis-lzma; do install "$kind" 10 0; done
for round in $(seq 1 "$rounds"); do
  for set in 253 10; do
    for kind in ours nsis-zlib nsis-lzma; do install "$kind" "$set" "$round"; done
  done
done
rm -rf "$targets"

echo
commit=$(git rev-parse --short HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] || commit="$commit+changes"
echo "== $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg);" \
  "$(wine --version); makensis $(makensis -VERSION); commit $commit"
echo "payload: 253 files (notepad.exe, 233 DLLs, 19 texts), $bytes bytes; first 10 of them for the fixed cost"
LC_ALL=C awk -v rounds="$rounds" '
  function sorted(list, n, a, i, j, t) {  # sorts the n numbers of the space-separated list into s[]
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) s[i] = a[i] + 0
    for (i = 2; i <= n; i++) for (j = i; j > 1 && s[j - 1] > s[j]; j--) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
    return n
  }
  function median(list, n) { n = sorted(list); return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2 }
  function low(list) { sorted(list); return s[1] }
  function high(list, n) { n = sorted(list); return s[n] }
  function cell(list, scale, f) {
    if (list == "") return sprintf("%-23s", "-")
    return sprintf("%-23s", sprintf(f " (" f "-" f ")", median(list) * scale, low(list) * scale, high(list) * scale))
  }
  $1 == "size" { size[$2, $3] = $4; disk[$2, $3] = $5; next }
  { t[$1, $2, $3] = $4; what[$1] = 1; if ($3 > last[$1]) last[$1] = $3 }
  END {
    split("ours nsis-zlib nsis-lzma", kinds, " ")
    printf "%-32s %-23s %-23s %-23s %-23s %-23s\n", "median (range)", "ours", "NSIS zlib", "NSIS solid LZMA",
      "ours / NSIS zlib", "ours / NSIS LZMA"
    for (row = 1; row <= 5; row++) {
      if (row == 1) { label = "pack build, 253 files, s"; w = "build"; set = 253 }
      if (row == 2) { label = "silent install, 253 files, s"; w = "install"; set = 253 }
      if (row == 3) { label = "silent install, 10 files, s"; w = "install"; set = 10 }
      if (row == 4) { label = "per file beyond the 10th, ms"; w = "perfile" }
      if (row == 5) { label = "size, 253 files, MB"; w = "size" }
      line = sprintf("%-32s", label)
      for (k = 1; k <= 3; k++) {
        kind = kinds[k]; values[kind] = ""
        for (r = 1; r <= last["install-" kind] || r <= last["build-" kind]; r++) {
          if (w == "perfile") {
            if (("install-" kind, 253, r) in t && ("install-" kind, 10, r) in t)
              values[kind] = values[kind] " " (t["install-" kind, 253, r] - t["install-" kind, 10, r]) / 243
          } else if (w != "size" && (w "-" kind, set, r) in t) {
            values[kind] = values[kind] " " t[w "-" kind, set, r]
          }
        }
        if (w == "size") line = line sprintf("%-23s", sprintf("%.2f", size[kind, 253] / 1e6))
        else line = line cell(values[kind], w == "perfile" ? 1000 : 1, w == "perfile" ? "%.2f" : "%.3f")
      }
      for (k = 2; k <= 3; k++) {
        ratios = ""
        if (w == "size") { line = line sprintf("%-23s", sprintf("%.2f", size["ours", 253] / size[kinds[k], 253])); continue }
        n = split(values["ours"], a, " "); split(values[kinds[k]], b, " ")
        for (i = 1; i <= n; i++) if (b[i] > 0) ratios = ratios " " a[i] / b[i]
        line = line cell(ratios, 1, "%.2f")
      }
      print line
    }
    printf "sizes on disk (blocks), 253 files: ours %.2f MB, NSIS zlib %.2f MB, NSIS LZMA %.2f MB\n",
      disk["ours", 253] / 1e6, disk["nsis-zlib", 253] / 1e6, disk["nsis-lzma", 253] / 1e6
    printf "builds: 3 rounds; installs: %d rounds after one untimed; ratios: medians of the rounds%s ratios\n", rounds, "\047"
  }' "$work/sizes.txt" "$work/times.txt" | tee "$work/summary.txt"
