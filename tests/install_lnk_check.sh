#!/bin/sh
# Reads the shortcuts the installer made in its run through all five pages (left in the folder $1 by
# install_win_test, with expected.txt: the target, the working folder and the description, one a
# line) with lnkinfo, a reader outside Wine and the project, and checks the show command as the 4-byte
# field at offset 0x3C and the hot key as the 2-byte field at 0x40 (lnkinfo prints 0 for the first).
set -eu
dir=$1
target=$(sed -n 1p "$dir/expected.txt")
working=$(sed -n 2p "$dir/expected.txt")
description=$(sed -n 3p "$dir/expected.txt")
status=0
expect() {  # file, field, value
  got=$(lnkinfo -c windows-1251 "$1" | sed -n "s/^\t$2[[:space:]]*: //p")
  if [ "$got" != "$3" ]; then
    echo "$1: $2 is '$got', expected '$3'"
    status=1
  fi
}
for link in "$dir/desktop.lnk" "$dir/group.lnk"; do
  expect "$link" "Local path" "$target"
  expect "$link" "Working directory" "$working"
  expect "$link" "Description" "$description"
  expect "$link" "Icon location" "$target"
  expect "$link" "Icon index" "0"
  show=$(od -An -tu4 -j60 -N4 "$link" | tr -d ' ')
  hotkey=$(od -An -tu2 -j64 -N2 "$link" | tr -d ' ')
  [ "$show" = 1 ] || { echo "$link: show command $show, expected 1"; status=1; }
  [ "$hotkey" = 0 ] || { echo "$link: hot key $hotkey, expected 0"; status=1; }
done
[ "$status" = 0 ] && echo "both shortcuts as expected"
exit "$status"
