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

import os
import pathlib
import re
import sys

CODE_SPAN = re.compile(r"`([^`\s]+)`")
LINK_TARGET = re.compile(r"\]\(([^)\s#]+)(?:#[^)]*)?\)")
PLACEHOLDER = re.compile(r"[*…<>$~{}|=(@\"]")
# Folders that hold what a build or a run makes, not the tree's own files.
MADE_FOLDERS = ("build", "build-test", "build-tsan", "build-bench", "build-plain")
# First parts of names the documents give of what lies outside the tree:
# the program's data root and its folders, a build's or an install's
# folders, MIME types, names inside a presentation file and an icon theme,
# a date's form, and folders each fuzz target or tool has of its own.
OUTSIDE = ("Files", "Users", "Auto", "Temporary", "ROOT", "bin", "lib", "sample-shots", "pagewright-host",
           "image", "ppt", "apps", "yyyy", "regressions")


def documents(root):
    """The Markdown files of the tree, build and hidden folders aside (not walked)."""
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [name for name in subfolders
                         if not name.startswith(("build", ".")) and name != "node_modules"]
        found += [pathlib.Path(folder) / name for name in files if name.endswith(".md")]
    return sorted(found)


def names_in(text):
    """Yields (line number, name, whether the name is a link's target)."""
    for number, line in enumerate(text.splitlines(), 1):
        for match in CODE_SPAN.finditer(line):
            yield number, match.group(1), False
        for match in LINK_TARGET.finditer(line):
            yield number, match.group(1), True


def library_folders(document, root):
    """The folders of the library a document of docs/ is about, innermost first."""
    if document.parent != root / "docs":
        return []
    parts = document.stem.split("-")
    folders = [root.joinpath(*parts[:n]) for n in range(len(parts), 0, -1)]
    return [folder for folder in folders if folder.is_dir()]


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
    own = [document.parent] if document.parent != root else []
    for base in own + library_folders(document, root) + [root]:
        if (base / first).exists():
            return base
    return None if first in OUTSIDE else root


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
