// The arena picture: every bot and every bullet drawn into a 32-bit bitmap, one arena pixel
// per bitmap pixel. Reads the world and changes nothing in it.
#pragma once

#include "render/bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fraymind {

class Bot;
class World;

namespace arena_colors {
constexpr std::uint32_t Background = Color32(255, 255, 255); ///< opaque white
constexpr std::uint32_t TargetLine = Color32(238, 238, 238); ///< very light grey
constexpr std::uint32_t HoverBody = Color32(255, 0, 0);      ///< red
constexpr std::uint32_t TopBody = Color32(0, 255, 0, 0);     ///< green, alpha 0
constexpr std::uint32_t PlainBody = Color32(0, 0, 0, 0);     ///< black, alpha 0
constexpr std::uint32_t HealthBack = Color32(255, 0, 0);     ///< red
constexpr std::uint32_t HealthBar = Color32(0, 255, 0);      ///< green
constexpr std::uint32_t HeadingLine = Color32(0, 0, 127);    ///< dark blue
constexpr std::uint32_t SideLine = Color32(0, 127, 0);       ///< dark green
constexpr std::uint32_t Bullet = Color32(0, 0, 255);         ///< blue
constexpr std::uint32_t LabelText = 0x808080;                ///< grey, as R << 16 | G << 8 | B
constexpr std::uint32_t SurvivorLabelText = 0xFF0000;        ///< red, as R << 16 | G << 8 | B
constexpr std::uint32_t SelectedRing = Color32(230, 0, 230); ///< magenta
} // namespace arena_colors

/// Pixels from a bot's centre within which a click picks it: a little more than the largest
/// body, so that a bot is easy to hit as it moves.
constexpr double PickReach = 10;
/// Radius of the ring around the selected bot, pixels: clear of its label and health bar.
constexpr int SelectedRingRadius = 20;

/// A position in arena pixels as a pixel coordinate: nearest integer, halves to even.
int RoundToPixel(double v);

/// The whole picture: white, then every bot in list order, then every bullet, then the ring
/// around the selected bot. hoverId is the Id of the bot to enlarge, selectedId the Id of
/// the bot to ring; -1 (or an Id that no bot has) for none, which leaves the picture exactly
/// as without a selection.
void DrawArena(const World& world, Bitmap32& bitmap, int hoverId, int selectedId = -1);
/// One bot: target line, body, label, health bar, heading line and side line.
void DrawBot(const World& world, const Bot& bot, Bitmap32& bitmap, int hoverId);
/// Every bullet in list order: a 4 x 4 square and a tail along its flight.
void DrawBullets(const World& world, Bitmap32& bitmap);
/// The ring of a selected bot: two pixels wide, SelectedRingRadius around its centre.
void DrawSelectionRing(const Bot& bot, Bitmap32& bitmap);

/// Where a bot is, so that a click can be matched with a picture after the bots have moved.
struct BotPlace {
    int Id = 0;
    double X = 0; ///< arena pixels
    double Y = 0;
};
/// Every bot's place, in list order.
std::vector<BotPlace> BotPlaces(const World& world);
/// The Id of the bot whose centre is nearest to the arena point (x, y) and at most reach
/// pixels from it; ties go to the bot earlier in the list. -1 when every bot is farther.
int BotNear(std::span<const BotPlace> places, double x, double y, double reach = PickReach);

} // namespace fraymind
