#include "formats/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fraymind {

namespace {
std::string Describe(const std::filesystem::path& path) {
    return path.string();
}

std::string FolderOf(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

/// Why opening path failed, in words that point at the part of the path that is wrong.
std::string OpenFailure(const std::filesystem::path& path, int error) {
    const std::string name = Describe(path);
    switch (error) {
    case ENOENT: {
        struct stat folder {};
        if (::stat(FolderOf(path).c_str(), &folder) != 0)
            return name + ": folder " + FolderOf(path) + " does not exist";
        return name + ": no such file";
    }
    case ENOTDIR:
        return name + ": a part of the path is not a folder";
    case EACCES:
    case EPERM:
        return name + ": permission denied";
    case EISDIR:
        return name + ": is a folder, not a file";
    default:
        return name + ": " + std::strerror(error);
    }
}

/// Closes a descriptor on scope exit unless released.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : Fd(fd) {}
    ~FileDescriptor() {
        if (Fd >= 0) ::close(Fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return Fd; }
    /// Closes now and reports the result, so that a late write error is not lost.
    int Close() {
        const int result = ::close(Fd);
        Fd = -1;
        return result;
    }

  private:
    int Fd;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/// Creates a new, unused temporary file next to target. Its mode is 0666 less the umask,
/// as for any new file, unless target exists, whose mode is then copied.
int CreateTemporary(const std::filesystem::path& target, std::string& tempName) {
    static std::atomic<unsigned> counter{0};
    const std::string base = FolderOf(target) + "/." + target.filename().string() + ".tmp-" +
                             std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = base + std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}
} // namespace

Result<std::string> ReadFileLimited(const std::filesystem::path& path, std::size_t maxBytes) {
    const std::string name = Describe(path);
    // Non-blocking, so that a named pipe given by mistake is refused instead of waited on.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return Fail(OpenFailure(path, errno));
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return Fail(name + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return Fail(name + ": is a folder, not a file");
    if (!S_ISREG(info.st_mode)) return Fail(name + ": is not a regular file");
    const auto tooLarge = [&] {
        return name + ": larger than the limit of " + std::to_string(maxBytes) + " bytes";
    };
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return Fail(tooLarge());
    // The limit holds while reading too, for a file that grows after the check.
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(name + ": cannot be read (" + std::strerror(errno) + ")");
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > maxBytes) return Fail(tooLarge());
    }
    return data;
}

Result<void> WriteFileAtomically(const std::filesystem::path& target, std::string_view data) {
    const std::string name = Describe(target);
    if (target.filename().empty()) return Fail(name + ": is a folder name, not a file name");

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return Fail(name + ": is a folder, not a file");

    std::string tempName;
    FileDescriptor fd(CreateTemporary(target, tempName));
    if (fd.Get() < 0) {
        const int error = errno;
        const std::string folder = FolderOf(target);
        if (error == ENOENT) return Fail(name + ": folder " + folder + " does not exist");
        if (error == ENOTDIR) return Fail(name + ": a part of the path is not a folder");
        if (error == EACCES || error == EPERM || error == EROFS)
            return Fail(name + ": cannot create a file in folder " + folder + " (" +
                        std::strerror(error) + ")");
        return Fail(name + ": cannot create a temporary file in folder " + folder + " (" +
                    std::strerror(error) + ")");
    }

    const auto fail = [&](const std::string& what, int error) {
        ::unlink(tempName.c_str());
        return Fail(name + ": " + what + " (" + std::strerror(error) + ")");
    };
    if (exists && ::fchmod(fd.Get(), existing.st_mode & 07777) != 0)
        return fail("cannot set the permissions", errno);
    if (!WriteAll(fd.Get(), data)) return fail("cannot write", errno);
    if (::fsync(fd.Get()) != 0) return fail("cannot flush to disk", errno);
    if (fd.Close() != 0) return fail("cannot write", errno);
    if (::rename(tempName.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (error == EISDIR) {
            ::unlink(tempName.c_str());
            return Fail(name + ": is a folder, not a file");
        }
        return fail("cannot replace the file", error);
    }

    // Make the rename itself durable. Some file systems cannot flush a folder (EINVAL);
    // the file is in place then all the same.
    FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0 && ::fsync(folder.Get()) != 0 && errno != EINVAL)
        return Fail(name + ": written, but the folder could not be flushed to disk (" +
                    std::strerror(errno) + ")");
    return Success();
}

} // namespace fraymind
