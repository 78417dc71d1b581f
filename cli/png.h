// The arena as a picture file: the same drawing as the desktop program's view.
#pragma once

#include <string>

class TWorld;

/// Draws world as the arena view shows it (no bot hovered) into a bitmap of the arena's
/// size and writes it to path as a PNG, atomically. Text needs Qt's font engine, so this
/// starts a QGuiApplication on the offscreen platform when none runs. Returns an empty
/// string on success, otherwise the file name and the reason.
std::string WriteArenaPng(const TWorld& world, const std::string& path);
