// Runs the real dock program with an automation script on standard input
// and keeps what it printed: its lines, its standard error, its exit code.
// Its settings and cache go to a folder of the test's own, it reaches only
// 127.0.0.1, and a dock that hangs (a dialog nobody answers) is ended by
// the time-out instead of holding up the whole suite.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/loopback_only.h"

namespace testsupport {

namespace fs = std::filesystem;

struct DockRun {
    int exitCode = -1;  // 128 + the signal for a dock that was killed; 124 when the time ran out
    std::vector<std::string> lines;
    std::string errors;  // standard error

    bool Has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    // The first line that begins with prefix, or "".
    std::string Starting(const std::string& prefix) const {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return l;
        return "";
    }
    // Every line that begins with prefix, in order.
    std::vector<std::string> StartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) found.push_back(l);
        return found;
    }
    int Errors() const { return static_cast<int>(StartingWith("error: ").size()); }
    // The first expected line that is missing, or out of order; "" when
    // all appear in the given order.
    std::string MissingInOrder(const std::vector<std::string>& expected) const {
        std::size_t at = 0;
        for (const std::string& e : expected) {
            while (at < lines.size() && lines[at] != e) ++at;
            if (at == lines.size()) return e;
            ++at;
        }
        return "";
    }
    std::string Text() const {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};

struct DockLaunch {
    std::string program;  // the dock's executable
    fs::path folder;      // the script, standard error, and the dock's config and cache homes
    std::string args;     // as the shell reads them (quote paths)
    std::string script;   // given on standard input
    // Assignments, or an env(1) command line, put before the program.
    std::string env;
    int timeoutSeconds = 300;
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline DockRun RunDock(const DockLaunch& launch) {
    const fs::path scriptFile = launch.folder / "script.txt", errors = launch.folder / "stderr.txt";
    std::ofstream(scriptFile) << launch.script;
    // No core file for a program that aborts on purpose; a dock that ignores
    // the time-out's SIGTERM is killed ten seconds later.
    const std::string command = "ulimit -c 0; XDG_CONFIG_HOME='" + (launch.folder / "config").string() +
                                "' XDG_CACHE_HOME='" + (launch.folder / "cache").string() + "' " + launch.env +
                                " timeout -k 10 " + std::to_string(launch.timeoutSeconds) + " '" + launch.program +
                                "' " + launch.args + " --script - < '" + scriptFile.string() + "' 2>'" +
                                errors.string() + "'";
    DockRun run;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return run;
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    const int status = pclose(out);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    run.errors = ReadFile(errors);
    return run;
}

// A test that runs the dock: a fresh folder of its own for each test,
// removed afterwards.
class DockProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConfineToLoopback();  // inherited by the dock program
        dir_ = fs::temp_directory_path() / ("zandelle-e2e-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

#ifdef ZANDELLE_DOCK
    // Runs the dock offscreen with the script on standard input.
    DockRun RunDock(const std::string& args, const std::string& script, int timeoutSeconds = 300) {
        return RunDockWith("", "--offscreen " + args, script, timeoutSeconds);
    }
    DockRun RunDockWith(const std::string& env, const std::string& args, const std::string& script,
                        int timeoutSeconds = 300) {
        return testsupport::RunDock({ZANDELLE_DOCK, dir_, args, script, env, timeoutSeconds});
    }
#endif

    fs::path dir_;
};

}  // namespace testsupport
