#pragma once

#include <QImage>

namespace kelvaro {

// The blank thermal label shown behind the label on screen, drawn once at the band's size:
// a rounded frame, a courier mark at the top left of the main part and of the stub, and the
// tear line between them. It only helps the eye; it is never printed or previewed.
const QImage& labelBackground();

} // namespace kelvaro
