# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reading what the screen shows: the rows of a menu, changed areas, the
calendar's selected day, the tray icon drawn by a tray host, JPEG sizes."""

from collections import Counter

from harness import Failure


class MenuLayout:
    """A menu's rows from a gray picture of it: items (bands of text) and
    separators (thin lines across the menu), from top to bottom."""

    def __init__(self, rows):
        height, width = len(rows), len(rows[0])
        inner = [row[4:width - 4] for row in rows[3:height - 3]]
        background = Counter(b for row in inner for b in row).most_common(1)[0][0]
        kinds = []
        for row in inner:
            text = sum(1 for b in row if abs(b - background) > 90)
            tinted = sum(1 for b in row if abs(b - background) > 6)
            kinds.append("text" if text else "line" if tinted > 0.6 * len(row) else "")
        self.sequence, self.items = [], []
        index = 0
        while index < len(kinds):
            kind = kinds[index]
            end = index
            while end + 1 < len(kinds) and (kinds[end + 1] == kind
                                            or (kind == "text" and self._text_soon(kinds, end + 1))):
                end += 1
            if kind == "text":
                self.sequence.append("item")
                self.items.append((index + 3, end + 3))
            elif kind == "line" and end - index < 3:
                self.sequence.append("separator")
            index = end + 1

    @staticmethod
    def _text_soon(kinds, index):
        # An accent or a mnemonic's underline sits a pixel or two off the text.
        return "text" in kinds[index:index + 3] and "line" not in kinds[index:index + 3]

    def check_against(self, expected):
        if self.sequence != expected:
            raise Failure(f"the menu's rows are {self.sequence}, expected {expected}")


def changed_fraction(before, after):
    """The share of pixels that differ clearly between two gray pictures."""
    total = changed = 0
    for row_before, row_after in zip(before, after):
        for a, b in zip(row_before, row_after):
            total += 1
            changed += abs(a - b) > 24
    return changed / max(total, 1)


def selection_box(rgb, width, height, skip_top=30):
    """The bounding box (x, y, w, h) of the highlighted cell of a calendar:
    the saturated blue below its navigation bar."""
    xs, ys = [], []
    for y in range(skip_top, height):
        for x in range(width):
            r, g, b = rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]
            if b > 150 and r < 120 and b - r > 80:
                xs.append(x)
                ys.append(y)
    if not xs:
        raise Failure("no selected day in the calendar")
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def find_icon_box(desktop, strip=30):
    """The icon a D-Bus tray host draws in its strip along the screen's bottom:
    the box of the pixels that differ from the strip's own colour."""
    width, top = desktop.WIDTH, desktop.HEIGHT - strip
    gray = desktop.gray((0, top, width, strip))
    background = Counter(b for row in gray for b in row).most_common(1)[0][0]
    xs, ys = [], []
    for y, row in enumerate(gray):
        for x, b in enumerate(row):
            if abs(b - background) > 30:
                xs.append(x)
                ys.append(y)
    if len(xs) < 20:
        return None
    return min(xs), top + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def jpeg_size(path):
    """(width, height) from a JPEG's frame header, None when there is none."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except FileNotFoundError:
        return None
    if data[:2] != b"\xff\xd8":
        return None
    index = 2
    while index + 9 < len(data):
        if data[index] != 0xFF:
            return None
        marker = data[index + 1]
        length = int.from_bytes(data[index + 2:index + 4], "big")
        if marker in (0xC0, 0xC1, 0xC2):
            return (int.from_bytes(data[index + 7:index + 9], "big"),
                    int.from_bytes(data[index + 5:index + 7], "big"))
        index += 2 + length
    return None
