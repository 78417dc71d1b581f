#include "render/arena.h"

#include "numerics/uVec.h"
#include "sim/uBot.h"
#include "sim/world.h"

#include <cmath>
#include <string>

namespace {
constexpr const char* LabelFont = "Ms serif";
constexpr int LabelPoints = 6;
constexpr float TargetLineLength = 120;
constexpr float HeadingLineLength = 22;
constexpr float SideLineLength = 10;
constexpr float BulletTailLength = 10;
constexpr int HoverHalf = 7;
constexpr int TopHalf = 4;
constexpr int PlainHalf = 3;
constexpr int BarHalfWidth = 10;
constexpr int BarWidth = 20;

void LineTo(TBitmap32& bitmap, int x, int y, TVec end, std::uint32_t color) {
    bitmap.Line(x, y, RoundToPixel(end.X), RoundToPixel(end.Y), color);
}
} // namespace

int RoundToPixel(double v) {
    // Far outside any bitmap everything is clipped anyway; the bound keeps the offsets that
    // are added to a coordinate (at most a few dozen pixels) from overflowing.
    constexpr double Limit = 1 << 30;
    if (std::isnan(v)) return 0;
    if (v > Limit) return static_cast<int>(Limit);
    if (v < -Limit) return static_cast<int>(-Limit);
    return static_cast<int>(std::nearbyint(v));
}

void DrawArena(const TWorld& world, TBitmap32& bitmap, int hoverId) {
    bitmap.Clear(arena_colors::Background);
    bitmap.Font.Name = LabelFont;
    bitmap.Font.Size = LabelPoints;
    for (const auto& bot : world.Bots)
        Draw(*bot, bitmap, hoverId);
    DrawBullets(world, bitmap);
}

void Draw(const TBot& bot, TBitmap32& bitmap, int hoverId) {
    const int x = RoundToPixel(bot.Pos.X);
    const int y = RoundToPixel(bot.Pos.Y);

    if (bot.Target != nullptr) {
        const TVec toward = VecNormalize(VecSub(bot.Target->Pos, bot.Pos));
        LineTo(bitmap, x, y, VecAdd(bot.Pos, VecScale(toward, TargetLineLength)),
               arena_colors::TargetLine);
    }

    int half = PlainHalf;
    std::uint32_t body = arena_colors::PlainBody;
    if (bot.Id == hoverId) {
        half = HoverHalf;
        body = arena_colors::HoverBody;
    } else if (bot.World.IsTopBot(bot.Id)) {
        half = TopHalf;
        body = arena_colors::TopBody;
    }
    bitmap.FillRect(x - half, y - half, x + half, y + half, body);

    bitmap.Font.Color = bot.Elite ? arena_colors::EliteLabelText : arena_colors::LabelText;
    bitmap.Font.Bold = bot.Elite;
    bitmap.TextOut(x - 4, y - 17, std::to_string(bot.Id));

    bitmap.FillRect(x - BarHalfWidth, y + 10, x + BarHalfWidth, y + 13, arena_colors::HealthBack);
    const int w =
        bot.MaxHealth > 0 ? RoundToPixel(double(bot.Health) / double(bot.MaxHealth) * BarWidth) : 0;
    if (w > 0)
        bitmap.FillRect(x - BarHalfWidth, y + 10, x - BarHalfWidth + w, y + 14,
                        arena_colors::HealthBar);

    LineTo(bitmap, x, y, VecAdd(bot.Pos, VecScale(bot.Heading, HeadingLineLength)),
           arena_colors::HeadingLine);
    LineTo(bitmap, x, y, VecAdd(bot.Pos, VecScale(VecPerp(bot.Heading), SideLineLength)),
           arena_colors::SideLine);
}

void DrawBullets(const TWorld& world, TBitmap32& bitmap) {
    for (const TBullet& bullet : world.Bullets) {
        const int left = RoundToPixel(double(bullet.Pos.X) - 2);
        const int top = RoundToPixel(double(bullet.Pos.Y) - 2);
        bitmap.FillRect(left, top, left + 4, top + 4, arena_colors::Bullet);
        LineTo(bitmap, RoundToPixel(bullet.Pos.X), RoundToPixel(bullet.Pos.Y),
               VecAdd(bullet.Pos, VecScale(bullet.Dir, BulletTailLength)), arena_colors::Bullet);
    }
}
