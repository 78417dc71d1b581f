// The fonts of the windows.
#pragma once

#include <QFont>

namespace fraymind {

/// Tahoma at a height in pixels, the font of the windows and their labels.
inline QFont TahomaPixels(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace fraymind
