#pragma once

#include <QRawFont>
#include <QString>

namespace kelvaro {

// What may be asked of the face of a glyph run. A character that no installed face has
// (Devanagari, Bengali, Tamil, Sinhala or Khmer on a machine without their fonts) is shaped in
// a stand-in face of Qt's own that draws boxes: no font file, no tables, no size and no name.
// Qt 6.4 crashes when the raw font of that face is asked for its family name, so the name is
// asked here only.

// Whether the face is one of a font file, with its tables, rather than the stand-in.
bool isFileFace(const QRawFont& font);
// The face's family name; empty for the stand-in.
QString familyOf(const QRawFont& font);
// The size of an em in px: the face's pixel size, or for the stand-in the height of its boxes.
qreal emPx(const QRawFont& font);

} // namespace kelvaro
