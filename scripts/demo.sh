#!/bin/sh
# The main job: builds the programs, makes a demo pack and runs the installer in it under Wine on a
# virtual screen, driving it through its pages and saving a screenshot of each; then the same for the
# compression tool. The pictures land in out/demo/ (or the folder given as the first argument).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-out/demo}
./scripts/setup.sh
jobs=$(nproc)

echo "== building the programs (MinGW-w64 i686) and makepack (native)"
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j "$jobs"
cmake -S . -B build/tools -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/tools -j "$jobs" --target makepack

. ./scripts/wine-env.sh
kit_prefix "$root/build/wineprefix-x" x

# The demo pack: a program (the compression tool itself), a text file, a licence in RTF and a
# read-me, with Cyrillic company and product names and a registry value.
mkdir -p "$out"
out=$(cd "$out" && pwd)
pack="$out/pack"
src="$out/pack-sources"
rm -rf "$pack" "$src"
mkdir -p "$src"
cp build/win/squeezer/squeezer.exe "$src/redaktor.exe"
printf 'Редактор 1.0\r\nПример файла, который установщик распакует в папку программы.\r\n' |
  iconv -f UTF-8 -t CP1251 >"$src/notes.txt"
cp tests/fixtures/demo/licence.rtf "$src/licence.txt"
printf 'Редактор: пример пакета установки.\r\n' | iconv -f UTF-8 -t CP1251 >"$src/Read.Me"
build/tools/tools/makepack/makepack "$pack" --company "Ромашка" --product "Редактор" \
  --file "$src/redaktor.exe" --file "$src/notes.txt" \
  --reg '1/HKEY_CURRENT_USER/Software\Romashka\Redaktor/Path/C:\Program Files\Ромашка\Редактор' \
  --licence "$src/licence.txt" --readme "$src/Read.Me" --installer build/win/install/install.exe
echo "demo pack: $pack"

echo "== the installer, driven through its pages"
KIT_XPREFIX="$root/build/wineprefix-x" UIDRIVER="$root/build/win/tools/uidriver/uidriver.exe" \
  ./scripts/xrun.sh "$out/install" "$pack/install.exe" tools/uidriver/walks/install.txt
ls "$out/install"/*.png

echo "== the compression tool"
KIT_SHOTS_NOBUILD=1 ./scripts/screenshots.sh "$out" squeezer

cat <<TEXT

Screenshots: $out/install and $out/squeezer
To use the programs yourself (a display is needed; under Xvfb use xvfb-run):
  . scripts/wine-env.sh && kit_prefix "\$PWD/build/wineprefix-x" x
  wine "$pack/install.exe"
  wine build/win/squeezer/squeezer.exe
TEXT
