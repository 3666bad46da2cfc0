#!/usr/bin/env bash
# hifus-scan against one hifus process per reaction, on the benchmark mix:
#   bench/scan-speed.sh [BUILD_DIR] [RUNS]
# Times, with hyperfine, 1000 reactions run (a) one process at a time, (b) two
# processes at a time, each in its own folder as a shell loop runs them, and
# (c) hifus-scan -j 2 with --files; then the scan's peak memory with
# /usr/bin/time -v. The scan writes what the processes write (three files per
# reaction) plus its CSV; the processes' console text goes to a file each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-3}
work=$(mktemp -d /tmp/hifus-scan-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT

cp "$here/../data/Mexcess95.dat" "$work/"
python3 "$here/scan_mix.py" 1000 > "$work/mix.txt"
n=0
while read -r a1 z1 a2 z2; do
  dir="$work/runs/$n"
  mkdir -p "$dir"
  echo "$a1 $z1 $a2 $z2" > "$dir/input"
  ln -s ../../Mexcess95.dat "$dir/Mexcess95.dat"
  echo "$dir" >> "$work/folders.txt"
  n=$((n + 1))
done < "$work/mix.txt"

cd "$work"
one="sh -c 'cd {} && exec $build/hifus < input > console.txt 2>&1'"
hyperfine --runs "$runs" --warmup 1 --export-markdown "$work/speed.md" \
  -n "one process per reaction, one at a time" "xargs -P1 -I{} $one < folders.txt" \
  -n "one process per reaction, two at a time" "xargs -P2 -I{} $one < folders.txt" \
  -n "hifus-scan -j 2" "$build/hifus-scan -j 2 --files files -o scan.csv mix.txt"
cat "$work/speed.md"
/usr/bin/time -v "$build/hifus-scan" -j 2 --files files -o scan.csv mix.txt 2>&1 |
  grep -E "Maximum resident set size|Elapsed"
