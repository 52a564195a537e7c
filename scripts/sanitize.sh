#!/usr/bin/env bash
# Builds and runs the tests under sanitizers: all of them with AddressSanitizer and UBSan in
# build-asan/, and those that start threads with ThreadSanitizer in build-tsan/. Any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# ThreadSanitizer keeps its state for each thread in that thread's stack, which leaves too little of
# the 1 MiB stacks on which HostSafety measures how deep a job may go.
threaded_tests='^Host\.|Thread'
not_threaded='^HostSafety\.'
threaded_targets=(host_tests soak runtime_tests font_tests ps_tests api_tests veltrip-render)

scripts/install_packages.sh
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

cmake --preset asan
cmake --build build-asan
ctest --test-dir build-asan --parallel "$(nproc)" --output-on-failure --progress

cmake --preset tsan
cmake --build build-tsan --target "${threaded_targets[@]}"
ctest --test-dir build-tsan --parallel "$(nproc)" --output-on-failure --progress \
  -R "$threaded_tests" -E "$not_threaded"
