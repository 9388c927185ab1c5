#!/usr/bin/env python3
"""Lists the test cases that skipped, each with its reason.

    test-skips.py RESULTS EXPECTED

RESULTS is the folder of gtest's XML results, one file a ctest test
(build-test/test-results). EXPECTED is the shared list of the cases a fresh
machine may skip (tests/expected-skips.txt): a line "Suite.Case  reason",
the name may hold the wildcards * and ?, a line starting "#" is a comment. Under CI=true
a skipped case the list does not name fails (exit 1): a fresh machine set up
by tools/setup-debian.sh runs every other case.
"""

import fnmatch
import os
import pathlib
import sys
import xml.etree.ElementTree as ElementTree


def skipped_cases(results):
    """Yields (Suite.Case, reason) of each skipped case in the folder."""
    for path in sorted(pathlib.Path(results).glob("*.xml")):
        try:
            tree = ElementTree.parse(path)
        except ElementTree.ParseError as error:
            print(f"unreadable results {path}: {error}")
            continue
        for case in tree.iter("testcase"):
            skip = case.find("skipped")
            if skip is None:
                continue
            # gtest's message: the place, "Skipped", then the test's own words.
            lines = (skip.get("message") or "").splitlines()
            words = [line for line in lines[1:] if line != "Skipped"]
            reason = " ".join(words) or "(no reason given)"
            yield f"{case.get('classname')}.{case.get('name')}", reason


def expected_skips(path):
    """The list's (pattern, reason) pairs; a line without a reason is an error."""
    entries = []
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 1)
        if len(parts) < 2:
            sys.exit(f"{path}:{number}: {parts[0]} needs the reason a fresh machine cannot run it")
        entries.append((parts[0], parts[1]))
    return entries


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    results, expected = sys.argv[1], sys.argv[2]
    entries = expected_skips(expected)
    skipped = sorted(set(skipped_cases(results)))
    unexpected = []
    if skipped:
        print(f"Skipped test cases ({len(skipped)}):")
    else:
        print("No test case skipped.")
    for name, reason in skipped:
        listed = next((why for pattern, why in entries if fnmatch.fnmatchcase(name, pattern)), None)
        if listed is None:
            unexpected.append(name)
            print(f"  {name}: {reason}")
        else:
            print(f"  {name}: {reason} (expected: {listed})")
    if unexpected and os.environ.get("CI") == "true":
        print(f"{len(unexpected)} skipped case(s) not named in {expected}; a fresh machine must run them:")
        for name in unexpected:
            print(f"  {name}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
