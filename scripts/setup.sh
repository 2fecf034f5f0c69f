#!/bin/sh
# Installs what the build and the tests need on a Debian 12 machine, only when something is missing.
# Run as root (or through sudo); a second run costs a few dpkg queries.
set -eu

packages="wine wine32:i386 wine64 fonts-wine
  g++-mingw-w64-i686 mingw-w64-i686-dev libz-mingw-w64-dev
  cmake ninja-build g++ dpkg-dev googletest libgtest-dev libbenchmark-dev zlib1g-dev clang libclang-rt-14-dev
  locales xvfb xauth x11-apps imagemagick xdotool fonts-dejavu-core fonts-liberation liblnk-utils"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

# Wine's ANSI code page follows the locale: ru_RU.UTF-8 gives 1251, the code page the programs address.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  as_root sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  as_root locale-gen >/dev/null
fi
