#include "cli/output_file.h"

#include <cerrno>
#include <cstring>

namespace fraymind {

namespace {
// Large writes keep the trace cheap; 1 MiB is a few hundred steps of trace.
constexpr std::size_t ChunkSize = std::size_t{1} << 20;
} // namespace

OutputFile::~OutputFile() {
    Close();
}

bool OutputFile::Open(const std::string& option, const std::string& path) {
    Option = option;
    Path = path;
    File = std::fopen(path.c_str(), "wb");
    if (File == nullptr) {
        Fail("cannot create");
        return false;
    }
    Pending.reserve(ChunkSize + ChunkSize / 4);
    return true;
}

void OutputFile::Fail(const char* what) {
    if (ErrorText.empty())
        ErrorText = Option + ": " + what + " '" + Path + "': " + std::strerror(errno);
}

void OutputFile::Commit(bool force) {
    if (File == nullptr || (!force && Pending.size() < ChunkSize)) return;
    if (!Failed() && !Pending.empty() &&
        std::fwrite(Pending.data(), 1, Pending.size(), File) != Pending.size())
        Fail("cannot write");
    Pending.clear();
    if (force && !Failed() && std::fflush(File) != 0) Fail("cannot write");
}

bool OutputFile::Close() {
    if (File == nullptr) return !Failed();
    Commit(true);
    if (std::fclose(File) != 0) Fail("cannot write");
    File = nullptr;
    return !Failed();
}

} // namespace fraymind
