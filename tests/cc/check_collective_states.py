"""Regenerates data/collective-states.csv from the structure data beside the
project (../shared/data/structure) into a temporary file and compares byte for
byte; exit 77 (skipped) when that folder is absent.

usage: check_collective_states.py PROJECT_ROOT OUT_FILE"""

import filecmp
import os
import subprocess
import sys

root, out = sys.argv[1], sys.argv[2]
structure = os.path.join(root, "..", "shared", "data", "structure")
if not os.path.isfile(os.path.join(structure, "collective-states-full.csv")):
    print(f"skipped: no structure data at {structure}")
    sys.exit(77)
subprocess.run([sys.executable, os.path.join(root, "tools", "make-collective-states"), structure, "--out", out],
               check=True)
committed = os.path.join(root, "data", "collective-states.csv")
if not filecmp.cmp(out, committed, shallow=False):
    print(f"{committed} differs from what tools/make-collective-states makes ({out}): regenerate it")
    sys.exit(1)
print("data/collective-states.csv is what tools/make-collective-states makes")
