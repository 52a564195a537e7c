#!/usr/bin/env bash
# Installs what is missing, builds a release into build/ and runs the tests.
# Arguments go to CMake, as in: scripts/test.sh -DVELTRIP_WERROR=ON
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh
cmake --preset release "$@"
cmake --build build
ctest --test-dir build --parallel "$(nproc)" --output-on-failure --progress
