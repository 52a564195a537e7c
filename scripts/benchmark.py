#!/usr/bin/env python3
"""Times the example host on documents that this script makes. Use a release build.

    scripts/benchmark.py [CASE...]
    scripts/benchmark.py --bands FOLDER [JOB...]

A growth case is run with some work and with ten times as much, and fails when that costs far more
than ten times the time. A kernel case fills a letter page at 300 dpi in one particular way.
Times are processor seconds, the least of three runs, less those of an empty page.

With --bands, the jobs in FOLDER (PDF and PostScript files) are drawn whole and in bands of 256
rows, at 600 dpi and, for PostScript, at 1200 too. A job fails when its bands cost more than 1.3
times its whole pages at 600 dpi, or when in bands at 1200 dpi it holds more than 40 MB beyond the
band's raster.
"""

import os
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HOST = Path(__file__).resolve().parent.parent / "build/bin/veltrip-render"
RUNS = 3
WORST_GROWTH = 25
SHORTEST_TIME = 0.02  # anything less is noise
FONT = "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Times-Roman>>>>"
WHOLE_PAGE = "0 0 612 792 re "
FIRST_EXTRA = 4  # the number of the first object that a case adds


def stream(entries, data):
    packed = zlib.compress(data, 1)
    head = f"<<{entries}/Filter/FlateDecode/Length {len(packed)}>>stream\n"
    return head.encode() + packed + b"\nendstream"


def pdf(content, resources="", extras=(), pages=1):
    """A document whose pages all have the same content."""
    first_page = FIRST_EXTRA + len(extras)
    kids = " ".join(f"{first_page + i} 0 R" for i in range(pages))
    tree = f"/Kids[{kids}]/Count {pages}/MediaBox[0 0 612 792]/Resources<<{FONT}{resources}>>"
    objects = [
        b"<</Type/Catalog/Pages 2 0 R>>",
        f"<</Type/Pages{tree}>>".encode(),
        stream("", content.encode()),
        *extras,
        *[b"<</Type/Page/Parent 2 0 R/Contents 3 0 R>>"] * pages,
    ]
    body, table = bytearray(b"%PDF-1.5\n"), bytearray(b"0000000000 65535 f \n")
    for number, text in enumerate(objects, 1):
        table += b"%010d 00000 n \n" % len(body)
        body += b"%d 0 obj\n%s\nendobj\n" % (number, text)
    size = len(objects) + 1
    trailer = b"trailer<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (size, len(body))
    return bytes(body + b"xref\n0 %d\n" % size + table + trailer)


def scattered(count, template):
    """The template at many places of the page."""
    return "\n".join(template.format(x=i * 7 % 550, y=i * 13 % 770) for i in range(count))


def text(glyphs):
    return "BT /F 9 Tf " + scattered(glyphs // 10, "1 0 0 1 {x} {y} Tm (quick fox.) Tj") + " ET"


def postscript_pages(count):
    page = "/Times-Roman 9 selectfont 0 1 60 {72 exch 11 mul moveto (quick fox) show} for showpage"
    pages = "".join(f"%%Page: {i} {i}\n{page}\n" for i in range(1, count + 1))
    return f"%!PS-Adobe-3.0\n%%Pages: {count}\n%%EndComments\n{pages}%%EOF\n".encode()


def samples(width, height, bits_per_pixel, entries):
    size = (width * bits_per_pixel + 7) // 8 * height
    data = (bytes(range(251)) * (size // 251 + 1))[:size]
    return stream(f"/Subtype/Image/Width {width}/Height {height}{entries}", data)


def image_page(*images, matrix="612 0 0 792 0 0"):
    return pdf(f"{matrix} cm /I Do", f"/XObject<</I {FIRST_EXTRA} 0 R>>", images)


def bytes_image(width, height, components, entries=""):
    space = {1: "Gray", 3: "RGB", 4: "CMYK"}[components]
    entries += f"/BitsPerComponent 8/ColorSpace/Device{space}"
    return samples(width, height, 8 * components, entries)


def shading_page(kind, coords):
    ramp = "<</FunctionType 2/Domain[0 1]/N 1/C0[1 0 0]/C1[0 0 1]>>"
    shading = f"/ShadingType {kind}/ColorSpace/DeviceRGB/Coords[{coords}]/Function{ramp}"
    return pdf("/S sh", f"/Shading<</S<<{shading}/Extend[true true]>>>>")


def blended_page(state):
    return pdf("/G gs 1 0.5 0 rg " + (WHOLE_PAGE + "f ") * 5, f"/ExtGState<</G<<{state}>>>>")


# Each case has the smaller amount of work, and makes a document for an amount.
GROWTH = {
    "pdf-pages": (40, lambda n: pdf(text(1000), pages=n)),
    "ps-pages": (40, postscript_pages),
    "segments": (60_000, lambda n: pdf("0 0 m " + scattered(n, "{x} {y} m {x} {y}.9 l") + " S")),
    "glyphs": (200_000, lambda n: pdf(text(n))),
    "clips": (20_000, lambda n: pdf(scattered(n, "q {x} {y} 9 9 re W n " + WHOLE_PAGE + "f Q"))),
    "objects": (50_000, lambda n: pdf("", extras=[b"<</Unused true>>"] * n)),
}

KERNELS = {
    "text": lambda: pdf(text(100_000)),
    "fills": lambda: pdf(scattered(2_000, "{x} {y} m {x} 400 l 300 {y} l f")),
    "strokes": lambda: pdf("2 w " + scattered(1_000, "{x} {y} m 300 0 300 700 {y} {x} c S")),
    "alpha": lambda: blended_page("/ca 0.5"),
    "multiply": lambda: blended_page("/BM/Multiply"),
    "axial": lambda: shading_page(2, "0 0 612 792"),
    "radial": lambda: shading_page(3, "306 396 0 306 396 400"),
    "rgb-image": lambda: image_page(bytes_image(2550, 3300, 3)),
    "cmyk-image": lambda: image_page(bytes_image(2550, 3300, 4)),
    "reduced-image": lambda: image_page(bytes_image(8000, 8000, 1)),
    "turned-image": lambda: image_page(bytes_image(1500, 1500, 3), matrix="450 150 -150 450 160 90"),
    "soft-masked-image": lambda: image_page(
        bytes_image(850, 1100, 3, f"/SMask {FIRST_EXTRA + 1} 0 R"), bytes_image(2550, 3300, 1)
    ),
    "stencil": lambda: image_page(samples(5100, 6600, 1, "/ImageMask true")),
    "halved-stencil": lambda: image_page(samples(20400, 26400, 1, "/ImageMask true")),
}


def seconds(document, dpi):
    """The processor time for all pages. The pictures go to /dev/null."""
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        (folder / "input").write_bytes(document)
        for page in range(1, document.count(b"Page") + 1):
            (folder / f"{page}.ppm").symlink_to(os.devnull)
        command = [HOST, "--dpi", str(dpi), folder / "input", folder / "%d.ppm"]
        times = []
        for _ in range(RUNS):
            _, status, usage = os.wait4(subprocess.Popen(command, stdout=subprocess.DEVNULL).pid, 0)
            if status:
                sys.exit(f"{HOST.name} failed")
            times.append(usage.ru_utime + usage.ru_stime)
        return min(times)


def timer(dpi):
    """A function that gives a document's time beyond that of an empty page."""
    empty = seconds(pdf(""), dpi)
    return lambda document: max(seconds(document, dpi) - empty, 0)


BAND_ROWS = 256
WORST_BAND_COST = 1.3
MOST_BEYOND_BAND = 40 << 20
BAND_PIXEL_BYTES = 4  # RGB and alpha


def usage(path, dpi, band_rows=0, runs=RUNS):
    """The least processor time and the greatest peak memory in bytes, for all pages of a file."""
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        for page in range(1, 1000):
            (folder / f"{page}.ppm").symlink_to(os.devnull)
        command = [HOST, "--dpi", str(dpi), path, folder / "%d.ppm"]
        if band_rows:
            command[1:1] = ["--band", str(band_rows)]
        times, peak = [], 0
        for _ in range(runs):
            _, status, usage = os.wait4(subprocess.Popen(command, stdout=subprocess.DEVNULL).pid, 0)
            if status:
                sys.exit(f"{HOST.name} failed on {path}")
            times.append(usage.ru_utime + usage.ru_stime)
            peak = max(peak, usage.ru_maxrss * 1024)
        return min(times), peak


def band_bytes(path, dpi):
    """The raster of one band, from the width of the first page."""
    with tempfile.TemporaryDirectory() as name:
        output = Path(name) / "page.ppm"
        subprocess.run([HOST, "--dpi", "72", "--page", "1", path, output], check=True)
        width = int(output.read_bytes().split(maxsplit=3)[1])
    return width * dpi // 72 * BAND_ROWS * BAND_PIXEL_BYTES


def bands(folder, names):
    jobs = sorted(p for p in Path(folder).iterdir() if p.suffix in (".pdf", ".ps"))
    jobs = [job for job in jobs if not names or job.name in names]
    failed = False
    print(f"{'job':12} {'dpi':>5} {'whole':>8} {'bands':>8} {'ratio':>6} {'peak':>8} {'beyond band':>12}")
    for job in jobs:
        for dpi in (600, 1200) if job.suffix == ".ps" else (600,):
            whole, _ = usage(job, dpi)
            banded, _ = usage(job, dpi, BAND_ROWS)
            ratio = banded / max(whole, SHORTEST_TIME)
            failed |= dpi == 600 and ratio > WORST_BAND_COST
            print(f"{job.name:12} {dpi:5} {whole:7.2f}s {banded:7.2f}s {ratio:6.2f}", flush=True)
        _, peak = usage(job, 1200, BAND_ROWS, runs=1)
        beyond = peak - band_bytes(job, 1200)
        failed |= beyond > MOST_BEYOND_BAND
        print(f"{job.name:12} {1200:5} {'':8} {'':8} {'':6} {peak >> 20:6} MB {beyond >> 20:9} MB",
              flush=True)
    return 1 if failed else 0


def main(names):
    if names[:1] == ["--bands"] and len(names) > 1:
        return bands(names[1], names[2:])
    if unknown := set(names) - GROWTH.keys() - KERNELS.keys():
        sys.exit(f"unknown: {' '.join(unknown)}\ncases: {' '.join([*GROWTH, *KERNELS])}")
    if not HOST.exists():
        sys.exit(f"{HOST} is not built")

    failed = False
    coarse, fine = timer(72), timer(300)
    for name in names or [*GROWTH, *KERNELS]:
        if name in KERNELS:
            print(f"{name:18} {fine(KERNELS[name]()):7.3f} s", flush=True)
            continue
        amount, make = GROWTH[name]
        small, large = coarse(make(amount)), coarse(make(10 * amount))
        growth = large / max(small, SHORTEST_TIME)
        failed |= growth > WORST_GROWTH
        print(f"{name:18} {small:7.3f} s {large:7.3f} s   grows {growth:.1f} times", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
