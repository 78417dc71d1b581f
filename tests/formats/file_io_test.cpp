#include "formats/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
/// A fresh folder per test, removed afterwards.
class FileIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fraymind-io-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void Put(const fs::path& path, const std::string& data) {
        std::ofstream(path, std::ios::binary) << data;
    }
    /// Everything in the folder, so that a left-over temporary file shows.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
};

TEST_F(FileIoTest, AtomicWriteCreatesAndReplacesLeavingNothingElse) {
    const fs::path target = Dir / "p.json";
    EXPECT_EQ(WriteFileAtomically(target, "first"), "");
    EXPECT_EQ(Contents(target), "first");

    ::chmod(target.c_str(), 0640);
    const std::string big(100000, 'x');
    EXPECT_EQ(WriteFileAtomically(target, big), "");
    EXPECT_EQ(Contents(target), big);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";
    EXPECT_EQ(Listing(), std::vector<std::string>{"p.json"});
}

TEST_F(FileIoTest, AtomicWriteRefusesBadTargetsWithTheReason) {
    fs::create_directory(Dir / "folder");
    Put(Dir / "folder" / "inside", "kept");
    Put(Dir / "plain", "kept");
    const struct {
        fs::path Target;
        std::string Reason;
    } cases[] = {
        {Dir / "folder", "is a folder, not a file"},
        {Dir / "missing" / "p.json", "folder " + (Dir / "missing").string() + " does not exist"},
        {Dir / "plain" / "p.json", "a part of the path is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        const std::string error = WriteFileAtomically(c.Target, "new");
        EXPECT_EQ(error, c.Target.string() + ": " + c.Reason);
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"folder", "plain"}));
    EXPECT_EQ(Contents(Dir / "plain"), "kept");
    EXPECT_EQ(Contents(Dir / "folder" / "inside"), "kept");
}

/// Caps the size of files this process may write, as a full disk would; root is bound too.
class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }

  private:
    rlimit Saved{};
    void (*OldHandler)(int);
};

TEST_F(FileIoTest, FailedWriteLeavesTheOldFileByteForByte) {
    const fs::path target = Dir / "p.json";
    const std::string old = "{\"old\": true}\n";
    Put(target, old);
    std::string error;
    {
        TFileSizeLimit limit(4096);
        error = WriteFileAtomically(target, std::string(100000, 'n'));
    }
    EXPECT_TRUE(error.starts_with(target.string() + ": cannot write (")) << error;
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Listing(), std::vector<std::string>{"p.json"});
}

TEST_F(FileIoTest, ReadReportsEachFaultAndHoldsTheLimit) {
    Put(Dir / "small", "12345");
    fs::create_directory(Dir / "folder");
    EXPECT_EQ(ReadFileLimited(Dir / "small", 5).Data, "12345");

    const struct {
        fs::path Path;
        std::string Reason;
    } cases[] = {
        {Dir / "small", "larger than the limit of 4 bytes"},
        {Dir / "absent", "no such file"},
        {Dir / "missing" / "p.json", "folder " + (Dir / "missing").string() + " does not exist"},
        {Dir / "folder", "is a folder, not a file"},
        {Dir / "small" / "p.json", "a part of the path is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const TFileRead read = ReadFileLimited(c.Path, 4);
        EXPECT_EQ(read.Error, c.Path.string() + ": " + c.Reason);
        EXPECT_EQ(read.Data, "");
    }
}
} // namespace
