#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's pictures: toolbar icons, the banner, the page backgrounds and the
// window buttons. Everything is drawn with QPainter when asked for; there are no
// image files. One palette: deep blue and orange accents on white and light grey.
namespace kelvaro::artwork {

enum class Icon {
    // main toolbar
    Sender,
    Recipient,
    SinglePrint,
    BatchPrint,
    ThermalPrint,
    ExcelImport,
    DataExport,
    DataManagement,
    DateToggle,
    Help,
    Exit,
    // toolbar of the template and thermal windows
    SetFont,
    DirectPrint,
    Preview,
    CloseWindow,
    // the program itself (window icon, launcher)
    AppIcon,
};

// The icon at 48 x 48 (and 96 x 96 for high-density screens; the program icon also at
// 16, 32 and 256). Takes the desktop theme's icon of a fitting name when the theme has
// one, otherwise our own drawing.
QIcon icon(Icon which);

// Always our own drawing, size x size pixels, transparent around the picture.
QPixmap drawnIcon(Icon which, int size);

// The main window's banner (989 x 66): product name, tagline, parcel motif. The
// top-right 50 x 30 pixels stay plain, the window's minimise and close images sit there.
QPixmap banner(QSize size = QSize(989, 66));

// The background of a book page (982 x 522): page 1 sender, 2 recipient, 3 import.
QPixmap pageBackground(QSize size, int page);

// The window buttons on the banner, 19 x 19.
QPixmap minimiseImage();
QPixmap closeImage();

} // namespace kelvaro::artwork
