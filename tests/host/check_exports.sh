#!/usr/bin/env bash
# The library exports exactly the functions that the public headers declare.
set -euo pipefail
library=$1 headers=$2

declared() {
  grep -hv '^#' "$headers"/*.h | tr '\n' ' ' | grep -oE 'VELTRIP_API [^(;]*\(' | grep -oE '\w+\($' | tr -d '('
}

exported() {
  nm --dynamic --defined-only "$library" | awk '{print $3}'
}

diff <(declared | sort) <(exported | sort)
