#!/bin/sh
# kitwright-cli as a user runs it on Linux: a pack built from a project file in a real folder with a
# Cyrillic name, checked clean, then damaged and checked again. Arguments: the program, a scratch folder.
set -eu
cli=$1
work=$2/kitcli-native
rm -rf "$work" && mkdir -p "$work/src" "$work/kit" "$work/Паки"
cd "$work"
printf 'MZ program program program' >src/writer.exe
printf 'licence' >src/licence.txt
printf 'read me' >src/read.me
printf 'MZ installer' >kit/install.exe
cat >writer.kwp <<'KWP'
[Pack]
Company=Ромашка
Program=Редактор
[Files]
src/writer.exe
src/licence.txt
src/read.me
[Registry]
1/HKEY_CURRENT_USER/Software\Ромашка\Редактор/Path/C:\Program Files\Ромашка\Редактор
KWP
pack=$("$cli" build writer.kwp /INSTALLER=kit "/O=$work/Паки" 2>build.log)
case "$pack" in "$work/Паки/Ромашка_Редактор_"*) ;; *) echo "unexpected pack path: $pack"; cat build.log; exit 1;; esac
grep -q '^>Install.exe скопирован$' build.log
grep -q '^>Auxrunner.exe не скопирован' build.log
test -f "$pack/data/writer.dat" && test -f "$pack/Read.Me" && test -f "$pack/licence.txt"
"$cli" verify "$pack"
truncate -s -3 "$pack/data/writer.dat"
status=0
"$cli" verify "$pack" >verify.log || status=$?
test "$status" = 1
grep -q '^data\\writer.dat: не распаковывается' verify.log
status=0
"$cli" build /COMPANY=A >/dev/null 2>&1 || status=$?
test "$status" = 2
echo "kitwright-cli native: ok"
