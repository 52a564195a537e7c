#!/usr/bin/env python3
"""Times the example host on statement runs: one PDF of many light pages. Use a release build.

    scripts/long_documents.py [--merged FILE...]

Each run has a balanced page tree of 100 kids a node, and pages of one text line and one filled
rectangle in a font that all share, drawn at 18 dpi. Times are processor seconds, the least of
three runs. The run fails when a page of the 100,000-page run costs more than 1.3 times a page of
the 5,000-page run, or the whole run more than 100,000 times that page times 1.3, when drawing
the first or the last page of the million-page run alone takes more than 0.1 s or 150 MB, or when
a PostScript job of 20,000 pages costs more than 2 ms a page or 28 MB.

With --merged, the files given (taken in order until they hold 4,000 pages) are joined with qpdf
into a document of about 4,000 pages, and repeated into one of about 30,000; every page of each is
drawn, and by its last page the longer may hold at most 10 MB more than the shorter.
"""

import os
import shutil
import subprocess
import sys
import tempfile
from array import array
from pathlib import Path

from benchmark import postscript_pages

HOST = Path(__file__).resolve().parent.parent / "build/bin/veltrip-render"
DPI = 18
RUNS = 3  # processor times are the least of these, as the machine may be busy
FAN = 100
SHORT, LONG, HUGE = 5_000, 100_000, 1_000_000
WORST_GROWTH = 1.3
MOST_SECONDS_ALONE = 0.1
MOST_BYTES_ALONE = 150 << 20
POSTSCRIPT_PAGES = 20_000
MOST_POSTSCRIPT_SECONDS = 0.002  # a page
MOST_POSTSCRIPT_BYTES = 28 << 20
MERGED_SHORT, MERGED_LONG = 4_000, 30_000
MOST_MERGED_GROWTH = 10 << 20
FONT = b"/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>"


def statements(path, pages):
    """Writes a run of `pages` statements to `path`."""
    height = 1
    while FAN**height < pages:
        height += 1
    # Numbers: 1 the catalog, then the nodes as they are met, then each page and its content.
    nodes = []  # (number, parent, kids, count): a node kid as minus its number, a page by index
    page_parent = array("I", bytes(4 * pages))
    next_number = [2]

    def node(low, high, parent, depth):
        number = next_number[0]
        next_number[0] += 1
        entry = (number, parent, [], high - low)
        nodes.append(entry)
        span = FAN ** (height - depth - 1)
        if span == 1:
            for page in range(low, high):
                page_parent[page] = number
            entry[2].extend(range(low, high))  # page indices, numbered later
            return number
        for start in range(low, high, span):
            entry[2].append(-node(start, min(high, start + span), number, depth + 1))
        return number

    node(0, pages, 0, 0)
    first_page = next_number[0]
    total = first_page + 2 * pages

    def page_number(index):
        return first_page + 2 * index

    offsets = array("Q", bytes(8 * total))
    with open(path, "wb") as out:
        position = 0

        def put(number, text):
            nonlocal position
            offsets[number] = position
            chunk = b"%d 0 obj\n%s\nendobj\n" % (number, text)
            out.write(chunk)
            position += len(chunk)

        header = b"%PDF-1.5\n"
        out.write(header)
        position = len(header)
        put(1, b"<</Type/Catalog/Pages 2 0 R>>")
        for number, parent, kids, count in nodes:
            refs = b" ".join(
                b"%d 0 R" % (-kid if kid < 0 else page_number(kid)) for kid in kids
            )
            entries = b"/Kids[%s]/Count %d" % (refs, count)
            if parent:
                entries += b"/Parent %d 0 R" % parent
            else:
                entries += b"/MediaBox[0 0 612 792]/Resources<<" + FONT + b">>"
            put(number, b"<</Type/Pages" + entries + b">>")
        for index in range(pages):
            number = page_number(index)
            page = b"<</Type/Page/Parent %d 0 R/Contents %d 0 R>>"
            put(number, page % (page_parent[index], number + 1))
            line = b"BT /F 10 Tf 72 720 Td (Statement %d of account 00%d) Tj ET"
            content = line % (index + 1, index * 7919 % 1000003) + b" 72 700 468 2 re f"
            put(number + 1, b"<</Length %d>>stream\n%s\nendstream" % (len(content), content))
        table = bytearray(b"xref\n0 %d\n0000000000 65535 f \n" % total)
        for number in range(1, total):
            table += b"%010d 00000 n \n" % offsets[number]
        out.write(table)
        out.write(b"trailer<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (total, position))


def run(command):
    """Processor seconds and peak bytes of a run of the host. GNU time measures it, since a child
    of this script would count the script's own memory, which it had before it became the host."""
    with tempfile.NamedTemporaryFile("r") as report:
        measured = ["/usr/bin/time", "-o", report.name, "-f", "%U %S %M", *map(str, command)]
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        if subprocess.run(measured, **quiet).returncode:
            sys.exit(f"{HOST.name} failed: {' '.join(map(str, command))}")
        user, system, kilobytes = report.read().split()[-3:]
    return float(user) + float(system), int(kilobytes) << 10


def least(runs, command):
    """The least processor time of some runs, and the greatest peak."""
    results = [run(command) for _ in range(runs)]
    return min(seconds for seconds, _ in results), max(peak for _, peak in results)


def whole(path, pages, folder, runs=RUNS):
    """Draws every page, the pictures going to /dev/null."""
    pictures = folder / "pictures"
    pictures.mkdir(exist_ok=True)
    for page in range(1, pages + 1):
        link = pictures / f"{page}.ppm"
        if not link.exists():
            link.symlink_to(os.devnull)
    return least(runs, [HOST, "--dpi", str(DPI), path, pictures / "%d.ppm"])


def alone(path, page, folder):
    return least(RUNS, [HOST, "--dpi", str(DPI), "--page", str(page), path, folder / "page.ppm"])


def runs():
    failed = False
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        per_page = {}
        for pages in (SHORT, LONG):
            path = folder / f"{pages}.pdf"
            statements(path, pages)
            seconds, peak = whole(path, pages, folder)
            per_page[pages] = seconds / pages
            print(f"{pages:>9} pages  whole {seconds:7.2f} s  {per_page[pages] * 1e6:6.1f} µs a "
                  f"page  peak {peak >> 20} MB", flush=True)
            path.unlink()
        growth = per_page[LONG] / per_page[SHORT]
        budget = LONG * per_page[SHORT] * WORST_GROWTH
        print(f"a page of {LONG} costs {growth:.2f} times one of {SHORT}; the whole long run "
              f"{per_page[LONG] * LONG:.2f} s against {budget:.2f} s")
        failed |= growth > WORST_GROWTH or per_page[LONG] * LONG >= budget

        path = folder / "job.ps"
        path.write_bytes(postscript_pages(POSTSCRIPT_PAGES))
        seconds, peak = whole(path, POSTSCRIPT_PAGES, folder)
        milliseconds = seconds / POSTSCRIPT_PAGES * 1e3
        print(f"{POSTSCRIPT_PAGES:>9} PostScript pages  {milliseconds:.2f} ms a page"
              f"  peak {peak >> 20} MB", flush=True)
        failed |= seconds > POSTSCRIPT_PAGES * MOST_POSTSCRIPT_SECONDS
        failed |= peak > MOST_POSTSCRIPT_BYTES

        path = folder / f"{HUGE}.pdf"
        statements(path, HUGE)
        for page in (1, HUGE):
            seconds, peak = alone(path, page, folder)
            print(f"{HUGE:>9} pages  page {page} alone {seconds:5.2f} s  peak {peak >> 20} MB",
                  flush=True)
            failed |= seconds > MOST_SECONDS_ALONE or peak > MOST_BYTES_ALONE
    return failed


def page_count(path):
    result = subprocess.run(["qpdf", "--show-npages", path], capture_output=True)
    return int(result.stdout) if result.returncode in (0, 3) and result.stdout.strip() else 0


def merged(sources):
    """Joins sources into a short document, and the same sources over and over into a long one,
    and draws every page of each."""
    if not shutil.which("qpdf"):
        sys.exit("qpdf is not installed")
    chosen, pages = [], 0
    for path in sources:
        count = page_count(path)
        if count and pages < MERGED_SHORT:
            chosen.append(path)
            pages += count
    if not chosen:
        sys.exit("no source has pages")
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        peaks = {}
        for goal in (MERGED_SHORT, MERGED_LONG):
            repeats = -(-goal // pages)
            output = folder / f"{goal}.pdf"
            subprocess.run(["qpdf", "--empty", "--warning-exit-0", "--pages", *chosen * repeats,
                            "--", output], check=False, capture_output=True)
            count = page_count(output)
            seconds, peaks[goal] = whole(output, count, folder, runs=1)
            print(f"merged into {count:>6} pages: {seconds:6.1f} s, peak {peaks[goal] >> 20} MB",
                  flush=True)
        growth = peaks[MERGED_LONG] - peaks[MERGED_SHORT]
        print(f"the longer holds {growth / (1 << 20):.1f} MB more")
        return growth > MOST_MERGED_GROWTH


def main(arguments):
    if not HOST.exists():
        sys.exit(f"{HOST} is not built")
    if arguments[:1] == ["--merged"]:
        return 1 if merged(arguments[1:]) else 0
    return 1 if runs() else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
