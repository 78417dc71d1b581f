// A 32-bit bitmap: a plain pixel buffer with the few drawing operations the arena needs.
// Every operation is exact and clipped to the bitmap; text is delegated to a renderer that
// the program plugs in, since glyphs need a font engine that the core does not have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fraymind {

/// Packs a colour as A << 24 | R << 16 | G << 8 | B; each component 0..255.
constexpr std::uint32_t Color32(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                std::uint32_t a = 255) {
    return (a & 0xFFu) << 24 | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu);
}

/// The font that text output uses.
struct Font32 {
    std::string Name = "Ms serif"; ///< family name as requested; the renderer may substitute
    int Size = 6;                  ///< points (1/72 inch), > 0
    std::uint32_t Color = 0;       ///< text colour as R << 16 | G << 8 | B
    bool Bold = false;             ///< bold weight instead of regular
};

class Bitmap32;

/// Draws text into a bitmap. The bitmap calls it for every text output.
class TextRenderer {
  public:
    virtual ~TextRenderer() = default;
    /// Draws text in bitmap.Font with its top-left corner at (x, y). Only the glyphs' pixels
    /// change, and they take the font's colour; pixels outside the bitmap are left alone.
    virtual void DrawText(Bitmap32& bitmap, int x, int y, std::string_view text) = 0;
};

class Bitmap32 {
  public:
    Bitmap32() = default;
    Bitmap32(int width, int height) { SetSize(width, height); }

    /// The font of text output.
    Font32 Font;

    int Width() const { return W; }
    int Height() const { return H; }
    /// Row-major pixels, Width() per row; empty when either side is 0.
    std::uint32_t* Bits() { return Pixels.data(); }
    const std::uint32_t* Bits() const { return Pixels.data(); }
    /// The pixel at (x, y); both must lie in the bitmap.
    std::uint32_t Pixel(int x, int y) const;

    /// Changes the size; negative sides count as 0. The picture is not kept: every pixel
    /// is 0 afterwards.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, H); }
    void SetHeight(int height) { SetSize(W, height); }

    /// Every pixel := value.
    void Clear(std::uint32_t value);
    /// Every pixel with x1 <= x < x2 and y1 <= y < y2 that lies in the bitmap := value.
    /// Nothing when x1 >= x2 or y1 >= y2.
    void FillRect(int x1, int y1, int x2, int y2, std::uint32_t value);
    /// The line from (x1, y1) towards (x2, y2), start pixel drawn, end pixel not drawn.
    /// Along the major axis (x when |dx| >= |dy|) every step moves one pixel; the minor
    /// axis steps when an error term that starts at 2d - D is 0 or more (D, d: major and
    /// minor distance). Only pixels inside the bitmap change; the others of the same line
    /// are skipped, so clipping never moves a pixel.
    void Line(int x1, int y1, int x2, int y2, std::uint32_t value);
    /// Text in Font with its top-left corner at (x, y), through the text renderer; nothing
    /// when no renderer is set.
    void TextOut(int x, int y, std::string_view text);

    /// The renderer for TextOut (not owned; must outlive its use here), or nullptr.
    void SetTextRenderer(TextRenderer* renderer) { Text = renderer; }

  private:
    int W = 0;
    int H = 0;
    std::vector<std::uint32_t> Pixels;
    TextRenderer* Text = nullptr;
};

} // namespace fraymind
