# Sourced by the other scripts: the Wine settings of this checkout, and its prefixes made on first use.
#   build/wineprefix     windows with no display (Wine's null graphics driver), for the tests
#   build/wineprefix-x   a prefix that draws, for runs under Xvfb (screenshots, the demo)
kit_root=$(cd "$(dirname "$0")/.." && pwd)

export LANG=ru_RU.UTF-8          # the ANSI code page follows the locale: 1251
export LC_ALL=ru_RU.UTF-8
export WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="

# kit_prefix <folder> <null|x>: makes the prefix once, then only exports it and maps the test drives.
kit_prefix() {
  export WINEPREFIX="$1"
  if [ ! -f "$WINEPREFIX/.kit-ready" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i >/dev/null 2>&1 && wineserver -w
    # Desktop, Documents and the rest are links into $HOME otherwise.
    for l in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$l" ]; then rm "$l" && mkdir "$l"; fi
    done
    if [ "$2" = null ]; then
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
    fi
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    wineserver -w
    touch "$WINEPREFIX/.kit-ready"
  fi
  # Two more drives for the installer's target folder tests and its demo: R: on a scratch folder, and
  # S: on a file, which Wine shows as a drive without its medium. Wine learns its drives when its
  # services start, so these links are made before any wineserver of the run.
  if [ -d "$WINEPREFIX/dosdevices" ]; then
    mkdir -p "$WINEPREFIX/drive_r"
    : > "$WINEPREFIX/drive_s"
    ln -sfn ../drive_r "$WINEPREFIX/dosdevices/r:"
    ln -sfn ../drive_s "$WINEPREFIX/dosdevices/s:"
  fi
}

# Keeps one wineserver alive for a run of many Wine processes (each start costs ~1.5 s otherwise). Wine's
# background services are started here, before ctest, or ctest waits on their inherited output pipe.
#
# So is, given the UI driver (kit_wineserver_up <uidriver.exe>), the desktop's process, which Wine
# starts with the first window of a run, hands the standard error of the program that started it, and
# ends only a second after the last program that uses the desktop. Started by a test, it would hold that
# test's output open until every test overlapping it has ended, so that a short test takes as long as
# the longest beside it, up to its time limit on a slow machine. A driver that only sleeps holds the
# desktop for the whole run instead; it is ready when it has printed "ready" (within a minute, a Wine
# process start on a busy machine).
kit_wineserver_up() {
  # A server of this prefix that runs already (a run before this one left it) serves as well.
  wineserver -p 2>/dev/null || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  if [ -n "${1:-}" ]; then
    kit_ready="$WINEPREFIX/.desktop-ready"
    rm -f "$kit_ready"
    wine "$1" -o "$(printf 'Z:%s' "$kit_ready" | tr / '\\')" -e windows -e "echo ready" -e "sleep 86400000" \
      </dev/null >/dev/null 2>&1 &
    kit_keeper=$!
    kit_deadline=$(( $(date +%s) + 60 ))
    until grep -q ready "$kit_ready" 2>/dev/null; do
      if ! kill -0 "$kit_keeper" 2>/dev/null || [ "$(date +%s)" -ge "$kit_deadline" ]; then
        echo "wine-env: the driver holding the desktop did not come up ($1)" >&2
        return 1
      fi
      sleep 0.1
    done
  fi
}
kit_wineserver_down() { wineserver -k 2>/dev/null || true; }
