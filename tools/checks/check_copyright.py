#!/usr/bin/env python3
"""Checks packaging/copyright as the machine-readable format asks: a header,
Files paragraphs with Copyright and License, every licence name used there
given its text once in a stand-alone License paragraph (and none unused), and
every Files pattern matching a file of the checkout, so a moved or renamed
asset cannot leave its licence behind. Lintian reads this format only in
source packages, which the project does not build.

Usage: check_copyright.py SOURCE_DIR      (exit 0 when all holds)
"""

import fnmatch
import os
import re
import sys


def paragraphs(text):
    """deb822: blank-line separated paragraphs of 'Field: value' with
    continuation lines that start with a space."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields, last = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")) and last:
                fields[last] += "\n" + line[1:]
            elif ":" in line:
                last, value = line.split(":", 1)
                if last in fields:
                    raise ValueError(f"field {last} twice in one paragraph")
                fields[last] = value.strip()
            else:
                raise ValueError(f"not a field: {line!r}")
        result.append(fields)
    return result


def licence_names(expression):
    return {name.strip() for name in re.split(r"\s+(?:and|or)\s+", expression.split("\n", 1)[0]) if name.strip()}


def check(source):
    problems = []
    with open(os.path.join(source, "packaging", "copyright"), encoding="utf-8") as f:
        paras = paragraphs(f.read())
    header, rest = paras[0], paras[1:]
    if not header.get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"):
        problems.append("the first paragraph is not a header with the format's Format line")
    files = [p for p in rest if "Files" in p]
    texts = [p for p in rest if "Files" not in p]
    if not files or files[0]["Files"].split() != ["*"]:
        problems.append("the first Files paragraph must be 'Files: *'")
    shipped = [os.path.relpath(os.path.join(d, n), source)
               for d, _, names in os.walk(source) if "/.git" not in d + "/" for n in names]
    used = set()
    for p in files:
        for field in ("Copyright", "License"):
            if not p.get(field):
                problems.append(f"Files: {p['Files']} has no {field}")
        used |= licence_names(p.get("License", ""))
        for pattern in p["Files"].split():
            if not any(fnmatch.fnmatchcase(path, pattern) for path in shipped):
                problems.append(f"the pattern {pattern} matches no file")
    defined = {}
    for p in texts:
        name = p.get("License", "")
        if "\n" not in name:
            problems.append(f"the stand-alone License paragraph {name!r} has no text")
        name = name.split("\n", 1)[0]
        if name in defined:
            problems.append(f"the licence {name} is given twice")
        defined[name] = p
    for name in sorted(used - defined.keys()):
        problems.append(f"the licence {name} is used without its text")
    for name in sorted(defined.keys() - used):
        problems.append(f"the licence {name} has a text but no Files paragraph uses it")
    return problems


def self_test():
    """The checker must catch each kind of fault on a small sample."""
    import tempfile
    head = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n\n"
    every = "Files: *\nCopyright: 2026 Someone\n"
    cases = [
        (every + "License: X\n\nLicense: X\n text\n", []),
        (every + "\n", ["Files: * has no License"]),
        (every + "License: X and Y\n\nLicense: X\n text\n", ["Y is used without its text"]),
        (every + "License: X\n\nFiles: nowhere/*\nCopyright: 1\nLicense: X\n\nLicense: X\n text\n",
         ["nowhere/* matches no file"]),
        (every + "License: X\n\nLicense: X\n text\n\nLicense: Z\n text\n", ["Z has a text but no Files"]),
        (every + "License: X\n\nLicense: X\n", ["'X' has no text"]),
        (every + "License: X\n\nLicense: X\n text\n\nLicense: X\n again\n", ["X is given twice"]),
    ]
    failures = 0
    for text, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "packaging"))
            with open(os.path.join(root, "packaging", "copyright"), "w") as f:
                f.write(head + text)
            found = check(root)
        if len(found) != len(expected) or not all(any(e in p for p in found) for e in expected):
            failures += 1
            print(f"self-test: for {text!r} expected {expected}, found {found}")
    print("self-test:", "passed" if not failures else f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    found = check(sys.argv[1])
    for problem in found:
        print("packaging/copyright:", problem)
    print("packaging/copyright:", "well formed" if not found else f"{len(found)} problems")
    sys.exit(1 if found else 0)
