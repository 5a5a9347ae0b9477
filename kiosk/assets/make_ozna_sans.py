"""Makes one face of the "Ozna Sans" family from a DejaVu Sans face by renaming it.

Usage: make_ozna_sans.py <source.ttf> <target.ttf> Regular|Bold

The Bitstream Vera licence of DejaVu allows modified fonts under a name without "Bitstream"
or "Vera"; its text ships next to the generated fonts.
"""
import sys

from fontTools.ttLib import TTFont

FAMILY = "Ozna Sans"


def names(style):
    full = FAMILY if style == "Regular" else f"{FAMILY} {style}"
    postscript = "OznaSans" if style == "Regular" else f"OznaSans-{style}"
    return {
        1: FAMILY,
        2: style,
        3: f"{FAMILY} {style}",
        4: full,
        6: postscript,
        16: FAMILY,
        17: style,
    }


def main():
    source, target, style = sys.argv[1:]
    if style not in ("Regular", "Bold"):
        sys.exit(f"make_ozna_sans.py: unknown style {style}")
    # A fixed modification time keeps the build reproducible.
    font = TTFont(source, recalcTimestamp=False)
    table = font["name"]
    for name_id, text in names(style).items():
        table.removeNames(nameID=name_id)
        table.setName(text, name_id, 1, 0, 0)
        table.setName(text, name_id, 3, 1, 0x409)
    font.save(target)


if __name__ == "__main__":
    main()
