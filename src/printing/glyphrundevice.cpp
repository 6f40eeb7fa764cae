/*
 * Finds the painter's device as a glyph-run device, or null otherwise.
 */
#include "glyphrundevice.h"

#include <QPainter>

namespace kelvaro {

GlyphRunDevice* GlyphRunDevice::of(const QPainter& painter)
{
    return dynamic_cast<GlyphRunDevice*>(painter.device());
}

} // namespace kelvaro
