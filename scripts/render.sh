#!/bin/sh
# Builds Veltrip where that has not been done, then runs the example host with these arguments.
# Without any, it renders the two sample pages.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
host=$build/bin/veltrip-render

if [ ! -f "$build/build.ninja" ]; then
  "$root/scripts/install_packages.sh" >&2
  cmake -S "$root" -B "$build" -G Ninja >&2
fi
cmake --build "$build" --target veltrip-render >&2

if [ $# -gt 0 ]; then
  exec "$host" "$@"
fi

for kind in pdf ps; do
  picture=$build/sample-$kind.jpg
  "$host" "$root/examples/sample.$kind" "$picture"
  echo "examples/sample.$kind -> $picture"
done
