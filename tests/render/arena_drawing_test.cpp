#include "render/arena_drawing.h"

#include "sim/bot.h"
#include "sim/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace fraymind {
namespace {
namespace c = arena_colors;

/// Records every text output with the font it was drawn in.
struct TextLog : TextRenderer {
    struct Entry {
        int x, y;
        std::string text;
        Font32 font;
    };
    std::vector<Entry> entries;
    void DrawText(Bitmap32& bitmap, int x, int y, std::string_view text) override {
        entries.push_back({x, y, std::string(text), bitmap.Font});
    }
};

class ArenaDrawing : public ::testing::Test {
  protected:
    ArenaDrawing() : world(WorldSettings{}, 6, std::make_unique<Random>(7)), bitmap(120, 100) {
        world.SetArenaSize(120, 100);
        std::fill(world.TopIds.begin(), world.TopIds.end(), -1);
        bitmap.SetTextRenderer(&text);
    }

    /// A bot in the world at pos with no heading, so that only its body, label and health
    /// bar show.
    Bot& AddBot(int id, Vec2 pos) {
        world.Bots.push_back(std::make_unique<Bot>(world, id));
        Bot& bot = *world.Bots.back();
        bot.Position = pos;
        bot.Heading = Vec2{0, 0};
        return bot;
    }

    void DrawOnWhite(const Bot& bot, int hoverId = -1) {
        bitmap.Clear(c::Background);
        DrawBot(world, bot, bitmap, hoverId);
    }

    /// The columns of row y, from x0 to x1 inclusive, that hold value.
    std::vector<int> ColumnsOf(int y, int x0, int x1, std::uint32_t value) const {
        std::vector<int> columns;
        for (int x = x0; x <= x1; ++x)
            if (bitmap.Pixel(x, y) == value) columns.push_back(x);
        return columns;
    }

    int Count(std::uint32_t value) const {
        int n = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                n += bitmap.Pixel(x, y) == value;
        return n;
    }

    World world;
    Bitmap32 bitmap;
    TextLog text;
};

std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i)
        r.push_back(i);
    return r;
}
} // namespace

TEST(RoundToPixelTest, RoundsHalvesToEven) {
    EXPECT_EQ(RoundToPixel(2.5), 2);
    EXPECT_EQ(RoundToPixel(3.5), 4);
    EXPECT_EQ(RoundToPixel(-2.5), -2);
    EXPECT_EQ(RoundToPixel(7.49), 7);
    EXPECT_EQ(RoundToPixel(1e300), 1 << 30);
}

TEST_F(ArenaDrawing, BodyIsChosenByHoverThenTopSix) {
    struct Case {
        const char* name;
        bool top;
        int hoverId;
        int half;
        std::uint32_t color;
    };
    const std::vector<Case> cases = {
        {"plain", false, -1, 3, c::PlainBody},
        {"top six", true, -1, 4, c::TopBody},
        {"hovered", false, 5, 7, c::HoverBody},
        {"hovered and top six", true, 5, 7, c::HoverBody},
        {"another bot hovered", true, 6, 4, c::TopBody},
    };
    Bot& bot = AddBot(5, Vec2{40, 40});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::fill(world.TopIds.begin(), world.TopIds.end(), -1);
        if (k.top) world.TopIds[3] = 5;
        DrawOnWhite(bot, k.hoverId);
        // Columns and rows X - h to X + h - 1: one more to the left and up.
        for (int y = 40 - k.half - 1; y <= 40 + k.half; ++y) {
            const bool insideRow = y >= 40 - k.half && y < 40 + k.half;
            EXPECT_EQ(ColumnsOf(y, 20, 60, k.color),
                      insideRow ? Range(40 - k.half, 40 + k.half - 1) : std::vector<int>{})
                << "row " << y;
        }
    }
}

TEST_F(ArenaDrawing, HealthBarShrinksWithHalvesToTheEvenWidth) {
    const std::vector<int> widths = {0, 2, 5, 8, 10, 12, 15, 18, 20}; // Health 0 to 8
    Bot& bot = AddBot(1, Vec2{50, 50});
    ASSERT_EQ(bot.MaxHealth, 8);
    for (int health = 0; health <= 8; ++health) {
        SCOPED_TRACE(::testing::Message() << "Health " << health);
        bot.Health = health;
        DrawOnWhite(bot);
        const int w = widths[health];
        const std::vector<int> green = w > 0 ? Range(40, 40 + w - 1) : std::vector<int>{};
        // Rows Y + 10 to Y + 12: green over the red background; row Y + 13: green only.
        for (int y = 60; y <= 62; ++y) {
            EXPECT_EQ(ColumnsOf(y, 30, 70, c::HealthBar), green);
            EXPECT_EQ(ColumnsOf(y, 30, 70, c::HealthBack), Range(40 + w, 59));
        }
        EXPECT_EQ(ColumnsOf(63, 30, 70, c::HealthBar), green);
        EXPECT_EQ(ColumnsOf(63, 30, 70, c::HealthBack), std::vector<int>{});
        EXPECT_EQ(ColumnsOf(64, 30, 70, c::Background), Range(30, 70));
    }
}

TEST_F(ArenaDrawing, HeadingAndSideLinesLeaveOutTheirEndPixel) {
    Bot& bot = AddBot(2, Vec2{30.4f, 50.6f}); // drawn at (30, 51)
    bot.Heading = Vec2{1, 0};
    DrawOnWhite(bot);
    // The side line is drawn last, so it owns the bot's own pixel.
    EXPECT_EQ(ColumnsOf(51, 0, 119, c::HeadingLine), Range(31, 51)); // X + 1 .. X + 21
    EXPECT_EQ(bitmap.Pixel(30, 51), c::SideLine);
    // Perp((1, 0)) = (0, -1): up the screen, rows Y to Y - 9.
    std::vector<int> sideRows;
    for (int y = 0; y < 100; ++y)
        if (bitmap.Pixel(30, y) == c::SideLine) sideRows.push_back(y);
    EXPECT_EQ(sideRows, Range(42, 51));
}

TEST_F(ArenaDrawing, TargetLineIsFixedLengthAndOnlyWithATarget) {
    Bot& bot = AddBot(3, Vec2{10, 20});
    Bot& other = AddBot(4, Vec2{110, 20});
    DrawOnWhite(bot);
    EXPECT_EQ(Count(c::TargetLine), 0);

    bot.Target = &other;
    DrawOnWhite(bot);
    // 120 pixels long (10 .. 129), clipped at the right edge; the body (7 .. 12) covers
    // its start.
    EXPECT_EQ(ColumnsOf(20, 0, 119, c::TargetLine), Range(13, 119));
    EXPECT_EQ(Count(c::TargetLine), 107);

    other.Position = bot.Position; // zero direction: a line of length 0
    DrawOnWhite(bot);
    EXPECT_EQ(Count(c::TargetLine), 0);
    bot.Target = nullptr;
}

TEST_F(ArenaDrawing, LabelIsTheIdAboveTheBotGreyOrBoldRedForSurvivors) {
    Bot& survivor = AddBot(12, Vec2{40.5f, 30.5f}); // drawn at (40, 30)
    survivor.Survivor = true;
    AddBot(3, Vec2{71, 60});
    DrawArena(world, bitmap, -1);
    ASSERT_EQ(text.entries.size(), 2u);
    const auto& first = text.entries[0];
    EXPECT_EQ(first.x, 36);
    EXPECT_EQ(first.y, 13);
    EXPECT_EQ(first.text, "12");
    EXPECT_EQ(first.font.Color, 0xFF0000u);
    EXPECT_TRUE(first.font.Bold);
    EXPECT_EQ(first.font.Name, "Ms serif");
    EXPECT_EQ(first.font.Size, 6);
    const auto& second = text.entries[1];
    EXPECT_EQ(second.x, 67);
    EXPECT_EQ(second.y, 43);
    EXPECT_EQ(second.text, "3");
    EXPECT_EQ(second.font.Color, 0x808080u);
    EXPECT_FALSE(second.font.Bold);
}

TEST_F(ArenaDrawing, BulletIsASquareWithATailRoundedAfterTakingOffTwo) {
    Bullet bullet;
    bullet.Position =
        Vec2{20.5f, 30.5f}; // L = round(18.5) = 18, T = round(28.5) = 28; X, Y = 20, 30
    bullet.Direction = Vec2{0, 1};
    world.Bullets.push_back(bullet);
    bitmap.Clear(c::Background);
    DrawBullets(world, bitmap);
    for (int y = 28; y <= 31; ++y)
        EXPECT_EQ(ColumnsOf(y, 0, 119, c::Bullet), Range(18, 21));
    // The tail runs from (20, 30) to round(40.5) = 40, end left out.
    for (int y = 32; y <= 39; ++y)
        EXPECT_EQ(ColumnsOf(y, 0, 119, c::Bullet), std::vector<int>{20});
    EXPECT_EQ(Count(c::Bullet), 16 + 8);
}

TEST_F(ArenaDrawing, ArenaIsWhiteWithBotsInListOrderAndBulletsOnTop) {
    bitmap.Clear(0x12345678);
    DrawArena(world, bitmap, -1);
    EXPECT_EQ(Count(c::Background), 120 * 100); // nothing but white without bots

    AddBot(0, Vec2{50, 50});
    Bot& hovered = AddBot(1, Vec2{52, 50});
    Bullet bullet;
    bullet.Position = Vec2{48, 48};
    bullet.Direction = Vec2{-1, 0};
    world.Bullets.push_back(bullet);
    DrawArena(world, bitmap, hovered.Id);
    EXPECT_EQ(bitmap.Pixel(47, 52), c::HoverBody); // the later bot covers the earlier one
    EXPECT_EQ(bitmap.Pixel(47, 47), c::Bullet);    // the bullet covers both
    EXPECT_EQ(bitmap.Pixel(5, 5), c::Background);
}

// The ring goes on top of everything around the selected bot and changes nothing else; a
// selection that names no bot leaves the picture as it is without one.
TEST_F(ArenaDrawing, SelectionRingsOneBotAndLeavesTheRestOfThePicture) {
    Bot& a = AddBot(3, Vec2{40, 40});
    a.Heading = Vec2{1, 0};
    a.Target = &AddBot(4, Vec2{80, 60});
    Bullet bullet;
    bullet.Position = Vec2{58, 42};
    bullet.Direction = Vec2{-1, 0};
    world.Bullets.push_back(bullet);
    DrawArena(world, bitmap, -1);
    const Bitmap32 plain = bitmap;
    DrawArena(world, bitmap, -1, 77);
    EXPECT_EQ(std::vector<std::uint32_t>(bitmap.Bits(), bitmap.Bits() + 120 * 100),
              std::vector<std::uint32_t>(plain.Bits(), plain.Bits() + 120 * 100));

    DrawArena(world, bitmap, -1, 3);
    int ring = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) {
            if (bitmap.Pixel(x, y) == plain.Pixel(x, y)) continue;
            ASSERT_EQ(bitmap.Pixel(x, y), c::SelectedRing) << x << "," << y;
            const double r = std::hypot(x - 40, y - 40);
            EXPECT_GE(r, SelectedRingRadius - 1.5) << x << "," << y;
            EXPECT_LE(r, SelectedRingRadius + 2.5) << x << "," << y;
            ++ring;
        }
    // Two rings of about 2 pi r pixels each, the bullet crossing one of them included.
    EXPECT_GT(ring, 4 * SelectedRingRadius * 2);
    EXPECT_EQ(bitmap.Pixel(40 + SelectedRingRadius, 40), c::SelectedRing);
    EXPECT_EQ(bitmap.Pixel(40, 40 - SelectedRingRadius - 1), c::SelectedRing);
}

TEST_F(ArenaDrawing, AClickPicksTheNearestBotWithinReach) {
    EXPECT_EQ(BotNear(BotPlaces(world), 50, 50), -1); // no bots at all
    AddBot(1, Vec2{50, 50});
    AddBot(2, Vec2{58, 50});
    AddBot(3, Vec2{54, 50}); // halfway between 1 and 2, but a later bot
    struct Case {
        double x, y;
        int picked;
    };
    const std::vector<Case> cases = {
        {50, 50, 1},             // on a bot
        {51.9, 50, 1},           // nearer to 1 than to 3
        {52, 50, 1},             // as near to 1 as to 3: the earlier bot
        {57, 53, 2},             //
        {54, 50 + PickReach, 3}, // at the edge of the reach
        {54, 50 + PickReach + 0.01, -1},
        {50 - PickReach - 0.5, 50, -1},
        {100, 90, -1},
    };
    const std::vector<BotPlace> places = BotPlaces(world);
    for (const Case& k : cases)
        EXPECT_EQ(BotNear(places, k.x, k.y), k.picked) << k.x << "," << k.y;
}

TEST_F(ArenaDrawing, ElementsAtTheEdgesAreClippedWithoutWrapping) {
    Bot& corner = AddBot(9, Vec2{119, 1});
    corner.Heading = Vec2{1, 0};
    corner.Target = &AddBot(8, Vec2{0, 99});
    Bullet bullet;
    bullet.Position = Vec2{0, 99};
    bullet.Direction = Vec2{-1, 0};
    world.Bullets.push_back(bullet);
    DrawArena(world, bitmap, corner.Id);
    // The hover body of the corner bot: columns 112..125 and rows -6..7, clipped.
    EXPECT_EQ(ColumnsOf(7, 100, 119, c::HoverBody), Range(112, 119));
    EXPECT_EQ(ColumnsOf(8, 100, 119, c::HoverBody), std::vector<int>{});
    // Its side line points up from (119, 1): the two rows left inside the bitmap.
    EXPECT_EQ(bitmap.Pixel(119, 0), c::SideLine);
    EXPECT_EQ(bitmap.Pixel(119, 1), c::SideLine);
    // Nothing appears on the far side of either edge.
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(bitmap.Pixel(0, y), c::Background) << "row " << y;
    EXPECT_EQ(bitmap.Pixel(119, 99), c::Background);
    EXPECT_EQ(ColumnsOf(99, 0, 119, c::Bullet), Range(0, 1));
}

} // namespace fraymind
