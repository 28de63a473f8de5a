#!/usr/bin/env python3
"""Every link in the project's Markdown files leads somewhere: a relative
link to a file or folder of the repository, and an anchor to a heading of
the file it names (GitHub's way of making anchors from headings).

    check_links.py REPOSITORY_ROOT
"""
import pathlib
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*$", re.MULTILINE)
CODE_BLOCK = re.compile(r"^```.*?^```", re.MULTILINE | re.DOTALL)


def anchor(heading):
    text = re.sub(r"[`*_]", "", heading).strip().lower()
    return re.sub(r"\s", "-", re.sub(r"[^\w\s-]", "", text))


def anchors(path):
    text = CODE_BLOCK.sub("", path.read_text(encoding="utf-8"))
    return {anchor(h) for h in HEADING.findall(text)}


def main(root):
    root = pathlib.Path(root).resolve()
    pages = [root / "README.md", root / "freeglut" / "README.md", *sorted((root / "docs").glob("*.md"))]
    broken, checked = [], 0
    for page in pages:
        text = CODE_BLOCK.sub("", page.read_text(encoding="utf-8"))
        for target in LINK.findall(text):
            if re.match(r"^[a-z]+:", target):
                continue  # a web address: not checked without a network
            checked += 1
            path, _, fragment = target.partition("#")
            destination = (page.parent / path).resolve() if path else page
            where = f"{page.relative_to(root)}: ({target})"
            if not destination.exists() or root not in [destination, *destination.parents]:
                broken.append(f"{where} leads to no file of the repository")
            elif fragment and (destination.suffix != ".md" or fragment not in anchors(destination)):
                broken.append(f"{where} names no heading of {destination.relative_to(root)}")
    for line in broken:
        print(line)
    if checked == 0:
        print("no links found: the pages were not read")
        return 1
    print(f"{checked} links checked in {len(pages)} pages, {len(broken)} broken")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
