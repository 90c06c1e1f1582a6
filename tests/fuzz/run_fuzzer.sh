#!/usr/bin/env bash
# Fuzzes the loader for a bounded time:
#
#   tests/fuzz/run_fuzzer.sh BUILD_DIR SECONDS [TARGET]
#
# BUILD_DIR is a build with DRAVEX_FUZZ on (the asan preset's build/asan).
# TARGET is load_fuzzer, the BMP loader (the default), png_fuzzer, the
# template's loading with its PNG reader, psd_fuzzer, the same loading with
# its Photoshop reader, or png_differential_fuzzer, the
# PNG reader against libspng (tests/fuzz/png_differential.h; built only
# where libspng is installed), or archive_fuzzer, the template's loading
# with its Krita and OpenRaster reader. load_fuzzer's and psd_fuzzer's seeds
# are made afresh by make_seeds, archive_fuzzer's by make_seeds --archive; the
# PNG targets' are the PngSuite's files (tests/pngsuite).
# What the fuzzer finds worth keeping stays in BUILD_DIR/fuzz/corpus
# (png_fuzzer: BUILD_DIR/fuzz/png/corpus; psd_fuzzer: BUILD_DIR/fuzz/psd/corpus;
# png_differential_fuzzer: BUILD_DIR/fuzz/png_differential/corpus;
# archive_fuzzer: BUILD_DIR/fuzz/archive/corpus), so later runs start from
# it. Any finding (crash, leak, timeout, out of memory,
# undefined behaviour) fails the run and leaves its input in the findings
# folder beside the corpus. On success the number of inputs that ran clean
# is printed.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]] ||
  ! [[ ${3:-load_fuzzer} =~ ^(load_fuzzer|png_fuzzer|psd_fuzzer|png_differential_fuzzer|archive_fuzzer)$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS [load_fuzzer|png_fuzzer|psd_fuzzer|png_differential_fuzzer|archive_fuzzer]" >&2
  exit 2
fi
build=$1
seconds=$2
target=${3:-load_fuzzer}
fuzzer=$build/tests/fuzz/$target
make_seeds=$build/tests/fuzz/make_seeds
for tool in "$fuzzer" "$make_seeds"; do
  if [ ! -x "$tool" ]; then
    echo "$tool is missing: build with DRAVEX_FUZZ=ON and clang (cmake --workflow --preset asan)" \
      "and, for png_differential_fuzzer, libspng (Debian: libspng-dev)" >&2
    exit 2
  fi
done

work=$build/fuzz
case $target in
  png_fuzzer) work=$build/fuzz/png ;;
  psd_fuzzer) work=$build/fuzz/psd ;;
  png_differential_fuzzer) work=$build/fuzz/png_differential ;;
  archive_fuzzer) work=$build/fuzz/archive ;;
esac
seeds=$work/seeds
corpus=$work/corpus
findings=$work/findings
log=$work/fuzz.log
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$corpus" "$findings"
if [ "$target" = png_fuzzer ] || [ "$target" = png_differential_fuzzer ]; then
  # The PNG tests decode every one of them (tests/png/pngsuite_test.cpp).
  cp "$(dirname "$0")"/../pngsuite/*.png "$seeds"/
  # And the differences found so far, each a file of its own.
  if [ "$target" = png_differential_fuzzer ]; then cp "$(dirname "$0")"/reproducers/*.png "$seeds"/; fi
# make_seeds loads every seed it writes: a loader that crashes on one, or no
# longer reads one as its name says, fails here already.
elif ! "$make_seeds" $(case $target in psd_fuzzer) echo --psd ;; archive_fuzzer) echo --archive ;; esac) \
  "$seeds"; then
  echo "FAILED: the seed corpus could not be made (see above)" >&2
  exit 1
fi
# The Photoshop inputs fuzzing found so far, each a file of its own.
if [ "$target" = psd_fuzzer ]; then cp "$(dirname "$0")"/reproducers/*.psd "$seeds"/; fi

# libFuzzer handles the sanitizers' reports itself; these make sure each one
# ends the run with its stack. Leaks are libFuzzer's -detect_leaks, on by
# default.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

echo "fuzzing with $target for ${seconds} s; log in $log"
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
echo "$target: $executed executions ran clean in ${seconds} s ($(find "$corpus" -type f | wc -l) inputs in the corpus)"
