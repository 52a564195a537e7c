#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over the library's sources as build/ compiles them.
# Arguments narrow it to the files whose path matches, as in: scripts/tidy.sh src/pdf/
set -euo pipefail
cd "$(dirname "$0")/.."

[[ -f build/compile_commands.json ]] || { echo "Build first: scripts/test.sh" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# clang does not take every option that g++ does.
python3 - build/compile_commands.json "$scratch/compile_commands.json" <<'PYTHON'
import json, sys
GCC_ONLY = ("-fvect-cost-model=",)
commands = json.load(open(sys.argv[1]))
for command in commands:
    words = command["command"].split()
    command["command"] = " ".join(w for w in words if not w.startswith(GCC_ONLY))
json.dump(commands, open(sys.argv[2], "w"))
PYTHON

run-clang-tidy -quiet -p "$scratch" -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
  "${@:-$PWD/src/}" >"$scratch/report.txt" 2>&1 || status=$?
grep -E 'error:|warning:' "$scratch/report.txt" | sort -u || true
exit "${status:-0}"
