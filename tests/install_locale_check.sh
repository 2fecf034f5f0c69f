#!/bin/sh
# A Russian pack in a Cyrillic folder, built by kitwright-cli.exe, installed silently by its install.exe
# under a Cyrillic and under a Western system locale (the ANSI code page follows LANG for each Wine
# process: 1251 for ru_RU.UTF-8, 1252 for C.UTF-8). Both installations must give the same files, the
# same registry value and the same shortcuts, each as the pack names them. Read back from outside the
# programs: the files from Linux, the registry with Wine's reg.exe (always run under the Cyrillic
# locale, so both runs are read alike), the shortcuts with lnkinfo. Of a shortcut, the fields the
# program hands over as UTF-16 and Wine stores so are compared: its description, working folder and
# icon. Wine's shell writes the target's item list and its "local path" in the system's ANSI code page
# only (Windows adds their UTF-16 forms), so under 1252 those two hold "?" for every Cyrillic letter
# whatever the program passed; they are left out.
# Usage: install_locale_check.sh <install.exe> <kitwright-cli.exe> <work folder>; WINEPREFIX is set.
set -eu
install_exe=$1
cli_exe=$2
work=$3
c="$WINEPREFIX/drive_c"
root="$c/Локаль"
user=$(ls "$c/users" | grep -v -i '^public$' | head -n 1)
desktop="$c/users/$user/Desktop"
programs="$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
ru() { LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$@"; }

clean() {
  rm -rf "$root/Игры" "$desktop/Сапёр.lnk" "$programs/Ландыш"
  ru wine reg delete 'HKCU\Software\Ландыш' /f >/dev/null 2>&1 || true
}

rm -rf "$root" "$work"
mkdir -p "$root/Исходники" "$root/Кит" "$root/Пакеты/für Kunden" "$work"
clean
printf 'MZ the program' > "$root/Исходники/сапёр.exe"
printf 'Правила игры\r\n' | iconv -f utf-8 -t cp1251 > "$root/Исходники/правила.txt"
cp "$install_exe" "$root/Кит/install.exe"
ru wine "$cli_exe" build /COMPANY=Ландыш /PROGRAM=Сапёр '/FILE=C:\Локаль\Исходники\сапёр.exe' \
  '/FILE=C:\Локаль\Исходники\правила.txt' '/REG=1/HKEY_CURRENT_USER/Software\Ландыш\Сапёр/Путь/Ёлка и ёж' \
  '/INSTALLER=C:\Локаль\Кит' '/O=C:\Локаль\Пакеты' >"$work/build.txt" 2>&1 || { cat "$work/build.txt"; exit 1; }
built=$(find "$root/Пакеты" -mindepth 1 -maxdepth 1 -type d -name 'Ландыш_Сапёр_*' | head -n 1)
[ -n "$built" ] || { echo "no pack was built"; cat "$work/build.txt"; exit 1; }
# The user keeps it in a folder whose name the packs' code page cannot hold ("ü"): the installer finds
# its pack by the folder's short name.
pack="$root/Пакеты/für Kunden/$(basename "$built")"
mv "$built" "$pack"

status=0
for locale in ru_RU.UTF-8 C.UTF-8; do
  out="$work/$locale"
  mkdir -p "$out"
  code=0
  LANG=$locale LC_ALL=$locale wine "$pack/install.exe" /S '/DIR=C:\Локаль\Игры\Сапёр' /SHORTCUTS \
    "/LOG=C:\\Локаль\\журнал-$locale.txt" </dev/null >/dev/null 2>&1 || code=$?
  echo "status $code" >"$out/status"
  (cd "$root/Игры/Сапёр" 2>/dev/null && find . -type f | LC_ALL=C sort | while read -r f; do
    printf '%s %s\n' "$(md5sum <"$f" | cut -d' ' -f1)" "$f"
  done) >"$out/files" || true
  ru wine reg query 'HKCU\Software\Ландыш\Сапёр' 2>/dev/null | iconv -f cp866 -t utf-8 | tr -d '\r' \
    | grep REG_ >"$out/registry" || true
  for link in "$desktop/Сапёр.lnk" "$programs/Ландыш/Сапёр/Сапёр.lnk"; do
    echo "${link#"$c"}"
    if [ -f "$link" ]; then
      lnkinfo -c windows-1251 "$link" | grep -E '^\s(Working directory|Description|Icon location)'
    else
      echo "  missing"
    fi
  done >"$out/links"
  clean
done

ru_out="$work/ru_RU.UTF-8"
en_out="$work/C.UTF-8"
for part in status files registry links; do
  if ! diff -u "$ru_out/$part" "$en_out/$part"; then
    echo "the $part differ between the two locales"
    status=1
  fi
done
# And each is what the pack says, not merely the same mistake twice.
grep -qx 'status 0' "$ru_out/status" || { echo "the installation failed: $(cat "$ru_out/status")"; status=1; }
grep -q ' ./сапёр.exe$' "$ru_out/files" || { echo "сапёр.exe was not installed"; status=1; }
grep -q ' ./правила.txt$' "$ru_out/files" || { echo "правила.txt was not installed"; status=1; }
grep -q 'Путь *REG_SZ *Ёлка и ёж' "$ru_out/registry" || { echo "the registry value is wrong:"; cat "$ru_out/registry"; status=1; }
grep -q 'Icon location[[:space:]]*: C:\\Локаль\\Игры\\Сапёр\\сапёр.exe' "$ru_out/links" || { echo "the shortcuts are wrong:"; cat "$ru_out/links"; status=1; }
[ "$status" = 0 ] && echo "the pack installs the same under both locales"
exit "$status"
