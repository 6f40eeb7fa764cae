#!/usr/bin/python3
"""Builds the half-width Latin face that goes before a CJK face in a substitution list.

The Arphic faces that stand in for 宋体 and 华文新魏 draw their Latin letters half an em wide,
with a lowercase l that reads as the digit 1. This face takes the Latin letters of another
face (Inconsolata: half an em wide, l 1 I O 0 all distinct) and puts them on the CJK face's
em, advances and vertical metrics, for the characters the CJK face itself draws about half
an em wide, each at the CJK face's own advance. Text in the substituted face therefore looks different but measures the
same: every advance, line height and line break of the layouts is unchanged.

Usage: halfwidthlatin.py LATIN_FONT CJK_FONT "CJK family" "New family" OUTPUT.ttf
"""

import logging
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont


def open_face(path, family):
    if path.lower().endswith(".ttc"):
        for face in TTCollection(path).fonts:
            if face["name"].getDebugName(1) == family:
                return face
        sys.exit(f"{path}: no face named {family!r}")
    return TTFont(path)


def glyph_bounds(face, cp):
    glyphs = face.getGlyphSet()
    pen = BoundsPen(glyphs)
    glyphs[face.getBestCmap()[cp]].draw(pen)
    return pen.bounds


def advances(face):
    metrics = face["hmtx"]
    return {cp: metrics[name][0] for cp, name in face.getBestCmap().items()}


def main(latin_path, cjk_path, cjk_family, family, output):
    # Inconsolata carries a few unused glyphs with odd advances; fontTools warns about each.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    latin = TTFont(latin_path)
    cjk = open_face(cjk_path, cjk_family)
    em = cjk["head"].unitsPerEm
    half = em // 2
    scale = em / latin["head"].unitsPerEm

    latin_advances = advances(latin)
    cjk_advances = advances(cjk)
    # Only where the CJK face draws a character about half an em wide, and then at exactly
    # its advance: a character it draws full width (“ ” … · in Chinese text) stays its own.
    chosen = {
        cp: cjk_advances[cp]
        for cp in latin.getBestCmap()
        if cp >= 0x20 and abs(cjk_advances.get(cp, 0) - half) <= em // 32
    }
    missing = [c for c in "l1IO0Aa" if ord(c) not in chosen]
    if missing:
        sys.exit(f"the Latin face lacks {missing} at half an em")

    source = latin.getGlyphSet()
    latin_cmap = latin.getBestCmap()
    # The CJK face sets its Latin on a raised baseline, centred on the ideographs: the Latin
    # face's letters go on the same baseline at the same cap height.
    cjk_h = glyph_bounds(cjk, ord("H"))
    latin_h = glyph_bounds(latin, ord("H"))
    raise_by = cjk_h[1]
    scale = (cjk_h[3] - raise_by) / latin_h[3]
    names = [".notdef"] + [f"uni{cp:04X}" for cp in sorted(chosen)]
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    widths = {".notdef": half}
    for cp, width in sorted(chosen.items()):
        name = f"uni{cp:04X}"
        pen = TTGlyphPen(None)
        # Cubic outlines to quadratic ones, on the CJK face's em, centred in its advance.
        dx = (width - latin_advances[cp] * scale) / 2
        source[latin_cmap[cp]].draw(TransformPen(Cu2QuPen(pen, max_err=0.5, reverse_direction=True), (scale, 0, 0, scale, dx, raise_by)))
        glyphs[name] = pen.glyph()
        widths[name] = width

    builder = FontBuilder(em, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({cp: f"uni{cp:04X}" for cp in chosen})
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    builder.setupHorizontalMetrics({name: (widths[name], getattr(glyf[name], "xMin", 0)) for name in names})

    hhea, os2, head = cjk["hhea"], cjk["OS/2"], cjk["head"]
    builder.setupHorizontalHeader(ascent=hhea.ascent, descent=hhea.descent, lineGap=hhea.lineGap)
    # FreeType rounds a TrueType face's metrics to whole pixels when the head flags say so;
    # the same flags give the same line heights as the CJK face at every size.
    builder.font["head"].flags = head.flags
    builder.font["head"].lowestRecPPEM = head.lowestRecPPEM
    latin_name = latin["name"]
    builder.setupNameTable(
        {
            "copyright": latin_name.getDebugName(0) or "",
            "familyName": family,
            "styleName": "Regular",
            "uniqueFontIdentifier": f"{family} Regular",
            "fullName": f"{family} Regular",
            "psName": family.replace(" ", "") + "-Regular",
            "version": "Version 1.0",
            "description": f"Half-width Latin of {latin_name.getDebugName(1)} on the metrics of {cjk_family}",
            "licenseDescription": "SIL Open Font License 1.0",
        }
    )
    builder.setupOS2(
        usWeightClass=400,
        fsType=0,
        fsSelection=0x40,
        xAvgCharWidth=half,
        sTypoAscender=os2.sTypoAscender,
        sTypoDescender=os2.sTypoDescender,
        sTypoLineGap=os2.sTypoLineGap,
        usWinAscent=os2.usWinAscent,
        usWinDescent=os2.usWinDescent,
        sxHeight=round(getattr(latin["OS/2"], "sxHeight", 0) * scale),
        sCapHeight=round(getattr(latin["OS/2"], "sCapHeight", 0) * scale),
    )
    # Not flagged fixed pitch: Qt synthesises bold only for faces that are not. In PDF Qt
    # draws synthetic bold as a second pass offset by half the underline thickness: the CJK
    # face's, so both embolden alike.
    post = cjk["post"]
    builder.setupPost(isFixedPitch=0, underlineThickness=post.underlineThickness, underlinePosition=post.underlinePosition)
    if "gasp" in cjk:
        builder.font["gasp"] = cjk["gasp"]
    if "EBLC" in cjk and "EBDT" in cjk:
        # Qt takes a face's line metrics from FreeType when it has bitmap strikes (from the
        # strike itself at a strike's size) and from its tables otherwise. The same strikes,
        # each holding only .notdef, make it measure this face as it measures the CJK one;
        # every other glyph is drawn from its outline.
        locations, data = cjk["EBLC"], cjk["EBDT"]
        for strike, glyphs in zip(locations.strikes, data.strikeData):
            strike.indexSubTables = [table for table in strike.indexSubTables if table.names == [".notdef"]]
            for name in [name for name in glyphs.keys() if name != ".notdef"]:
                del glyphs[name]
        builder.font["EBLC"] = locations
        builder.font["EBDT"] = data
    builder.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
