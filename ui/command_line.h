// The desktop program's command line: an optional file to open, and --help and --version,
// which are answered before any window (or display) is needed.
#pragma once

#include "run/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fraymind {

/// What the command line asks the window for.
struct WindowCommand {
    /// Print Text on standard output and exit with success (--help, --version).
    bool PrintOnly = false;
    std::string Text;
    /// A population file to open at start, as "LoadFromFile" would, or a checkpoint.
    std::optional<std::filesystem::path> File;
};

/// The text of --help.
std::string WindowHelp();

/// Reads the arguments (args[0] is the program), once Qt has taken its own options (such
/// as -platform or -style) out of them. --help and --version win over everything else; at
/// most one file; "--" ends the options. A refusal says what is wrong.
Result<WindowCommand> ParseWindowArguments(const std::vector<std::string>& args);

} // namespace fraymind
