#include "render/bitmap.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace fraymind {

std::uint32_t Bitmap32::Pixel(int x, int y) const {
    assert(x >= 0 && x < W && y >= 0 && y < H);
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) +
                  static_cast<std::size_t>(x)];
}

void Bitmap32::SetSize(int width, int height) {
    W = std::max(width, 0);
    H = std::max(height, 0);
    Pixels.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0u);
}

void Bitmap32::Clear(std::uint32_t value) {
    std::fill(Pixels.begin(), Pixels.end(), value);
}

void Bitmap32::FillRect(int x1, int y1, int x2, int y2, std::uint32_t value) {
    if (x1 >= x2 || y1 >= y2) return;
    const int left = std::max(x1, 0);
    const int top = std::max(y1, 0);
    const int right = std::min(x2, W);
    const int bottom = std::min(y2, H);
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = Pixels.data() + static_cast<std::size_t>(y) * W;
        std::fill(row + left, row + right, value);
    }
}

void Bitmap32::Line(int x1, int y1, int x2, int y2, std::uint32_t value) {
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy); // D
    const std::int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx); // d
    const std::int64_t a0 = xMajor ? x1 : y1; // major coordinate of the start
    const std::int64_t b0 = xMajor ? y1 : x1; // minor coordinate of the start
    const int sa = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int sb = (xMajor ? dy : dx) >= 0 ? 1 : -1;
    const std::int64_t majorLimit = xMajor ? W : H;
    const std::int64_t minorLimit = xMajor ? H : W;

    // Pixel k (0 <= k < D) lies at major a0 + k * sa. Only the k whose major coordinate is
    // inside the bitmap can be drawn; walking just those keeps the cost at the bitmap's size.
    std::int64_t kLo = 0;
    std::int64_t kHi = major;
    if (sa > 0) {
        kLo = std::max<std::int64_t>(kLo, -a0);
        kHi = std::min<std::int64_t>(kHi, majorLimit - a0);
    } else {
        kLo = std::max<std::int64_t>(kLo, a0 - majorLimit + 1);
        kHi = std::min<std::int64_t>(kHi, a0 + 1);
    }
    if (kLo >= kHi) return;

    // The walk from the start takes floor((2 d k + D) / (2 D)) minor steps before pixel k
    // (by induction over the error update), and its error term there is
    // 2d - D + 2 d k - 2 D m. Starting at kLo from these is the same walk, shortened.
    const __int128 twoD = static_cast<__int128>(2) * major;
    std::int64_t m =
        static_cast<std::int64_t>((2 * static_cast<__int128>(minor) * kLo + major) / twoD);
    std::int64_t err =
        static_cast<std::int64_t>(2 * static_cast<__int128>(minor) * (kLo + 1) - major - twoD * m);
    const std::int64_t stepUp = 2 * minor - 2 * major;
    const std::int64_t stepFlat = 2 * minor;
    for (std::int64_t k = kLo; k < kHi; ++k) {
        const std::int64_t a = a0 + k * sa;
        const std::int64_t b = b0 + m * sb;
        // The minor coordinate only moves one way; once past the far edge it stays out.
        if ((sb > 0 && b >= minorLimit) || (sb < 0 && b < 0)) break;
        if (b >= 0 && b < minorLimit) {
            const std::int64_t x = xMajor ? a : b;
            const std::int64_t y = xMajor ? b : a;
            Pixels[static_cast<std::size_t>(y * W + x)] = value;
        }
        if (err >= 0) {
            ++m;
            err += stepUp;
        } else {
            err += stepFlat;
        }
    }
}

void Bitmap32::TextOut(int x, int y, std::string_view text) {
    if (Text != nullptr) Text->DrawText(*this, x, y, text);
}

} // namespace fraymind
