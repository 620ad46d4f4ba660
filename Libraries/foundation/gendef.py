#!/usr/bin/env python3
# Writes the .def file of Kvx30.dll at build time: each export of Kvx30.exports by its
# ordinal, under the symbol name that the built foundation library gives the member (the
# names differ between the 32- and the 64-bit build where a type has the pointer's size).
# The libraries are the foundation's and those of the library's other parts.
#   gendef.py <nm> <c++filt> <Kvx30.exports> <out.def> <static library>...
import subprocess, sys

nm, cxxfilt, exports, out = sys.argv[1:5]
symbols = {}
for lib in sys.argv[5:]:
    listing = subprocess.run([nm, "-g", "--defined-only", lib], capture_output=True, text=True,
                             check=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TDBR":
            symbols.setdefault(parts[2], parts[1])
# On 32-bit Windows every symbol carries a leading underscore that the .def file leaves out.
x86 = all(s.startswith("_") for s in symbols) and any(s.startswith("__Z") for s in symbols)
names = sorted(s[1:] if x86 else s for s in symbols)
kinds = {(s[1:] if x86 else s): k for s, k in symbols.items()}
demangled = subprocess.run([cxxfilt, "--no-strip-underscore"], input="\n".join(names), capture_output=True,
                           text=True, check=True).stdout.splitlines()
by = {}
for mangled, readable in zip(names, demangled):
    # the complete-object constructor and destructor (C1, D1)
    if "C2E" in mangled or "D2E" in mangled or "D0E" in mangled:
        continue
    by.setdefault(readable, mangled)

lines = ["; Kvx30.dll: the class library's exports, by ordinal only (written from Kvx30.exports).",
         "LIBRARY Kvx30.dll", "EXPORTS"]
missing = []
for raw in open(exports):
    raw = raw.strip()
    if not raw or raw.startswith("#"):
        continue
    ordinal, signature = raw.split(" ", 1)
    found = [by[s.strip()] for s in signature.split(" | ") if s.strip() in by]
    if not found:
        missing.append(raw)
        continue
    data = " DATA" if kinds[found[0]] in "DBR" else ""
    lines.append("  %s @%s NONAME%s" % (found[0], ordinal, data))
if missing:
    sys.exit("gendef: not in the library:\n  " + "\n  ".join(missing))
open(out, "w").write("\n".join(lines) + "\n")
