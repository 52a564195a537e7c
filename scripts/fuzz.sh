#!/usr/bin/env bash
# Builds the fuzz targets into build-fuzz/ and runs them, starting from a folder of documents.
#
#   scripts/fuzz.sh DOCUMENTS [SECONDS [TARGET...]]
#
# Each target runs for SECONDS (600 unless given), JOBS of them at a time. What it learns stays in
# build-fuzz/corpus/TARGET, and what it finds goes to build-fuzz/findings/TARGET. To see a finding
# again, run build-fuzz/bin/fuzz_TARGET FILE. The script fails when there is a crash or a leak.
# Timeouts and exhausted memory are only listed: an input may simply ask for that much.
# Needs the Debian packages clang and libclang-rt-14-dev.
set -euo pipefail

documents=$(realpath "${1:?usage: $0 DOCUMENTS [SECONDS [TARGET...]]}")
seconds=${2:-600}
targets=("${@:3}")
cd "$(dirname "$0")/.."
if [ ${#targets[@]} = 0 ]; then
  mapfile -t targets < <(basename -s _fuzzer.cpp fuzz/*_fuzzer.cpp)
fi

cmake --preset fuzz
cmake --build build-fuzz --target fuzzers
cd build-fuzz
mkdir -p corpus
cp -r ../fuzz/seeds/. corpus
find "$documents" -type f -print0 | xargs -0 -r -n 100 -P "$(nproc)" bin/make_seeds corpus

# A size that a document merely claims must give an error, not end the process.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=print_stacktrace=1

# libFuzzer ends at a finding, so it is started again until the time is up.
run_target() {
  local target=$1 end=$((SECONDS + $2)) options=()
  mkdir -p "corpus/$target" "findings/$target"
  if [ -f "../fuzz/$target.dict" ]; then options+=("-dict=../fuzz/$target.dict"); fi
  while ((SECONDS < end)); do
    "bin/fuzz_$target" "corpus/$target" "${options[@]}" -artifact_prefix="findings/$target/" \
      -max_total_time=$((end - SECONDS)) -max_len=49152 -timeout=20 -rss_limit_mb=2560 \
      -entropic=0 -close_fd_mask=3 -print_funcs=0 -print_final_stats=1 || true
  done >"$target.log" 2>&1
  awk -v target="$target" '/number_of_executed_units/ { runs += $2 }
                           END { print target ": " runs " executions" }' "$target.log"
}
export -f run_target
printf '%s\n' "${targets[@]}" |
  xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'run_target "$@"' - {} "$seconds"

find findings -type f | sort
[ -z "$(find findings -name 'crash-*' -o -name 'leak-*')" ]
