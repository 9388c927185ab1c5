#!/usr/bin/env python3
"""Checks that every file or folder of the tree a document names still exists.

    check-doc-paths.py [ROOT]

Reads README.md and every other Markdown file of the tree (build folders
aside). A link's target is a path from the document's own folder. A name in
backquotes is taken for a path of the tree when its first part is a
top-level entry of the tree
(`tools/run.sh`, `keelbase/storage/`), or, for a document beside its code,
an entry of the document's own folder (`model/Page.h` in sheetcraft/). A
name without its extension stands for the files of that stem (a class's
header and source, a benchmark's program: `bench/render_bench`). Names
with a wildcard or a placeholder (`*`, `…`, `<`, `$`, `~`) and names under
build folders are not paths of the tree. Prints each missing name with its
document and line, and exits 1 when there is one.
"""

import pathlib
import re
import sys

CODE_SPAN = re.compile(r"`([^`\s]+)`")
LINK_TARGET = re.compile(r"\]\(([^)\s#]+)(?:#[^)]*)?\)")
PLACEHOLDER = re.compile(r"[*…<>$~{}|]")
# Folders that hold what a build or a run makes, not the tree's own files.
MADE_FOLDERS = ("build", "build-test", "build-tsan", "build-bench", "build-plain")


def documents(root):
    for path in sorted(root.rglob("*.md")):
        parts = path.relative_to(root).parts
        if parts[0].startswith(("build", ".")) or "node_modules" in parts:
            continue
        yield path


def names_in(text):
    """Yields (line number, name, whether the name is a link's target)."""
    for number, line in enumerate(text.splitlines(), 1):
        for match in CODE_SPAN.finditer(line):
            yield number, match.group(1), False
        for match in LINK_TARGET.finditer(line):
            yield number, match.group(1), True


def base_for(name, is_link, document, root):
    """The folder a name is relative to, or None when it is no path of the tree."""
    if PLACEHOLDER.search(name) or ":" in name or name.startswith("/"):
        return None
    if is_link:
        return document.parent
    if "/" not in name:
        return None
    first = name.split("/", 1)[0]
    if first in MADE_FOLDERS:
        return None
    if first in (".", ".."):
        return document.parent
    if document.parent != root and (document.parent / first).exists():
        return document.parent
    if (root / first).exists():
        return root
    return None


def exists(path):
    return path.exists() or any(path.parent.glob(path.name + ".*"))


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    root = root.resolve()
    missing = 0
    for document in documents(root):
        for number, name, is_link in names_in(document.read_text(encoding="utf-8")):
            base = base_for(name, is_link, document, root)
            if base is not None and not exists(base / name):
                print(f"{document.relative_to(root)}:{number}: no such file or folder: {name}")
                missing += 1
    if missing:
        print(f"{missing} name(s) in the documents lead nowhere in the tree")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
