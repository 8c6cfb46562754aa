// Runs the real dock program with an automation script on standard input,
// in a folder of the test's own, and keeps what it printed.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/loopback_only.h"

namespace hosttest {

namespace fs = std::filesystem;

struct DockRun {
    int exitCode = -1;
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
    std::string Text() const {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class DockProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ConfineToLoopback();  // inherited by the dock program
        dir_ = fs::temp_directory_path() / ("zandelle-e2e-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the dock offscreen with the script on standard input.
    DockRun RunDock(const std::string& args, const std::string& script) {
        return RunDockWith("", "--offscreen " + args, script);
    }

    // env: assignments (or an env(1) command line) put before the program.
    DockRun RunDockWith(const std::string& env, const std::string& args, const std::string& script) {
        const fs::path scriptFile = dir_ / "script.txt", errors = dir_ / "stderr.txt";
        std::ofstream(scriptFile) << script;
        // No core file for a program that aborts on purpose.
        const std::string command = "ulimit -c 0; XDG_CONFIG_HOME='" + (dir_ / "config").string() + "' " + env +
                                    " '" ZANDELLE_DOCK "' " + args + " --script - < '" + scriptFile.string() +
                                    "' 2>'" + errors.string() + "'";
        DockRun run;
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr) return run;
        std::string text;
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
        int status = pclose(out);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
        run.errors = ReadFile(errors);
        return run;
    }

    fs::path dir_;
};

}  // namespace hosttest
