#!/bin/sh
# Takes a screenshot of every window the programs reach. Each walk tools/uidriver/walks/<walk>.txt
# drives one program through scripts/xrun.sh; its pictures land in <outdir>/<walk>/.
#
#   scripts/screenshots.sh <outdir> [walk...]        (default: every walk)
#
# A walk is a uidriver script with two kinds of header lines:
#   #@ program <exe>    the program, as a path inside the Windows build (tools/uidriver/testwin.exe)
#   #@ prepare <name>   runs prepare_<name> below first: it gets the exe and a work folder and prints the
#                       exe to start (for example a copy inside a pack folder it made)
# A walk whose program is not built is skipped, and said so.
#
# Environment: KIT_WINBUILD (default build/win) the Windows build, configured and built here unless
#              KIT_SHOTS_NOBUILD=1; KIT_XPREFIX (default build/wineprefix-x) the prefix that draws.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

if [ $# -lt 1 ]; then
  echo "usage: scripts/screenshots.sh <outdir> [walk...]" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
shift

build=${KIT_WINBUILD:-build/win}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
prefix=${KIT_XPREFIX:-build/wineprefix-x}
case "$prefix" in /*) ;; *) prefix="$root/$prefix" ;; esac
export KIT_XPREFIX="$prefix"
export UIDRIVER="$build/tools/uidriver/uidriver.exe"

if [ "${KIT_SHOTS_NOBUILD:-0}" != 1 ]; then
  ./scripts/setup.sh
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" -j "$(nproc)"
fi

. ./scripts/wine-env.sh
kit_prefix "$prefix" x

# Text in the ANSI code page of the programs, with CR LF line ends.
cp1251() { printf '%s\n' "$1" | sed 's/$/\r/' | iconv -f UTF-8 -t CP1251; }

# A pack of one file for the installer: its description files, a licence, a read-me and data\demo.dat
# in the stored stream form ("HE0", carriage return, the bytes unchanged), which every decoder reads.
# The target folder it proposes is removed from the prefix, so every run sees the same pages.
# What an earlier installation of the demo pack left (a run cut off before its uninstallation): its
# target folder, its program group and its desktop shortcut (which would grey the finish page's shortcut
# options), its registry values and its entry in the list of installed programs, so that every run
# installs onto the same clean machine and its uninstallation can be asked to leave nothing.
remove_installed() {
  rm -rf "$WINEPREFIX/drive_c/Program Files/Ромашка"
  for user in "$WINEPREFIX"/drive_c/users/*; do
    rm -rf "$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Ромашка"
    rm -f "$user/Desktop/Редактор.lnk"
  done
  for key in 'HKCU\Software\Ромашка' 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ромашка_Редактор' \
             'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ромашка_Редактор'; do
    wine reg delete "$key" /f >/dev/null 2>&1 || true
  done
}

prepare_pack() {
  pack="$2/pack"
  rm -rf "$pack"
  mkdir -p "$pack/data"
  cp "$1" "$pack/install.exe"
  cp1251 'Ромашка`
Редактор`
demo/txt`' >"$pack/deploy.ini"
  printf '\r\n' >"$pack/registry.ini"
  printf '\r\n' >"$pack/libraries.ini"
  cp1251 'Лицензионное соглашение (образец)

Эта программа показывает, как выглядит установка. Её можно устанавливать,
копировать и удалять без ограничений.' >"$pack/licence.txt"
  cp1251 'Редактор: пример пакета установки.' >"$pack/Read.Me"
  { printf 'HE0\r'; cp1251 'Файл примера, распакованный установщиком.'; } >"$pack/data/demo.dat"
  remove_installed
  printf '%s\n' "$pack/install.exe"
}

# The pack creator in a folder of its own with the installer beside it, and an author's program in
# C:\Исходники (the walk drops its files from there): the compression tool as the program, notes, a
# help file of a Cyrillic name, a licence written in UTF-8 (as a text editor on Linux saves it), a
# read-me and a library. Earlier packs are removed, and so is the target folder their installer proposes.
prepare_kit() {
  kit="$2/kit"
  src="$WINEPREFIX/drive_c/Исходники"
  rm -rf "$kit" "$src"
  remove_installed
  mkdir -p "$kit" "$src"
  cp "$1" "$kit/kitwright.exe"
  cp "$(dirname "$1")/../install/install.exe" "$kit/install.exe"
  cp "$(dirname "$1")/../squeezer/squeezer.exe" "$src/redaktor.exe"
  cp1251 'Редактор 1.0
Пример файла, который установщик распакует в папку программы.' >"$src/notes.txt"
  cp1251 'Справка: откройте файл и правьте его.' >"$src/Справка.txt"
  cp "$root/tests/fixtures/demo/licence-utf8.txt" "$src/licence.txt"
  cp1251 'Редактор: пример пакета установки.' >"$src/Read.Me"
  # A library whose registration writes a key (tools/demolib), so the uninstaller has one to undo.
  cp "$(dirname "$1")/../tools/demolib/demolib.dll" "$src/grid.ocx"
  printf '%s\n' "$kit/kitwright.exe"
}

# The compression tool's initial paths: C:\Tesk.txt to compress, no earlier results.
prepare_tesk() {
  cp1251 'Пример текста для сжатия. Пример текста для сжатия. Пример текста для сжатия.
The quick brown fox jumps over the lazy dog.' >"$WINEPREFIX/drive_c/Tesk.txt"
  rm -f "$WINEPREFIX/drive_c/Tesk.huf" "$WINEPREFIX/drive_c/Tesk.txt.bak"
  printf '%s\n' "$1"
}

if [ $# -eq 0 ]; then
  set -- $(for w in tools/uidriver/walks/*.txt; do basename "$w" .txt; done)
fi

failed=""
for name in "$@"; do
  walk="tools/uidriver/walks/$name.txt"
  [ -f "$walk" ] || { echo "screenshots: no walk $walk" >&2; failed="$failed $name"; continue; }
  program=$(sed -n 's/^#@ program  *//p' "$walk" | head -n 1)
  prepare=$(sed -n 's/^#@ prepare  *//p' "$walk" | head -n 1)
  exe="$build/$program"
  if [ -z "$program" ]; then
    echo "== $name: skipped, it names no program (scripts/demo.sh runs it)"
    continue
  fi
  if [ ! -f "$exe" ]; then
    echo "== $name: skipped, $program is not built"
    continue
  fi
  echo "== $name"
  rm -rf "${out:?}/$name"
  mkdir -p "$out/$name"
  if [ -n "$prepare" ]; then
    exe=$("prepare_$prepare" "$exe" "$out/$name")
  fi
  if ./scripts/xrun.sh "$out/$name" "$exe" "$walk" >"$out/$name/xrun.log" 2>&1; then
    ls "$out/$name"/*.png 2>/dev/null | sed 's/^/   /'
  else
    cat "$out/$name/xrun.log"
    failed="$failed $name"
  fi
done

if [ -n "$failed" ]; then
  echo "screenshots: failed:$failed" >&2
  exit 1
fi
