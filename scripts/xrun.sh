#!/bin/sh
# Runs a Windows program on a virtual X screen (Xvfb) inside Wine's virtual desktop, drives it with a
# uidriver script and takes the screenshots the script asks for.
#
#   scripts/xrun.sh <outdir> <program.exe> <walk.txt>
#
# The driver (uidriver.exe) is the desktop's first program and starts <program.exe> in its own folder,
# so both live in the same desktop, as a driver must. The walk is uidriver commands; "shot <name>"
# becomes <outdir>/<name>.png ("shot <name> <caption>" crops it to that window). The driver cannot
# read the X screen, so it asks this script: it writes the name into <outdir>/.shot and waits; the
# loop below takes the picture of the X screen and removes the request. The driver's log is
# <outdir>/driver.log; the exit status is the driver's (or 124 when the run exceeds its time).
#
# The walk sees KIT_PACK_FILES, the number of packed files (data/*.dat) beside the program, so that it
# can size a wait for an installation to the pack: `until 30+30*${KIT_PACK_FILES} ...`.
#
# Environment: KIT_XPREFIX   the Wine prefix that draws (default build/wineprefix-x)
#              KIT_XRUN_ARGS  the program's arguments, as uidriver words (quoted as its scripts quote)
#              UIDRIVER      uidriver.exe (default build/win/tools/uidriver/uidriver.exe)
#              KIT_XRUN_TIMEOUT  seconds for the whole run (default 1800): a net under a driver that
#                                hangs, far above what the walks' own limits add up to
#              KIT_SHOT_DELAY    seconds to let the windows paint before each picture (default 0.3)
#              KIT_SNAP_DELAY    the same before a snap, of a window that keeps changing (default 0.15)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

# Windows view of a Linux path: drive Z: is the Linux root in every Wine prefix.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
abspath() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }

if [ "${1:-}" = --inside ]; then
  # Second stage, on the X screen that xvfb-run made.
  shift
  out=$1 exe=$2 walk=$3 driver=$4
  # A desktop of its own per run: a second run never draws into the desktop of an earlier one.
  desktop="shots$$"
  UIDRIVER_SHOTS=$(winpath "$out")
  KIT_PACK_FILES=$(find "$(dirname "$exe")/data" -maxdepth 1 -type f -name '*.dat' 2>/dev/null | wc -l)
  export UIDRIVER_SHOTS KIT_PACK_FILES
  # A crash must end the crashed program, not open Wine's debugger, which would hold the desktop open.
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"
  wine explorer "/desktop=$desktop,1024x768" "$driver" -v -k \
    -o "$(winpath "$out/driver.log")" -r "$(winpath "$out/.status")" \
    -e "start '$(winpath "$exe")' '$(winpath "$(dirname "$exe")")' ${KIT_XRUN_ARGS:-}" -f "$(winpath "$walk")" \
    </dev/null >/dev/null 2>&1 &
  desktop_pid=$!
  now() { date +%s; }
  # The screen as the X server holds it, in XWD form. Not `xwd -root`: it gives a Wine window that
  # lies wholly inside another one (a small message box over its owner) as a black rectangle, though
  # the server holds its picture (Wine's windows carry colormaps of their own, which seems to be what
  # trips xwd; plain X clients do not show it). ImageMagick's import reads the screen as it is.
  grab() { import -silent -window root "xwd:$1"; }
  deadline=$(( $(now) + ${KIT_XRUN_TIMEOUT:-1800} ))
  ended=""
  while kill -0 "$desktop_pid" 2>/dev/null; do
    if [ -f "$out/.shot" ]; then
      # "name" or "name x y w h"
      read -r name x y w h <"$out/.shot" || true
      # The picture is taken once the screen holds still: two grabs 0.2 s apart that are the same
      # (a window mapped a moment ago shows black until it has painted). A name marked "!" (the
      # driver's snap, of a window at work, which the driver has just had repainted whole) is taken as
      # the screen is, as soon as the program has had the time to paint (KIT_SNAP_DELAY).
      case "$name" in
        '!'*)
          name=${name#!}
          sleep "${KIT_SNAP_DELAY:-0.15}"
          grab "$out/.grab1"
          ;;
        *)
          sleep "${KIT_SHOT_DELAY:-0.3}"
          grab "$out/.grab1"
          for _ in 1 2 3 4 5 6 7 8 9 10; do
            sleep 0.2
            grab "$out/.grab2"
            cmp -s "$out/.grab1" "$out/.grab2" && break
            mv "$out/.grab2" "$out/.grab1"
          done
          ;;
      esac
      if [ -n "${h:-}" ]; then
        convert "xwd:$out/.grab1" -crop "${w}x${h}+${x}+${y}" +repage "$out/$name.png"
      else
        convert "xwd:$out/.grab1" "$out/$name.png"
      fi
      rm -f "$out/.grab1" "$out/.grab2" "$out/.shot"
      x='' y='' w='' h=''
    fi
    # The desktop closes by itself about a second after its last program; whatever the walk left
    # running (a program the tested one started) gets 10 s after the driver's end.
    if [ -z "$ended" ] && [ -f "$out/.status" ]; then ended=$(now); fi
    if [ -n "$ended" ] && [ "$(now)" -ge $((ended + 10)) ]; then
      kill "$desktop_pid" 2>/dev/null || true
      break
    fi
    if [ "$(now)" -ge "$deadline" ]; then
      echo "xrun: the run took longer than ${KIT_XRUN_TIMEOUT:-1800} s; ending it" >&2
      kill "$desktop_pid" 2>/dev/null || true
      echo 124 >"$out/.status"
      break
    fi
    sleep 0.1
  done
  wait "$desktop_pid" 2>/dev/null || true
  # What is still running in this prefix was started by this run: it ends here.
  timeout 10 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null || true
  exit 0
fi

if [ $# -ne 3 ]; then
  echo "usage: scripts/xrun.sh <outdir> <program.exe> <walk.txt>" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
exe=$(abspath "$2")
walk=$(abspath "$3")
driver=$(abspath "${UIDRIVER:-$root/build/win/tools/uidriver/uidriver.exe}")
for f in "$exe" "$walk" "$driver"; do
  [ -f "$f" ] || { echo "xrun: $f not found" >&2; exit 2; }
done

prefix=${KIT_XPREFIX:-$root/build/wineprefix-x}
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac  # Wine takes an absolute prefix only

. "$root/scripts/wine-env.sh"
kit_prefix "$prefix" x
rm -f "$out/.shot" "$out/.status" "$out/driver.log"

xvfb-run -a -s "-screen 0 1024x768x24" sh "$here/xrun.sh" --inside "$out" "$exe" "$walk" "$driver"

[ -f "$out/driver.log" ] && cat "$out/driver.log"
status=$(cat "$out/.status" 2>/dev/null || echo 1)
rm -f "$out/.status"
[ "$status" = 0 ] || echo "xrun: the walk $walk failed (status $status)" >&2
exit "$status"
