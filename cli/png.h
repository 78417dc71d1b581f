// The arena and a bot's response maps as picture files: the same drawings as the desktop
// program's windows.
#pragma once

#include "run/result.h"

#include <string>

namespace fraymind {

class World;
struct BotSettings;
struct ResponseMap;

/// Draws world as the arena view shows it (no bot hovered) into a bitmap of the arena's size
/// and writes it to path as a PNG, atomically. Text needs Qt's font engine, so this starts a
/// QGuiApplication on the offscreen platform when none runs. A refusal names the file.
Result<void> WriteArenaPng(const World& world, const std::string& path);

/// Draws the charts of map (turn and speed of a bot under rules, distances in an arena of
/// the given diagonal) under heading and writes them to path as a PNG, atomically. Starts
/// Qt as WriteArenaPng does. A refusal names the file.
Result<void> WriteMapsPng(const ResponseMap& map, const BotSettings& rules, double arenaDiagonal,
                          const std::string& heading, const std::string& path);

} // namespace fraymind
