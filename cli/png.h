// The arena as a picture file: the same drawing as the desktop program's view.
#pragma once

#include "run/result.h"

#include <string>

namespace fraymind {

class World;

/// Draws world as the arena view shows it (no bot hovered) into a bitmap of the arena's size
/// and writes it to path as a PNG, atomically. Text needs Qt's font engine, so this starts a
/// QGuiApplication on the offscreen platform when none runs. A refusal names the file.
Result<void> WriteArenaPng(const World& world, const std::string& path);

} // namespace fraymind
