#!/usr/bin/env python3
"""Reads a screenshot region for the look test: `pitch FILE X Y W H` prints the distance
between the tops of the first two lines of text; `glyph FILE X Y W H` checks that the last
character of the last line (its rightmost stroke group) is drawn as a glyph and not as the
empty box a font shows for a character it lacks: four lit edges around an empty inside, where
the euro sign, a round face and a Chinese character have strokes inside or open sides."""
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
    # The rightmost group of lit columns; one at most two columns wide is the caret, not ink.
    groups = runs(columns)
    while len(groups) > 1 and groups[-1][1] - groups[-1][0] <= 2:
        groups.pop()
    left, right = groups[-1][0], groups[-1][1] - 1
    ink = [r for r in range(top, bottom) if any(lit[r][c] for c in range(left, right + 1))]
    t, b = ink[0], ink[-1]
    height, width = b - t + 1, right - left + 1
    edges = [sum(lit[r][left] for r in range(t, b + 1)) / height,
             sum(lit[r][right] for r in range(t, b + 1)) / height,
             sum(lit[t][c] for c in range(left, right + 1)) / width,
             sum(lit[b][c] for c in range(left, right + 1)) / width]
    inside = [lit[r][c] for r in range(t + 2, b - 1) for c in range(left + 2, right - 1)]
    filled = sum(inside) / len(inside) if inside else 1.0
    print(f"last character {width}x{height}: edges lit {', '.join(f'{e:.0%}' for e in edges)}, "
          f"inside {filled:.0%}")
    # The box of a missing character: four lit edges around an empty inside.
    if min(edges) >= 0.6 and filled < 0.1:
        sys.exit("the last character looks like a box")


main()
