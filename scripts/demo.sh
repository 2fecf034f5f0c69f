#!/bin/sh
# The main job: the road of one pack from author to user, under Wine on a virtual screen. The pack
# creator kitwright.exe is driven as an author drives it (names typed, the program's files and a
# library dropped on its lists, registry values added) and builds the pack; the install.exe it copied
# into the pack then installs it, page by page, and the uninstaller it left takes it off again, started
# from the system's list of installed programs; then the compression tool. A screenshot of every window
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

# The uninstaller, started as the list of installed programs starts it: Wine's own list (its
# uninstaller program) runs the entry's UninstallString. Afterwards nothing of the pack may be left in
# the target folder, the shortcut folders and the registry.
echo "== the uninstaller, started from the list of installed programs"
entry='Ромашка_Редактор'
listed=$(wine uninstaller --list 2>/dev/null | iconv -f CP866 -t UTF-8 | grep "^$entry|" || true)
[ -n "$listed" ] || { echo "demo: the installation made no entry $entry in the list of installed programs" >&2; exit 1; }
echo "   the list of installed programs: $listed"
rm -rf "$out/uninstall"
KIT_XPREFIX="$root/build/wineprefix-x" UIDRIVER="$root/build/win/tools/uidriver/uidriver.exe" \
KIT_XRUN_ARGS="--remove '$entry'" \
  ./scripts/xrun.sh "$out/uninstall" "$WINEPREFIX/drive_c/windows/system32/uninstaller.exe" \
  tools/uidriver/walks/uninstall.txt
ls "$out/uninstall"/*.png
target="$WINEPREFIX/drive_c/Program Files/Ромашка/Редактор"
# The uninstaller's copy deletes uninstall.exe and the target folder after the uninstaller has ended:
# a process start and a file deletion, well within a minute on a busy machine.
deadline=$(( $(date +%s) + 60 ))
while [ -e "$target" ] && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.5; done
left=""
[ -e "$target" ] && left="$left
   the target folder: $(ls -A "$target" | tr '\n' ' ')"
for user in "$WINEPREFIX"/drive_c/users/*; do
  [ -e "$user/Desktop/Редактор.lnk" ] && left="$left
   the desktop shortcut"
  [ -e "$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Ромашка" ] && left="$left
   the Start menu folder Ромашка"
done
for key in 'HKCU\Software\Ромашка\Редактор' "HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\$entry" \
           "HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\$entry"; do
  wine reg query "$key" >/dev/null 2>&1 && left="$left
   the registry key $key"
done
wineserver -w
if [ -n "$left" ]; then
  echo "demo: the uninstallation left:$left" >&2
  exit 1
fi
echo "nothing of the pack is left in its target folder, the shortcut folders or the registry"
# The folder C:\Program Files\Ромашка stays: the walk made it in the folder browser before the
# installation, so it is the user's, not the installation's.

echo "== the compression tool"
KIT_SHOTS_NOBUILD=1 ./scripts/screenshots.sh "$out" squeezer

elapsed=$(( $(date +%s) - started ))
cat <<TEXT

The demo ran in $((elapsed / 60)) min $((elapsed % 60)) s.
Screenshots: $out/kitwright, $out/install, $out/uninstall and $out/squeezer
To use the programs yourself (a display is needed; under Xvfb use xvfb-run):
  . scripts/wine-env.sh && kit_prefix "\$PWD/build/wineprefix-x" x
  wine "$out/kitwright/kit/kitwright.exe"
  wine "$pack/install.exe"
  wine build/win/squeezer/squeezer.exe
TEXT
