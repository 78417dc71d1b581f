// The arena as a picture file: the same drawing as the desktop program's view.
#pragma once

#include "run/result.h"

#include <string>

namespace fraymind {

class World;

/// Draws world as the arena view shows it (no bot hovered) into a bitmap of the arena's size
/// and encodes it as a PNG. Text needs Qt's font engine, so this starts a QGuiApplication on
/// the offscreen platform when none runs. A picture too large for the memory at hand is
/// refused (std::bad_alloc is turned into a refusal).
Result<std::string> EncodeArenaPng(const World& world);

/// EncodeArenaPng, written to path atomically. A refusal names the file.
Result<void> WriteArenaPng(const World& world, const std::string& path);

} // namespace fraymind
