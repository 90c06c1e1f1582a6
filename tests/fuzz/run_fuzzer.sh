#!/usr/bin/env bash
# Fuzzes the loader for a bounded time:
#
#   tests/fuzz/run_fuzzer.sh BUILD_DIR SECONDS
#
# BUILD_DIR is a build with DRAVEX_FUZZ on (the asan preset's build/asan).
# The seeds are made afresh; what the fuzzer finds worth keeping stays in
# BUILD_DIR/fuzz/corpus, so later runs start from it. Any finding (crash,
# leak, timeout, out of memory, undefined behaviour) fails the run and leaves
# its input in BUILD_DIR/fuzz/findings. On success the number of inputs that
# ran clean is printed.
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$1
seconds=$2
fuzzer=$build/tests/fuzz/load_fuzzer
make_seeds=$build/tests/fuzz/make_seeds
for tool in "$fuzzer" "$make_seeds"; do
  if [ ! -x "$tool" ]; then
    echo "$tool is missing: build with DRAVEX_FUZZ=ON and clang (cmake --workflow --preset asan)" >&2
    exit 2
  fi
done

work=$build/fuzz
seeds=$work/seeds
corpus=$work/corpus
findings=$work/findings
log=$work/fuzz.log
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$corpus" "$findings"
# make_seeds loads every seed it writes: a loader that crashes on one, or no
# longer reads one as its name says, fails here already.
if ! "$make_seeds" "$seeds"; then
  echo "FAILED: the seed corpus could not be made (see above)" >&2
  exit 1
fi

# libFuzzer handles the sanitizers' reports itself; these make sure each one
# ends the run with its stack. Leaks are libFuzzer's -detect_leaks, on by
# default.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

echo "fuzzing the loader for ${seconds} s; log in $log"
status=0
# New inputs go to the first folder, the corpus; the seeds are only read.
"$fuzzer" \
  -max_total_time="$seconds" \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -print_final_stats=1 \
  -artifact_prefix="$findings/" \
  "$corpus" "$seeds" >"$log" 2>&1 || status=$?

# A finding shows as a non-zero exit, a file in the findings folder, or a
# sanitizer's report in the log; any one of them fails the run.
found=$(find "$findings" -type f | head -n 20)
reported=$(grep -E -m 5 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log" || true)
if [ "$status" -ne 0 ] || [ -n "$found" ] || [ -n "$reported" ]; then
  echo "FAILED: the fuzzer found a problem (exit code $status)" >&2
  tail -n 60 "$log" >&2
  [ -n "$found" ] && printf 'input kept: %s\n' $found >&2
  exit 1
fi

executed=$(sed -n 's/^stat::number_of_executed_units: *\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
if [ -z "$executed" ]; then
  echo "FAILED: no final statistics in $log" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
echo "load_fuzzer: $executed executions ran clean in ${seconds} s ($(find "$corpus" -type f | wc -l) inputs in the corpus)"
