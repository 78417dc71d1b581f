// Reading and writing whole files with errors that a user can act on. Writes are atomic:
// a reader of the target sees either the old contents or the new, never a mix or nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/// A file's contents, or why they could not be read.
struct TFileRead {
    /// The whole file; empty when Error is set.
    std::string Data;
    /// Empty on success; otherwise the file name and the reason, ready to show.
    std::string Error;
};

/// Reads the whole of path, refusing files larger than maxBytes before reading them.
/// Missing files, missing folders, folders and unreadable files each get their own message.
[[nodiscard]] TFileRead ReadFileLimited(const std::filesystem::path& path, std::size_t maxBytes);

/// Replaces target with data atomically: a temporary file is written in target's folder,
/// flushed to disk, renamed over target, and the folder is flushed. On any failure the
/// temporary file is removed and an existing target is left as it was, byte for byte. A
/// target that already exists keeps its permission bits. Returns an empty string on success,
/// otherwise the file name and the reason.
[[nodiscard]] std::string WriteFileAtomically(const std::filesystem::path& target,
                                              std::string_view data);
