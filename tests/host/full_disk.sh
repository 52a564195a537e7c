#!/usr/bin/env bash
# The example host leaves no file that it could not write whole, on a small file system of its own
# that fills up: whole pages in every format, bands, and the last page of a run of several.
set -uo pipefail
host=$1
if [ ! -x "$host" ]; then
  echo "no example host at $host"
  exit 1
fi
scratch=$(mktemp -d)
disk=$scratch/disk
mkdir "$disk"
trap 'umount "$disk" 2>/dev/null; rm -rf "$scratch"' EXIT
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  echo "skipped: no file system can be mounted here to fill"
  exit 77
fi

job=$scratch/job.ps
printf '%%!\n0 0 100 100 rectfill showpage\n%.0s' 1 2 3 >"$job"
failed=0

# Runs the host, which must fail, and then finds the files named in the disk's folder.
expect() {
  local left=$1
  shift
  if "$host" "$@" 2>/dev/null; then
    echo "succeeded on a full disk: $*"
    failed=1
  fi
  local found
  found=$(cd "$disk" && ls | grep -v '^filler$' | tr '\n' ' ')
  if [ "$found" != "$left" ]; then
    echo "left '$found' in place of '$left': $*"
    failed=1
  fi
  find "$disk" -name 'page*' -delete
}

head -c 1048576 /dev/zero >"$disk/filler" 2>/dev/null
for page in page.ppm page.pgm page.tif page.jpg page.bmp; do
  expect "" --dpi 30 "$job" "$disk/$page"
done
expect "" --dpi 30 --band 16 "$job" "$disk/page.ppm"

# Room for the first page of a run at 10 dpi, and not for the second.
rm "$disk/filler"
head -c 24576 /dev/zero >"$disk/filler"
expect "page1.ppm " --dpi 10 "$job" "$disk/page%d.ppm"
expect "page1.ppm " --dpi 10 --band 16 "$job" "$disk/page%d.ppm"
exit $failed
