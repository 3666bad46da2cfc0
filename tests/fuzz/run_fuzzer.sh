#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_DIR LOG: one fuzzer for HIFUS_FUZZ_SECONDS (20 by
# default), on a copy of the seeds so the committed corpus stays as it is.
set -euo pipefail
fuzzer=$1 seeds=$2 log=$3
seconds=${HIFUS_FUZZ_SECONDS:-20}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$seeds"/* "$corpus"/
echo "fuzzing $(basename "$fuzzer") for ${seconds}s"
if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
   "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>"$log"; then
  tail -n 2 "$log"
else
  tail -n 60 "$log"
  echo "fuzzer $(basename "$fuzzer") failed; its log is $log"
  exit 1
fi
