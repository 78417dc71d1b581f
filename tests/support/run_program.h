// Runs a built program as a child process, without a shell in between, and captures what it
// prints.
#pragma once

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fraymind_test {

/// What one run of a program did.
struct ProgramRun {
    int Status = -1; ///< exit status; -1 when it did not exit normally
    int Signal = 0;  ///< the signal that ended it, 0 when it exited
    std::string Out; ///< standard output
    std::string Err; ///< standard error
};

/// Runs program with args in workingDir (the test's own folder when empty). Standard output
/// and standard error go to files in a folder of their own, so that they never show up in a
/// folder under test; standard input is /dev/null.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& workingDir = {}) {
    TempDir io;
    const std::string outPath = (io.Path / "stdout").string();
    const std::string errPath = (io.Path / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    ProgramRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "cannot start " << program;
    if (spawned != 0) return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.Out = FileText(outPath);
    run.Err = FileText(errPath);
    return run;
}

#ifdef FRAYMIND_SIM_PATH
/// Runs the built fraymind-sim.
inline ProgramRun RunSim(const std::vector<std::string>& args,
                         const std::filesystem::path& workingDir = {}) {
    return RunProgram(FRAYMIND_SIM_PATH, args, workingDir);
}
#endif

/// The lines of a text, without their newlines.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace fraymind_test
