#include "render/arena_drawing.h"

#include "numerics/vector.h"
#include "sim/bot.h"
#include "sim/world.h"

#include <cmath>
#include <string>

namespace fraymind {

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

void LineTo(Bitmap32& bitmap, int x, int y, Vec2 end, std::uint32_t color) {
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

void DrawArena(const World& world, Bitmap32& bitmap, int hoverId, int selectedId) {
    bitmap.Clear(arena_colors::Background);
    bitmap.Font.Name = LabelFont;
    bitmap.Font.Size = LabelPoints;
    for (const auto& bot : world.Bots)
        DrawBot(world, *bot, bitmap, hoverId);
    DrawBullets(world, bitmap);
    // Last, so that nothing hides it.
    if (selectedId >= 0)
        for (const auto& bot : world.Bots)
            if (bot->Id == selectedId) DrawSelectionRing(*bot, bitmap);
}

void DrawBot(const World& world, const Bot& bot, Bitmap32& bitmap, int hoverId) {
    const int x = RoundToPixel(bot.Position.X);
    const int y = RoundToPixel(bot.Position.Y);

    if (bot.Target != nullptr) {
        const Vec2 toward = Normalize(Sub(bot.Target->Position, bot.Position));
        LineTo(bitmap, x, y, Add(bot.Position, Scale(toward, TargetLineLength)),
               arena_colors::TargetLine);
    }

    int half = PlainHalf;
    std::uint32_t body = arena_colors::PlainBody;
    if (bot.Id == hoverId) {
        half = HoverHalf;
        body = arena_colors::HoverBody;
    } else if (world.IsTopBot(bot.Id)) {
        half = TopHalf;
        body = arena_colors::TopBody;
    }
    bitmap.FillRect(x - half, y - half, x + half, y + half, body);

    bitmap.Font.Color = bot.Survivor ? arena_colors::SurvivorLabelText : arena_colors::LabelText;
    bitmap.Font.Bold = bot.Survivor;
    bitmap.TextOut(x - 4, y - 17, std::to_string(bot.Id));

    bitmap.FillRect(x - BarHalfWidth, y + 10, x + BarHalfWidth, y + 13, arena_colors::HealthBack);
    const int w =
        bot.MaxHealth > 0 ? RoundToPixel(double(bot.Health) / double(bot.MaxHealth) * BarWidth) : 0;
    if (w > 0)
        bitmap.FillRect(x - BarHalfWidth, y + 10, x - BarHalfWidth + w, y + 14,
                        arena_colors::HealthBar);

    LineTo(bitmap, x, y, Add(bot.Position, Scale(bot.Heading, HeadingLineLength)),
           arena_colors::HeadingLine);
    LineTo(bitmap, x, y, Add(bot.Position, Scale(Perp(bot.Heading), SideLineLength)),
           arena_colors::SideLine);
}

void DrawBullets(const World& world, Bitmap32& bitmap) {
    for (const Bullet& bullet : world.Bullets) {
        const int left = RoundToPixel(double(bullet.Position.X) - 2);
        const int top = RoundToPixel(double(bullet.Position.Y) - 2);
        bitmap.FillRect(left, top, left + 4, top + 4, arena_colors::Bullet);
        LineTo(bitmap, RoundToPixel(bullet.Position.X), RoundToPixel(bullet.Position.Y),
               Add(bullet.Position, Scale(bullet.Direction, BulletTailLength)),
               arena_colors::Bullet);
    }
}

void DrawSelectionRing(const Bot& bot, Bitmap32& bitmap) {
    // A polygon of short chords, fine enough to read as a circle at this size.
    constexpr int Chords = 48;
    const int x = RoundToPixel(bot.Position.X);
    const int y = RoundToPixel(bot.Position.Y);
    for (const int radius : {SelectedRingRadius, SelectedRingRadius + 1}) {
        int px = x + radius;
        int py = y;
        for (int i = 1; i <= Chords; ++i) {
            const double angle = 2 * 3.14159265358979323846 * i / Chords;
            const int qx = x + RoundToPixel(radius * std::cos(angle));
            const int qy = y + RoundToPixel(radius * std::sin(angle));
            bitmap.Line(px, py, qx, qy, arena_colors::SelectedRing);
            px = qx;
            py = qy;
        }
    }
}

std::vector<BotPlace> BotPlaces(const World& world) {
    std::vector<BotPlace> places;
    places.reserve(world.Bots.size());
    for (const auto& bot : world.Bots)
        places.push_back({bot->Id, bot->Position.X, bot->Position.Y});
    return places;
}

int BotNear(std::span<const BotPlace> places, double x, double y, double reach) {
    int found = -1;
    double best = reach * reach;
    for (const BotPlace& place : places) {
        const double dx = place.X - x;
        const double dy = place.Y - y;
        const double d = dx * dx + dy * dy;
        // Strictly nearer: ties go to the earlier bot.
        if (d < best || (found < 0 && d == best)) {
            best = d;
            found = place.Id;
        }
    }
    return found;
}

} // namespace fraymind
