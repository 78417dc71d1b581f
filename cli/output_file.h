// A buffered output file that remembers the first write error instead of throwing.
#pragma once

#include <cstdio>
#include <string>

namespace fraymind {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Creates or truncates path. On failure Error() tells why (naming option and path).
    bool Open(const std::string& option, const std::string& path);
    bool IsOpen() const { return File != nullptr; }
    /// Text appended here is written out by Commit and Close.
    std::string& Buffer() { return Pending; }
    /// Writes the buffer out once it has grown past a chunk, or at once with force.
    void Commit(bool force = false);
    /// Writes what is left and closes; false when any write failed.
    bool Close();
    bool Failed() const { return !ErrorText.empty(); }
    const std::string& Error() const { return ErrorText; }

  private:
    void Fail(const char* what);

    std::FILE* File = nullptr;
    std::string Option;
    std::string Path;
    std::string Pending;
    std::string ErrorText;
};

} // namespace fraymind
