// Text output for TBitmap32 through QPainter, straight into the bitmap's own pixels.
#pragma once

#include "render/bitmap.h"

#include <QFont>

/// Draws a bitmap's text with Qt. The pixels are wrapped in a QImage of format RGB32
/// (no copy), so the glyphs land in the bitmap itself. Glyphs are drawn without
/// antialiasing: a pixel is either left alone or set to the font's colour.
class TQtTextRenderer final : public ITextRenderer {
  public:
    void DrawText(TBitmap32& bitmap, int x, int y, std::string_view text) override;

    /// The Qt font for a bitmap font: the named family first, then DejaVu Serif, which
    /// stands in for "Ms serif" on systems that lack it, so that every machine draws the
    /// same glyphs. Sized in pixels at 96 dots per inch, independent of any screen.
    static QFont ToQFont(const TFont32& font);

  private:
    TFont32 CachedFor;
    QFont CachedFont;
    int CachedAscent = 0;
    bool HaveCache = false;
};
