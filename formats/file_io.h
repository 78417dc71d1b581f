// Reading and writing whole files with errors that a user can act on. Writes are atomic:
// a reader of the target sees either the old contents or the new, never a mix or nothing.
#pragma once

#include "run/result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace fraymind {

/// The whole of path, refusing files larger than maxBytes before reading them.
/// Missing files, missing folders, folders and unreadable files each get their own message.
Result<std::string> ReadFileLimited(const std::filesystem::path& path, std::size_t maxBytes);

/// Replaces target with data atomically: a temporary file is written in target's folder,
/// flushed to disk, renamed over target, and the folder is flushed. On any failure the
/// temporary file is removed and an existing target is left as it was, byte for byte. A
/// target that already exists keeps its permission bits. A refusal names the file and the
/// reason.
Result<void> WriteFileAtomically(const std::filesystem::path& target, std::string_view data);

} // namespace fraymind
