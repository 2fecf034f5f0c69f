#!/bin/sh
# Makes the codec benchmark's payload, the kind of files a pack carries: the 32-bit Windows DLLs and EXEs
# that Debian's Wine installs (stripped, as a release build ships them) and text (licences, read-mes),
# plus one 64 MiB file cut from their concatenation. Deterministic for the same package versions:
# names are sorted in the C locale and strip stamps each PE with its source file's time, not the clock.
#   scripts/make_payload.sh [folder]     (default build/payload)
# The folder gets files/bin/*, files/text/*, files.lst (one path per line, relative to files/), big64.bin
# and SHA256SUMS; .complete is written last, so an interrupted run is made again.
set -eu
cd "$(dirname "$0")/.."
out=${1:-build/payload}
wine_dir=/usr/lib/i386-linux-gnu/wine/i386-windows
big_size=67108864

[ -d "$wine_dir" ] || { echo "make_payload: $wine_dir is missing (scripts/setup.sh installs wine32)" >&2; exit 1; }
command -v i686-w64-mingw32-strip >/dev/null || { echo "make_payload: i686-w64-mingw32-strip is missing" >&2; exit 1; }

export LC_ALL=C
rm -rf "$out"
mkdir -p "$out/files/bin" "$out/files/text"

for f in $(cd "$wine_dir" && ls -- *.dll *.exe); do
  SOURCE_DATE_EPOCH=$(stat -c %Y "$wine_dir/$f") i686-w64-mingw32-strip -o "$out/files/bin/$f" "$wine_dir/$f"
done

# Text as a pack has it: licences and read-mes, plain and uncompressed.
for f in $(find /usr/share/common-licenses -type f | sort); do
  cp "$f" "$out/files/text/licence-$(basename "$f").txt"
done
for p in base-files libwine wine wine32 zlib1g; do
  [ -f "/usr/share/doc/$p/copyright" ] && cp "/usr/share/doc/$p/copyright" "$out/files/text/copyright-$p.txt"
done
for f in /usr/share/doc/base-files/FAQ /usr/share/doc/base-files/README /usr/share/doc/base-files/README.FHS; do
  [ -f "$f" ] && cp "$f" "$out/files/text/base-files-$(basename "$f").txt"
done
for f in /usr/share/doc/libwine/README.gz /usr/share/doc/libwine/AUTHORS.gz /usr/share/doc/wine/README.Debian.gz; do
  [ -f "$f" ] && gzip -dc "$f" > "$out/files/text/$(basename "$(dirname "$f")")-$(basename "$f" .gz).txt"
done

(cd "$out/files" && find . -type f | sed 's|^\./||' | sort) > "$out/files.lst"

# The 64 MiB file: text first, then the binaries, in list order; the list is longer than 64 MiB. cat is
# cut off by head once the file is full, so its broken-pipe complaint is dropped; the size check stays.
(cd "$out/files" && grep '^text/' ../files.lst | xargs cat && grep '^bin/' ../files.lst | xargs cat) 2>/dev/null |
  head -c "$big_size" > "$out/big64.bin"
[ "$(stat -c %s "$out/big64.bin")" = "$big_size" ] || { echo "make_payload: payload under 64 MiB" >&2; exit 1; }

(cd "$out" && sed 's|^|files/|' files.lst | xargs sha256sum && sha256sum big64.bin) > "$out/SHA256SUMS"
touch "$out/.complete"
echo "payload: $(wc -l < "$out/files.lst") files, $(cd "$out/files" && cat $(cat ../files.lst) | wc -c) bytes; big64.bin $big_size bytes in $out"
