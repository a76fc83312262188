#!/usr/bin/env python3
"""Reads a screenshot region for the look test: `pitch FILE X Y W H` prints the distance
between the tops of the first two lines of text; `euro FILE X Y W H` checks that the last
character of the last line is drawn as a glyph and not as the empty box or block a font shows
for a character it lacks: the box's right edge is lit over its whole height, the euro sign's
(an open C) only at its top and bottom."""
import subprocess
import sys


def region(path, x, y, w, h):
    ppm = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:  # P6, width, height, maximum
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    width, height = int(fields[1]), int(fields[2])
    data = ppm[at + 1:]
    lit = [[max(data[(r * width + c) * 3:(r * width + c) * 3 + 3]) > 100 for c in range(width)]
           for r in range(height)]
    return lit


def runs(flags):
    out, start = [], None
    for i, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = i
        if not flag and start is not None:
            out.append((start, i))
            start = None
    return out


def main():
    what, path = sys.argv[1], sys.argv[2]
    x, y, w, h = map(int, sys.argv[3:7])
    lit = region(path, x, y, w, h)
    lines = runs([any(row) for row in lit])
    if what == "pitch":
        if len(lines) < 2:
            sys.exit("fewer than two lines of text")
        print(lines[1][0] - lines[0][0])
        return
    top, bottom = lines[-1]
    columns = [any(lit[r][c] for r in range(top, bottom)) for c in range(w)]
    right = max(c for c in range(w) if columns[c])
    lit_rows = sum(lit[r][right] for r in range(top, bottom))
    print(f"{lit_rows} of {bottom - top} rows lit at the right edge")
    if lit_rows * 10 >= (bottom - top) * 6:
        sys.exit("the last character looks like a box")


main()
