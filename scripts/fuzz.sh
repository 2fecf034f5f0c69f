#!/bin/sh
# Runs every fuzz target of the fuzz build: first over its committed corpus fuzz/corpus/<target>/,
# then for the given seconds, with allocations above 64 MB counted as findings. Exits non-zero on any
# finding (the input that caused it is kept in <build>/fuzz/artifacts/<target>/) and when a target
# has no corpus. New inputs of a run go to a temporary folder, never into the committed corpus.
#   scripts/fuzz.sh <seconds> [build folder, default build/fuzz]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh <seconds> [build folder]}
build=${2:-build/fuzz}
bin="$build/fuzz/bin"
if [ ! -d "$bin" ]; then
  echo "fuzz.sh: no fuzz targets in $bin (configure the build with -DKIT_FUZZ=ON and build it)" >&2
  exit 1
fi

status=0
ran=0
for target in "$bin"/*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/$name"
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    echo "fuzz.sh: $name has no committed corpus in $corpus" >&2
    status=1
    continue
  fi
  artifacts="$build/fuzz/artifacts/$name"
  mkdir -p "$artifacts"
  work=$(mktemp -d)
  echo "== $name: $(ls "$corpus" | wc -l) corpus files, then ${seconds} s"
  if ! "$target" -malloc_limit_mb=64 -timeout=10 -artifact_prefix="$artifacts/" -runs=0 "$corpus" \
      >"$work/replay.log" 2>&1; then
    tail -n 40 "$work/replay.log"
    echo "fuzz.sh: $name FAILED on its corpus" >&2
    status=1
  elif ! "$target" -malloc_limit_mb=64 -timeout=10 -artifact_prefix="$artifacts/" \
      -max_total_time="$seconds" -print_final_stats=1 "$work" "$corpus" >"$work/run.log" 2>&1; then
    tail -n 40 "$work/run.log"
    echo "fuzz.sh: $name FAILED (finding in $artifacts)" >&2
    status=1
  else
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$work/run.log" || true
  fi
  ran=$((ran + 1))
  rm -rf "$work"
done

if [ "$ran" = 0 ]; then
  echo "fuzz.sh: no fuzz target found in $bin" >&2
  exit 1
fi
[ "$status" = 0 ] && echo "fuzz.sh: $ran targets, no finding"
exit "$status"
