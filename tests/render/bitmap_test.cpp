#include "render/bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fraymind {
namespace {
using Point = std::pair<int, int>;

constexpr std::uint32_t Ink = 0xFF123456;
constexpr std::uint32_t Paper = 0xFFFFFFFF;

/// Every pixel of bitmap that holds Ink.
std::set<Point> InkedPixels(const Bitmap32& bitmap) {
    std::set<Point> result;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) == Ink) result.insert({x, y});
    return result;
}

/// The line rule walked step by step, with no bitmap and no clipping.
std::vector<Point> ReferenceLine(int x1, int y1, int x2, int y2) {
    std::vector<Point> points;
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    if (dx == 0 && dy == 0) return points;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long big = xMajor ? std::llabs(dx) : std::llabs(dy);
    const long long small = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    long long x = x1;
    long long y = y1;
    long long error = 2 * small - big;
    while (x != x2 || y != y2) {
        points.push_back({static_cast<int>(x), static_cast<int>(y)});
        if (xMajor)
            x += sx;
        else
            y += sy;
        if (error >= 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            error += 2 * small - 2 * big;
        } else {
            error += 2 * small;
        }
    }
    return points;
}

std::set<Point> InsidePart(const std::vector<Point>& points, int width, int height) {
    std::set<Point> result;
    for (const auto& [x, y] : points)
        if (x >= 0 && x < width && y >= 0 && y < height) result.insert({x, y});
    return result;
}

std::set<Point> LinePixels(int width, int height, int x1, int y1, int x2, int y2) {
    Bitmap32 bitmap(width, height);
    bitmap.Clear(Paper);
    bitmap.Line(x1, y1, x2, y2, Ink);
    return InkedPixels(bitmap);
}
} // namespace

TEST(Color32Test, PacksAlphaRedGreenBlueFromTheTop) {
    EXPECT_EQ(Color32(0x12, 0x34, 0x56, 0x78), 0x78123456u);
    EXPECT_EQ(Color32(238, 238, 238), 0xFFEEEEEEu);
    EXPECT_EQ(Color32(0, 255, 0, 0), 0x0000FF00u);
}

TEST(Bitmap32Test, SizeChangesDropThePictureAndNegativeSidesAreEmpty) {
    Bitmap32 bitmap(3, 2);
    bitmap.Clear(Ink);
    bitmap.SetWidth(4);
    ASSERT_EQ(bitmap.Width(), 4);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_TRUE(InkedPixels(bitmap).empty());
    bitmap.Clear(Ink);
    EXPECT_EQ(InkedPixels(bitmap).size(), 8u);

    bitmap.SetSize(-5, 3);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 3);
    // Every operation on an empty bitmap is a no-op.
    bitmap.Clear(Ink);
    bitmap.FillRect(-10, -10, 10, 10, Ink);
    bitmap.Line(0, 0, 5, 5, Ink);
}

TEST(Bitmap32Test, FillRectCoversHalfOpenRectangleClippedToTheBitmap) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        std::set<Point> expected;
    };
    const std::vector<Case> cases = {
        {"inside, right and bottom exclusive", 1, 1, 3, 2, {{1, 1}, {2, 1}}},
        {"one pixel", 4, 3, 5, 4, {{4, 3}}},
        {"empty width", 2, 1, 2, 3, {}},
        {"empty height", 1, 2, 3, 2, {}},
        {"reversed x", 3, 1, 1, 3, {}},
        {"reversed y", 1, 3, 3, 1, {}},
        {"over the left and top edges", -3, -2, 1, 1, {{0, 0}}},
        {"over the right and bottom edges", 4, 3, 9, 9, {{4, 3}}},
        {"whole bitmap and more", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},
        {"left of the bitmap", -5, 0, 0, 4, {}},
        {"below the bitmap", 0, 4, 5, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap32 bitmap(5, 4);
        bitmap.Clear(Paper);
        bitmap.FillRect(c.x1, c.y1, c.x2, c.y2, Ink);
        std::set<Point> expected = c.expected;
        if (std::string(c.name) == "whole bitmap and more")
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x)
                    expected.insert({x, y});
        EXPECT_EQ(InkedPixels(bitmap), expected);
    }
}

TEST(Bitmap32Test, LineFollowsTheRuleWithTheEndPixelLeftOut) {
    struct Case {
        int x1, y1, x2, y2;
        std::set<Point> expected;
    };
    const std::vector<Case> cases = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {1, 1, 1, 1, {}},
        {1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
        {2, 4, 2, 1, {{2, 4}, {2, 3}, {2, 2}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")");
        EXPECT_EQ(LinePixels(6, 6, c.x1, c.y1, c.x2, c.y2), c.expected);
    }
}

TEST(Bitmap32Test, ClippedLineKeepsExactlyTheInsidePixelsOfTheWholeLine) {
    // Every pair of end points in a band around a small bitmap: lines that enter, leave,
    // cross or miss it through every edge and corner, in every direction.
    constexpr int W = 6;
    constexpr int H = 4;
    Bitmap32 bitmap(W, H);
    for (int x1 = -7; x1 <= W + 6; ++x1)
        for (int y1 = -7; y1 <= H + 6; ++y1)
            for (int x2 = -7; x2 <= W + 6; ++x2)
                for (int y2 = -7; y2 <= H + 6; ++y2) {
                    bitmap.Clear(Paper);
                    bitmap.Line(x1, y1, x2, y2, Ink);
                    const auto expected = InsidePart(ReferenceLine(x1, y1, x2, y2), W, H);
                    if (InkedPixels(bitmap) != expected) {
                        ADD_FAILURE() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
                        return;
                    }
                }
}

TEST(Bitmap32Test, LongLinesFromFarOutsideAreClippedWithoutMovingPixels) {
    // Shallow lines whose start lies thousands of pixels away still hit the same pixels as
    // the full walk.
    const std::vector<std::vector<int>> lines = {
        {-5000, -7, 30, 9}, {40, 20, -3001, -11}, {3, -9000, 11, 40}, {-777, 333, 25, -4}};
    for (const auto& l : lines) {
        SCOPED_TRACE(::testing::Message() << l[0] << "," << l[1] << "," << l[2] << "," << l[3]);
        EXPECT_EQ(LinePixels(17, 13, l[0], l[1], l[2], l[3]),
                  InsidePart(ReferenceLine(l[0], l[1], l[2], l[3]), 17, 13));
    }
    // Ends near the limits of int: the row and the diagonal through the bitmap.
    std::set<Point> row;
    std::set<Point> diagonal;
    for (int i = 0; i < 5; ++i) {
        row.insert({i, 2});
        diagonal.insert({i, i});
    }
    EXPECT_EQ(LinePixels(5, 5, INT_MIN, 2, INT_MAX, 2), row);
    EXPECT_EQ(LinePixels(5, 5, -1000000000, -1000000000, 1000000000, 1000000000), diagonal);
}

TEST(Bitmap32Test, TextGoesToTheRendererWithTheCurrentFont) {
    struct Recorder : TextRenderer {
        std::vector<std::string> calls;
        void DrawText(Bitmap32& bitmap, int x, int y, std::string_view text) override {
            calls.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::string(text) +
                            "," + bitmap.Font.Name + "," + std::to_string(bitmap.Font.Size));
        }
    } recorder;
    Bitmap32 bitmap(4, 4);
    bitmap.Clear(Paper);
    bitmap.TextOut(1, 2, "ignored"); // no renderer: nothing happens
    EXPECT_TRUE(InkedPixels(bitmap).empty());

    bitmap.SetTextRenderer(&recorder);
    bitmap.Font.Name = "Some serif";
    bitmap.Font.Size = 9;
    bitmap.TextOut(-3, 7, "12");
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"-3,7,12,Some serif,9"});
}

} // namespace fraymind
