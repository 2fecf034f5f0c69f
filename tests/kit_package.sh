#!/bin/sh
# The kit as users get it, made from trees that are built already: the Windows tree's install step (the
# kit folder) and its zip, and the native tree's Debian package, unpacked beside the system, never
# installed into it. The kitwright-cli of each then builds the sample project with no /INSTALLER, and
# the two packs must be the same; the package's own program checks, lists and extracts its pack.
# Arguments: the source folder, the native build (configured with KIT_INSTALL_EXE), the Windows build,
# a scratch folder. Wine's settings and a running wineserver come from the caller (scripts/test.sh).
set -eu
src=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
win=$(cd "$3" && pwd)
rm -rf "$4" && mkdir -p "$4"
work=$(cd "$4" && pwd)
fail() { echo "kit package: $*" >&2; exit 1; }
installer="$win/install/install.exe"
sample="$src/samples/sapper"

# The kit folder: the four programs side by side and flat, the README, the licence and the note on
# auxrunner.exe, each program the one the tree built.
cmake --install "$win" --prefix "$work/kit" >/dev/null
listing=$(cd "$work/kit" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
[ "$listing" = "LICENSE.txt README.md auxrunner.exe.txt install.exe kitwright-cli.exe kitwright.exe squeezer.exe " ] ||
  fail "the kit folder holds: $listing"
for program in install/install.exe kitwright/kitwright.exe kitcli/kitwright-cli.exe squeezer/squeezer.exe; do
  cmp "$win/$program" "$work/kit/$(basename "$program")"
done

# Its zip: one folder of the kit's name holding the same files.
version=$("$native/kitcli/kitwright-cli" --version | sed -n 's/^kitwright-cli //p')
[ -n "$version" ] || fail "kitwright-cli --version printed no version"
packed() { cat "$work/cpack-$1.log"; fail "cpack -G $1"; }
(cd "$win" && cpack -G ZIP -B "$work/zip" >"$work/cpack-ZIP.log" 2>&1) || packed ZIP
zip="$work/zip/ordalis-kit-$version-win32.zip"
mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
diff -r "$work/kit" "$work/unzipped/ordalis-kit-$version-win32"

# The Debian package: kitwright-cli in /usr/bin, install.exe of the Windows build in /usr/share/ordalis.
(cd "$native" && cpack -G DEB -B "$work/deb" >"$work/cpack-DEB.log" 2>&1) || packed DEB
deb="$work/deb/ordalis-kitwright-cli_${version}_$(dpkg --print-architecture).deb"
[ "$(dpkg-deb -f "$deb" Package Version)" = "$(printf 'Package: ordalis-kitwright-cli\nVersion: %s' "$version")" ] ||
  fail "$(dpkg-deb -f "$deb" Package Version)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no Depends in $deb"
dpkg-deb -x "$deb" "$work/root"
cmp "$installer" "$work/root/usr/share/ordalis/install.exe"
test -f "$work/root/usr/share/doc/ordalis-kitwright-cli/copyright"
# Moved elsewhere as a whole, the program still finds its install.exe: the folder is taken from its own.
mv "$work/root/usr" "$work/moved"
cli="$work/moved/bin/kitwright-cli"

# The sample project as the README builds it, from another folder, with no /INSTALLER.
mkdir "$work/packs" "$work/packs-win"
cd "$work"
pack=$("$cli" build "$sample/sapper.kwp" /O=packs 2>build.log) || { cat build.log; fail "the package's build failed"; }
case "$pack" in "$work/packs/Ромашка_Сапёр_"*) ;; *) cat build.log; fail "unexpected pack: $pack";; esac
cmp "$installer" "$pack/install.exe"
"$cli" verify "$pack"

# list: the names and each file with its size (the source's), the registry values with {app}.
"$cli" list "$pack" >list.txt
grep -qx 'Программа: Сапёр' list.txt
for file in bin/sapper.exe doc/licence.txt doc/read.me doc/правила.txt bin/mines.dll; do
  name=$(basename "$file")
  grep -Eq "^ +$(wc -c <"$sample/$file") +[0-9]+  $name \(" list.txt || { cat list.txt; fail "list: $name"; }
done
grep -q 'Path = {app}$' list.txt || { cat list.txt; fail "list: the registry value with {app}"; }

# extract: the sample's files as they are, and a second extract into the same folder writes nothing.
"$cli" extract "$pack" extracted >extracted.txt
for file in bin/sapper.exe doc/licence.txt doc/read.me doc/правила.txt bin/mines.dll; do
  cmp "$sample/$file" "extracted/$(basename "$file")"
done
status=0
"$cli" extract "$pack" extracted >/dev/null 2>again.log || status=$?
[ "$status" = 1 ] && grep -q 'ничего не распаковано' again.log || fail "a second extract: status $status"

# The kit folder's kitwright-cli.exe under Wine builds the same pack from the same project, also with
# no /INSTALLER: install.exe is beside it.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
kitcli() { wine "$work/kit/kitwright-cli.exe" "$@" </dev/null; }
wpack=$(cd "$src" && kitcli build samples/sapper/sapper.kwp "/O=$(winpath "$work/packs-win")" 2>"$work/build-win.log") ||
  { cat "$work/build-win.log"; fail "the kit's build failed"; }
wpack=$(printf '%s' "$wpack" | tr -d '\r' | sed 's/^Z://' | tr '\\' /)
[ -d "$wpack" ] || fail "the kit's build printed $wpack"
diff -r "$pack" "$wpack"
# Its extract, on the Windows file system, gives the sample's files too.
kitcli extract "$(winpath "$wpack")" "$(winpath "$work/extracted-win")" >/dev/null
for file in bin/sapper.exe doc/licence.txt doc/read.me doc/правила.txt bin/mines.dll; do
  cmp "$sample/$file" "$work/extracted-win/$(basename "$file")"
done
echo "kit package: ok (the kit folder, ordalis-kit-$version-win32.zip, $(basename "$deb"))"
