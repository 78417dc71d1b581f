// The arena picture: every bot and every bullet drawn into a 32-bit bitmap, one arena pixel
// per bitmap pixel. Reads the world and changes nothing in it.
#pragma once

#include "render/bitmap.h"

#include <cstdint>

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
} // namespace arena_colors

/// A position in arena pixels as a pixel coordinate: nearest integer, halves to even.
int RoundToPixel(double v);

/// The whole picture: white, then every bot in list order, then every bullet. hoverId is
/// the Id of the bot to enlarge, -1 for none.
void DrawArena(const World& world, Bitmap32& bitmap, int hoverId);
/// One bot: target line, body, label, health bar, heading line and side line.
void DrawBot(const World& world, const Bot& bot, Bitmap32& bitmap, int hoverId);
/// Every bullet in list order: a 4 x 4 square and a tail along its flight.
void DrawBullets(const World& world, Bitmap32& bitmap);

} // namespace fraymind
