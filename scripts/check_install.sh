#!/usr/bin/env bash
# Installs build/ into a temporary prefix and uses it as a host would: the example through the CMake
# package, and the README's program through pkg-config. Each draws a PDF and a PostScript page.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install build --prefix "$prefix" >/dev/null

cp -r examples "$scratch/examples"
cmake -S "$scratch/examples" -B "$scratch/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null

sed -n '/^```c$/,/^```$/{/^```/!p}' README.md >"$scratch/host.c"
read -ra flags < <(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs veltrip)
cc -Wall -Wextra -Werror "$scratch/host.c" "${flags[@]}" -Wl,-rpath,"$prefix/lib" -o "$scratch/host"

# The samples use the standard fonts, so equal pixels show that the resources were installed too.
for sample in examples/sample.pdf examples/sample.ps; do
  build/bin/veltrip-render "$sample" "$scratch/built.ppm"
  "$scratch/build/veltrip-render" "$sample" "$scratch/installed.ppm"
  cmp "$scratch/built.ppm" "$scratch/installed.ppm"
  "$scratch/host" "$sample" "$scratch/readme.jpg"
  test -s "$scratch/readme.jpg"
done
echo "The installed library works."
