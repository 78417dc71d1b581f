// A fresh temporary folder for a test, removed with its contents afterwards.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fraymind_test {

/// The whole contents of a file; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A new folder under the system's temporary folder, removed with everything in it when the
/// object goes. Throws when the folder cannot be made, so that a test never writes elsewhere.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fraymind-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(),
                                    "cannot make a temporary folder " + pattern);
        Path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// Writes data to the file name in the folder and returns its path.
    std::filesystem::path Write(const std::string& name, std::string_view data) const {
        const std::filesystem::path path = Path / name;
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }

    std::filesystem::path Path;
};

} // namespace fraymind_test
