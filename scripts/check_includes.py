#!/usr/bin/env python3
"""Checks that each folder of src/ includes only itself and the folders below it.

The order is that of the veltrip_folder lines in CMakeLists.txt.
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FOLDER = re.compile(r"^veltrip_folder\((\w+)", re.MULTILINE)
INCLUDE = re.compile(r'#include "(\w+)/')


def violations():
    order = ["veltrip", *FOLDER.findall((ROOT / "CMakeLists.txt").read_text())]
    for rank, folder in enumerate(order):
        for path in sorted((ROOT / "src" / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text().splitlines(), 1):
                included = INCLUDE.match(line)
                if included and included[1] not in order[: rank + 1]:
                    yield f"{path.relative_to(ROOT)}:{number}: {folder}/ may not include {included[1]}/"


if __name__ == "__main__":
    sys.exit("\n".join(violations()) or 0)
