// The dock on a real X display, driven by nothing but real input: an Xvfb of
// the test's own without a window manager, the demo comic served on
// 127.0.0.1, and the mouse and the keyboard through the X server (xdotool).
// The offscreen tests drive the same paths through the dock's script; this
// one sees what only a window system shows: where the windows really land,
// what is really painted, which window a press really reaches, a popup
// menu's keyboard grab, window moves that lag behind the pointer.
#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef ZANDELLE_HAVE_XLIB
#include "tests/desktop/lagging_pointer.h"
#endif
#include "tests/support/loopback_only.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
// "Today" for the demo generator, so the strips never follow the calendar.
// An even day: today's strip is a PNG and yesterday's a GIF, so both
// decoders end up on the screen.
constexpr const char* kToday = "2024-06-16";
// Generous, for a loaded two-core machine; a passing run waits a fraction.
constexpr auto kPatience = 60s;

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Tail(const std::string& text, std::size_t lines) {
    std::size_t at = text.size();
    while (at > 0 && lines > 0)
        if (text[--at] == '\n' && at + 1 < text.size()) --lines;
    return at == 0 ? text : "...\n" + text.substr(at + 1);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

std::string CommandLine(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

// Starts a program with standard input from /dev/null and its output into
// files; passFd, when given, becomes its descriptor 3.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err, int passFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    std::vector<char*> argv = Argv(args);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

struct ToolRun {
    int status = -1;  // the exit status, 128 + the signal, or -1 when it did not start
    std::string output;  // standard output and error together
};

ToolRun RunTool(const std::vector<std::string>& args) {
    ToolRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv = Argv(args);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc == 0) {
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(fds[0]);
    return run;
}

bool WaitUntil(const std::function<bool()>& done, Clock::duration patience = kPatience) {
    const auto end = Clock::now() + patience;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// The exit status (128 + the signal for a killed one), or -1 when the
// child still runs after the patience.
int WaitForExit(pid_t pid, Clock::duration patience) {
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, patience);
    if (!ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Stop(pid_t* pid, int signal) {
    if (*pid <= 0) return;
    kill(*pid, signal);
    if (WaitForExit(*pid, 10s) == -1) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
    }
    *pid = -1;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << r.w << "x" << r.h << " at (" << r.x << ", " << r.y << ")";
}

// The root window as xwd writes it: a header of 25 big-endian 32-bit fields
// (XWDFileHeader), the window's name up to header_size, ncolors colour
// entries of 12 bytes, then the rows of pixels, bytes_per_line apart, each
// pixel in the image's own byte order and split by the three masks.
QImage ParseXwd(const std::string& bytes, std::string* why) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    auto field = [&](int i) {
        const unsigned char* p = data + 4 * i;
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    if (bytes.size() < 100) {
        *why = "shorter than the header (" + std::to_string(bytes.size()) + " bytes)";
        return {};
    }
    const std::uint32_t headerSize = field(0), version = field(1), format = field(2), width = field(4),
                        height = field(5), byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                        masks[3] = {field(14), field(15), field(16)}, colours = field(19);
    if (version != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0) {
        *why = "not a 24- or 32-bit ZPixmap of version 7 (version " + std::to_string(version) + ", format " +
               std::to_string(format) + ", " + std::to_string(bitsPerPixel) + " bits a pixel)";
        return {};
    }
    const std::uint32_t pixelBytes = bitsPerPixel / 8;
    const std::uint64_t start = std::uint64_t{headerSize} + 12ull * colours;
    if (bytesPerLine < width * pixelBytes || start + std::uint64_t{bytesPerLine} * height > bytes.size()) {
        *why = "the pixels do not fit the file";
        return {};
    }
    int shift[3], top[3];
    for (int c = 0; c < 3; ++c) {
        shift[c] = masks[c] != 0 ? std::countr_zero(masks[c]) : 0;
        top[c] = masks[c] != 0 ? static_cast<int>(masks[c] >> shift[c]) : 1;
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = data + start + std::uint64_t{y} * bytesPerLine;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * pixelBytes;
            std::uint32_t pixel = 0;
            for (std::uint32_t k = 0; k < pixelBytes; ++k)
                pixel = byteOrder == 0 ? pixel | std::uint32_t{p[k]} << (8 * k) : pixel << 8 | p[k];
            int rgb[3];
            for (int c = 0; c < 3; ++c) rgb[c] = static_cast<int>(((pixel & masks[c]) >> shift[c]) * 255 / top[c]);
            out[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct Match {
    int sampled = 0, matched = 0;
    bool Good() const { return sampled >= 1000 && matched >= sampled * 95 / 100; }
};

std::ostream& operator<<(std::ostream& os, const Match& m) {
    return os << m.matched << " of " << m.sampled << " sampled pixels of the strip are on the screen";
}

// How much of the strip picture the screen shows where the framed window
// puts it: in the window's middle, pixel for pixel as large as the file (the
// default skin's bands are as wide on each side). A sample every 5 pixels;
// points off the screen are left out.
Match PictureOnScreen(const QImage& screen, const Rect& window, const QImage& picture) {
    Match m;
    const int left = window.x + (window.w - picture.width()) / 2, top = window.y + (window.h - picture.height()) / 2;
    for (int y = 2; y < picture.height() - 2; y += 5)
        for (int x = 2; x < picture.width() - 2; x += 5) {
            const int sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= screen.width() || sy >= screen.height()) continue;
            ++m.sampled;
            if (Near(picture.pixel(x, y), screen.pixel(sx, sy), 16)) ++m.matched;
        }
    return m;
}

struct FeedItem {
    std::string link;
    fs::path picture;
};

// The items of the demo feed, in order: each one's page and its strip's
// file in the site (the name in the description's image address).
std::vector<FeedItem> ReadFeed(const std::string& feed, const fs::path& site) {
    std::vector<FeedItem> items;
    static const std::regex kItem("<item>([\\s\\S]*?)</item>"), kLink("<link>([^<]*)</link>"),
        kPicture("/strips/([-\\w.]+\\.(png|gif))");
    for (auto it = std::sregex_iterator(feed.begin(), feed.end(), kItem); it != std::sregex_iterator(); ++it) {
        const std::string item = (*it)[1];
        std::smatch link, picture;
        if (!std::regex_search(item, link, kLink) || !std::regex_search(item, picture, kPicture)) continue;
        items.push_back({link[1], site / "strips" / picture[1].str()});
    }
    return items;
}

// A key's value in an INI text (either line ending), or nullopt.
std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key) {
    std::istringstream lines(text);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') current = line.substr(1, line.size() - 2);
        else if (current == section && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

class RealDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // scripts/test runs the whole suite on the offscreen platform: a run
        // that asked for no display gets none from here either.
        if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform != nullptr &&
                                                                    std::string(platform) == "offscreen")
            GTEST_SKIP() << "QT_QPA_PLATFORM=offscreen asks for no display; run this test with "
                            "QT_QPA_PLATFORM= ctest -L desktop";
        xvfb_ = FindProgram("Xvfb");
        xdotool_ = FindProgram("xdotool");
        xwd_ = FindProgram("xwd");
        xprop_ = FindProgram("xprop");
        openbox_ = FindProgram("openbox");
        python_ = FindProgram("python3");
        std::string missing;
        for (auto [name, path] : {std::pair{"Xvfb (package xvfb)", &xvfb_}, {"xdotool (package xdotool)", &xdotool_},
                                  {"xwd (package x11-apps)", &xwd_}, {"xprop (package x11-utils)", &xprop_},
                                  {"openbox (package openbox)", &openbox_}, {"python3", &python_}})
            if (path->empty()) missing += std::string(missing.empty() ? "" : ", ") + name;
        if (!missing.empty()) GTEST_SKIP() << "a real display test needs " << missing;

        ConfineToLoopback();  // inherited by the dock program
        dir_ = fs::temp_directory_path() / ("zandelle-desktop-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(StartXvfb());
        ASSERT_NO_FATAL_FAILURE(StartWindowManager());
        ASSERT_NO_FATAL_FAILURE(ServeTheDemoSite());
        WriteIni();
    }

    void TearDown() override {
        if (HasFailure() && !dir_.empty()) KeepEvidence();
        Stop(&dock_, SIGKILL);
        Stop(&server_, SIGTERM);
        Stop(&windowManager_, SIGTERM);
        Stop(&xvfbPid_, SIGTERM);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void StartXvfb() {
        // -displayfd: the server takes the first free display number and
        // writes it there, so parallel runs never meet.
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        if (fds[1] == 3) {
            // Descriptor 3 is where the server is told to write; a copy
            // elsewhere survives the move onto it.
            const int copy = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
            close(fds[1]);
            fds[1] = copy;
        }
        xvfbPid_ = Spawn({xvfb_, "-displayfd", "3", "-screen", "0",
                          std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten",
                          "tcp", "-noreset"},
                         dir_ / "xvfb.out", dir_ / "xvfb.err", fds[1]);
        close(fds[1]);
        std::string number;
        const auto end = Clock::now() + kPatience;
        while (xvfbPid_ > 0 && (number.empty() || number.back() != '\n') && Clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            number += c;
        }
        close(fds[0]);
        ASSERT_GT(xvfbPid_, 0) << "cannot start " << xvfb_;
        ASSERT_TRUE(!number.empty() && number.back() == '\n')
            << "Xvfb never said which display it took\n" << ReadFile(dir_ / "xvfb.err");
        number.pop_back();
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        // The real X platform for the dock, whatever the caller's desktop is.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
    }

    // A real window manager, as a desktop has one: it reparents, frames,
    // places and focuses windows, and that is what the dock has to live
    // with. Ready once it has claimed the screen (_NET_SUPPORTING_WM_CHECK
    // on the root window).
    void StartWindowManager() {
        windowManager_ = Spawn({openbox_}, dir_ / "openbox.out", dir_ / "openbox.err");
        ASSERT_GT(windowManager_, 0) << "cannot start " << openbox_;
        ASSERT_TRUE(WaitUntil([&] {
            return Contains(RunTool({xprop_, "-root", "_NET_SUPPORTING_WM_CHECK"}).output, "window id");
        })) << "openbox never took the screen\n"
            << ReadFile(dir_ / "openbox.err");
    }

    void ServeTheDemoSite() {
        const fs::path site = dir_ / "site";
        fs::create_directories(site);
        // Port 0: the server binds a free port and says which one, so no
        // other program can take it between asking and binding. The site is
        // drawn afterwards: the feed's addresses carry the port.
        server_ = Spawn({python_, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site.string()},
                        dir_ / "server.out", dir_ / "server.err");
        ASSERT_GT(server_, 0);
        std::string port;
        ASSERT_TRUE(WaitUntil([&] {
            std::smatch m;
            const std::string said = ReadFile(dir_ / "server.out");
            if (std::regex_search(said, m, std::regex("port ([0-9]+)"))) port = m[1];
            return !port.empty();
        })) << "python3's http.server never said its port\n"
            << ReadFile(dir_ / "server.err");
        base_ = "http://127.0.0.1:" + port;
        const std::vector<std::string> generate = {ZANDELLE_GENERATE_DEMO, site.string(), base_, kToday};
        const ToolRun drawn = RunTool(generate);
        ASSERT_EQ(drawn.status, 0) << CommandLine(generate) << "\n" << drawn.output;
        items_ = ReadFeed(ReadFile(site / "feed.xml"), site);
        ASSERT_GE(items_.size(), 2u) << "the demo feed has fewer than two strips\n" << ReadFile(site / "feed.xml");
    }

    // As scripts/demo writes it: the feed profile current, the dated one
    // second; and the dock at the screen's corner, so its icon's place is
    // known (unless the dock is to find its own place, as the first time).
    void WriteIni(const std::string& feed = "", bool placeDock = true) {
        ini_ = dir_ / "dock.ini";
        std::ofstream(ini_) << "[Docklet1]\n"
                               "Title=Cat & Bird\n"
                               "LabelData=16\n"
                               "DockletData=4\n"
                               "StripData=12\n"
                               "DFontName=DejaVu Sans\n"
                               "DFontSize=16\n"
                               "SFontName=DejaVu Sans\n"
                               "SFontSize=11\n"
                               "Profiles=2\n"
                               "CurrentProfile=0\n"
                               "A0-ProfileType=1\n"
                               "A0-ProfileTitle=Cat & Bird (feed)\n"
                               "A0-RssFeed="
                            << (feed.empty() ? base_ + "/feed.xml" : feed)
                            << "\n"
                               "A0-RegExImageURL=http://127\\.0\\.0\\.1:[0-9]+/strips/[-\\w.]+\\.(gif|png)\n"
                               "A0-RegExImageFileName=[\\w_.-]*?(?=\\?)|[\\w_.-]*$\n"
                               "A1-ProfileType=2\n"
                               "A1-ProfileTitle=Cat & Bird (dated)\n"
                               "A1-URLPattern="
                            << base_
                            << "/dated/$[yyyy]/catbird$[yy]$[mm]$[dd].gif\n"
                               "A1-LinkPattern="
                            << base_
                            << "/strips/$[yyyy]-$[mm]-$[dd].html\n"
                               "A1-FileNamePattern=catbird$[yy]$[mm]$[dd].gif\n"
                               "A1-Days=10\n"
                            << (placeDock ? "[Dock]\nX=0\nY=0\n" : "");
    }

    // The dock with its plain command line (no script: what happens is what
    // the input does) and --trace, whose label lines tell when a retrieval
    // has ended.
    void StartDock(bool waitForTheUpdate = true) {
        dock_ = Spawn({ZANDELLE_DOCK, "--ini", ini_.string(), "--no-launch", "--trace"}, dir_ / "dock.out",
                      dir_ / "dock.err");
        ASSERT_GT(dock_, 0) << "cannot start " << ZANDELLE_DOCK;
        ASSERT_TRUE(WaitUntil([&] {
            dockWindow_ = DockWindowId();
            return !dockWindow_.empty();
        })) << "the dock window never showed\n"
            << Logs();
        ASSERT_TRUE(GeometryOf(dockWindow_)) << Logs();
        if (waitForTheUpdate)
            ASSERT_TRUE(WaitUntil([&] { return RetrievalEndedAfter(0); })) << "the first update never ended\n"
                                                                           << Logs();
    }

    bool DockRuns() const { return dock_ > 0 && waitpid(dock_, nullptr, WNOHANG) == 0; }

    // A shown window of the dock program with that title, or "".
    std::string WindowNamed(const std::string& title) const {
        for (const std::string& id : VisibleWindows())
            if (Xdo({"getwindowname", id}).output == title + "\n") return id;
        return "";
    }

    // Keys as a person types them into a window: it is made the active one
    // first (the window manager's focus), then the keys go to it.
    void KeysInto(const std::string& window, const std::vector<std::string>& keys) {
        std::vector<std::string> args{"windowactivate", "--sync", window, "key", "--delay", "40"};
        args.insert(args.end(), keys.begin(), keys.end());
        const ToolRun typed = Xdo(args);
        EXPECT_EQ(typed.status, 0) << typed.output;
    }

    // The states the window manager keeps for a window (_NET_WM_STATE).
    std::string WindowStates(const std::string& window) const {
        return RunTool({xprop_, "-id", window, "_NET_WM_STATE"}).output;
    }

    int QuitDock(int signal) {
        kill(dock_, signal);
        const int code = WaitForExit(dock_, kPatience);
        if (code != -1) dock_ = -1;
        return code;
    }

    // The one icon fills the dock but for its margins: the dock's middle is
    // on it.
    QPoint IconCentre() const {
        const std::optional<Rect> dock = GeometryOf(dockWindow_);
        return dock ? QPoint(dock->x + dock->w / 2, dock->y + dock->h / 2) : QPoint();
    }

    std::string DockOutput() const { return ReadFile(dir_ / "dock.out"); }

    // A label that is not "Retrieving ..." after one that is, among the
    // labels the docklet set after byte `from` of the dock's output: the
    // update, or the strip's download and fade-in, has ended.
    bool RetrievalEndedAfter(std::size_t from) const {
        std::string out = DockOutput();
        out.erase(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);  // whole lines only
        if (out.size() < from) return false;
        std::istringstream lines(out.substr(from));
        bool retrieving = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("DockletSetLabel \"", 0) != 0) continue;
            if (line.rfind("DockletSetLabel \"Retrieving", 0) == 0) retrieving = true;
            else if (retrieving) return true;
        }
        return false;
    }

    std::string Logs() const {
        std::string windows;
        for (const std::string& id : VisibleWindows()) {
            const std::optional<Rect> r = GeometryOf(id);
            std::ostringstream line;
            if (r) line << *r;
            windows += "  window " + id + " " + line.str() + "\n";
        }
        return "--- the dock's output (last lines):\n" + Tail(DockOutput(), 30) + "--- its errors:\n" +
               Tail(ReadFile(dir_ / "dock.err"), 20) + "--- the dock's windows on the screen:\n" + windows;
    }

    ToolRun Xdo(const std::vector<std::string>& args) const {
        std::vector<std::string> command{xdotool_};
        command.insert(command.end(), args.begin(), args.end());
        return RunTool(command);
    }

    // Every mapped window of the dock program (Qt gives them all the
    // program's name as their class): the dock, a strip window, a menu.
    std::vector<std::string> VisibleWindows() const {
        const ToolRun found = Xdo({"search", "--onlyvisible", "--classname", "^zandelle-dock$"});
        std::vector<std::string> ids;
        std::istringstream lines(found.output);
        for (std::string id; std::getline(lines, id);)
            if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) ids.push_back(id);
        return ids;
    }

    std::string DockWindowId() const {
        const ToolRun found = Xdo({"search", "--onlyvisible", "--name", "^Zandelle Dock$"});
        std::istringstream lines(found.output);
        std::string id;
        std::getline(lines, id);
        return found.status == 0 ? id : "";
    }

    std::optional<Rect> GeometryOf(const std::string& id) const {
        const ToolRun shell = Xdo({"getwindowgeometry", "--shell", id});
        Rect r;
        int found = 0;
        std::istringstream lines(shell.output);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            int* field = key == "X"        ? &r.x
                         : key == "Y"      ? &r.y
                         : key == "WIDTH"  ? &r.w
                         : key == "HEIGHT" ? &r.h
                                           : nullptr;
            if (field == nullptr) continue;
            *field = std::atoi(line.c_str() + eq + 1);
            ++found;
        }
        if (shell.status != 0 || found != 4) return std::nullopt;
        return r;
    }

    // A window of the dock program that is mapped and not one of `known`,
    // or "" when none came.
    std::string WaitForNewWindow(const std::set<std::string>& known, Clock::duration patience = kPatience) {
        std::string fresh;
        WaitUntil(
            [&] {
                for (const std::string& id : VisibleWindows())
                    if (!known.count(id)) fresh = id;
                return !fresh.empty();
            },
            patience);
        return fresh;
    }

    bool WaitUntilGone(const std::string& id) const {
        return WaitUntil([&] {
            const std::vector<std::string> shown = VisibleWindows();
            return std::find(shown.begin(), shown.end(), id) == shown.end();
        });
    }

    // Qt takes two presses within its double-click interval (400 ms unless
    // the desktop says otherwise) for a double click, which the dock hands
    // the docklet as one; a person's separate clicks come further apart.
    void PaceClicks() {
        const auto due = lastPress_ + 1s;
        if (Clock::now() < due) std::this_thread::sleep_until(due);
        lastPress_ = Clock::now();
    }

    // The server carries out one connection's requests in order, so the
    // click lands where the move went. (xdotool's --sync would wait for a
    // move that never comes when the pointer is there already.)
    void Click(QPoint at, int button) {
        PaceClicks();
        const ToolRun run = Xdo({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click",
                                 std::to_string(button)});
        EXPECT_EQ(run.status, 0) << "xdotool: " << run.output;
    }

    QImage Screenshot() {
        const fs::path file = dir_ / "screen.xwd";
        const ToolRun run = RunTool({xwd_, "-root", "-silent", "-out", file.string()});
        if (run.status != 0) {
            ADD_FAILURE() << "xwd: " << run.output;
            return {};
        }
        std::string why;
        QImage shot = ParseXwd(ReadFile(file), &why);
        if (shot.isNull()) ADD_FAILURE() << "the screenshot from xwd: " << why;
        if (!shot.isNull()) lastShot_ = shot;
        return shot;
    }

    // Screenshots until the strip shows in the window (its last frame may
    // still be on its way to the screen), or the patience runs out.
    Match WaitForPicture(const Rect& window, const QImage& picture) {
        Match m;
        WaitUntil(
            [&] {
                const QImage shot = Screenshot();
                if (shot.isNull()) return true;
                m = PictureOnScreen(shot, window, picture);
                return m.Good();
            },
            20s);
        return m;
    }

    QImage Picture(const FeedItem& item) {
        QImage picture(QString::fromStdString(item.picture.string()));
        EXPECT_FALSE(picture.isNull()) << "cannot read " << item.picture;
        return picture.convertToFormat(QImage::Format_RGB32);
    }

    // Opens the first strip with a click on the icon and waits until it has
    // faded in; returns its window, or "".
    std::string OpenTheStrip() {
        const std::size_t mark = DockOutput().size();
        Click(IconCentre(), 1);
        const std::string strip = WaitForNewWindow({dockWindow_});
        if (strip.empty()) return strip;
        EXPECT_TRUE(WaitUntil([&] { return RetrievalEndedAfter(mark); })) << "the strip never faded in\n" << Logs();
        return strip;
    }

    // What a failure leaves for a person to look at: the screen as last
    // checked and as it is now, the logs and the INI, in the build folder.
    void KeepEvidence() {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path keep = fs::path(ZANDELLE_DESKTOP_ARTIFACTS) / ("failed-" + test);
        std::error_code ec;
        fs::remove_all(keep, ec);
        fs::create_directories(keep, ec);
        for (const char* name : {"dock.out", "dock.err", "dock.ini", "server.err", "xvfb.err", "openbox.err"})
            fs::copy_file(dir_ / name, keep / name, fs::copy_options::overwrite_existing, ec);
        if (!lastShot_.isNull()) lastShot_.save(QString::fromStdString((keep / "screen-last-checked.png").string()));
        if (xvfbPid_ > 0 && RunTool({xwd_, "-root", "-silent", "-out", (dir_ / "end.xwd").string()}).status == 0) {
            std::string why;
            const QImage end = ParseXwd(ReadFile(dir_ / "end.xwd"), &why);
            if (!end.isNull()) end.save(QString::fromStdString((keep / "screen-at-the-end.png").string()));
        }
        std::cerr << "real display test: the screenshots and logs are in " << keep << "\n";
    }

    std::string xvfb_, xdotool_, xwd_, xprop_, openbox_, python_;
    fs::path dir_, ini_;
    pid_t xvfbPid_ = -1, windowManager_ = -1, server_ = -1, dock_ = -1;
    std::string display_, base_, dockWindow_;
    std::vector<FeedItem> items_;
    QImage lastShot_;
    Clock::time_point lastPress_{};
};

}  // namespace

TEST_F(RealDisplay, ClicksADragAndTheMenuDriveTheDockletFromTheMouseAndTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(StartDock());
    const std::optional<Rect> dock = GeometryOf(dockWindow_);
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->x, 0) << "group Dock says X=0";
    EXPECT_EQ(dock->y, 0) << "group Dock says Y=0";
    const QPoint icon = IconCentre();

    // A click on the icon fades in the framed strip, in the middle of the
    // screen.
    const QImage empty = Screenshot();
    ASSERT_FALSE(empty.isNull());
    const std::string strip = OpenTheStrip();
    ASSERT_FALSE(strip.empty()) << "no strip window after a click on the icon\n" << Logs();
    const std::optional<Rect> shown = GeometryOf(strip);
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->x, (kScreenWidth - shown->w) / 2, 1) << *shown;
    EXPECT_NEAR(shown->y, (kScreenHeight - shown->h) / 2, 1) << *shown;
    const QImage first = Picture(items_[0]);
    const Match firstShown = WaitForPicture(*shown, first);
    EXPECT_TRUE(firstShown.Good()) << firstShown << ", in the window " << *shown << "\n" << Logs();
    // The frame: 20 pixels in from the window's corners and from the middle
    // of its sides, past the default skin's soft shadow, the border is
    // painted over what the screen showed before.
    const QImage framed = lastShot_;
    const Rect& w = *shown;
    for (QPoint p : {QPoint(20, 20), QPoint(w.w - 21, 20), QPoint(20, w.h - 21), QPoint(w.w - 21, w.h - 21),
                     QPoint(20, w.h / 2), QPoint(w.w - 21, w.h / 2)}) {
        const QPoint at(w.x + p.x(), w.y + p.y());
        const QRgb before = empty.pixel(at), after = framed.pixel(at);
        EXPECT_FALSE(Near(before, after, 12)) << "the frame at (" << p.x() << ", " << p.y() << ") of " << w
                                              << " shows the empty screen: " << std::hex << after;
    }

    // A drag on the picture moves the window by as much as the pointer.
    const QPoint grip(shown->x + shown->w / 2, shown->y + shown->h / 2), dropped = grip + QPoint(60, 40);
    PaceClicks();
    const ToolRun drag = Xdo({"mousemove", std::to_string(grip.x()), std::to_string(grip.y()), "mousedown",
                              "1", "mousemove", std::to_string(dropped.x()), std::to_string(dropped.y()),
                              "mouseup", "1"});
    EXPECT_EQ(drag.status, 0) << drag.output;
    Rect moved;
    EXPECT_TRUE(WaitUntil(
        [&] {
            moved = GeometryOf(strip).value_or(Rect{});
            return moved.x == shown->x + 60 && moved.y == shown->y + 40;
        },
        10s))
        << "a drag by (60, 40) took the window from " << *shown << " to " << moved;

    // A press and a release without a move opens the strip's page; the
    // drag before it opened none.
    Click(dropped, 1);
    EXPECT_TRUE(WaitUntil([&] { return Contains(DockOutput(), "\nopen: " + items_[0].link + "\n"); }, 20s))
        << "a click on the strip opens " << items_[0].link << "\n" << Logs();
    EXPECT_EQ(Occurrences(DockOutput(), "\nopen: "), 1) << Logs();

    // The right-click menu, answered from the keyboard: the feed's second
    // strip. Picking it shows it in the open strip window.
    const std::size_t picked = DockOutput().size();
    Click(icon, 3);
    const std::string menu = WaitForNewWindow({dockWindow_, strip});
    ASSERT_FALSE(menu.empty()) << "no menu after a right click on the icon\n" << Logs();
    // Settings, Update Now, the two profiles, then the strips: the first
    // Down selects the first entry, and the separators are passed over.
    std::vector<std::string> keys{"key"};
    for (int entry = 1; entry <= 2 + 2 + 2; ++entry) keys.push_back("Down");
    keys.push_back("Return");
    const ToolRun typed = Xdo(keys);
    EXPECT_EQ(typed.status, 0) << typed.output;
    EXPECT_TRUE(WaitUntilGone(menu)) << "the menu stays open after Return\n" << Logs();
    EXPECT_TRUE(WaitUntil([&] { return RetrievalEndedAfter(picked); })) << "the strip picked never showed\n" << Logs();

    // The same window shows the second strip where the first one was left,
    // and the next click on the icon closes it.
    const std::string second = strip;
    const std::vector<std::string> stillShown = VisibleWindows();
    ASSERT_NE(std::find(stillShown.begin(), stillShown.end(), second), stillShown.end())
        << "picking another strip keeps the strip window open\n" << Logs();
    const std::optional<Rect> again = GeometryOf(second);
    ASSERT_TRUE(again);
    // The second strip is wider than the screen: it is scaled down to fit
    // it, its aspect kept, in the default skin's bands of 35, and begins at
    // the screen's left edge, at the height the first one was dragged to.
    const QImage wide = Picture(items_[1]);
    ASSERT_GT(wide.width() + 70, kScreenWidth) << "the demo's second strip is its wide one";
    EXPECT_LE(again->w, kScreenWidth) << "fitted into the screen: " << *again;
    EXPECT_NEAR(static_cast<double>(again->w - 70) / (again->h - 70), static_cast<double>(wide.width()) / wide.height(),
                0.02 * wide.width() / wide.height())
        << "the aspect kept: " << *again;
    EXPECT_EQ(again->x, 0) << "a strip window as wide as the screen begins at its left edge: " << *again;
    EXPECT_EQ(again->y, moved.y) << "the strip window opens where it was dragged to: " << *again;
    const QImage fitted = wide.scaled(again->w - 70, again->h - 70, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const Match secondShown = WaitForPicture(*again, fitted);
    EXPECT_TRUE(secondShown.Good()) << secondShown << ", in the window " << *again << "\n" << Logs();
    Click(icon, 1);
    EXPECT_TRUE(WaitUntilGone(second)) << "a click on the icon closes the strip window\n" << Logs();

    // Ctrl-C ends the dock, which saves its settings first.
    ASSERT_EQ(QuitDock(SIGINT), 0) << Logs();
    const std::string ini = ReadFile(ini_);
    EXPECT_EQ(IniValue(ini, "Docklet1", "Profiles"), "2") << ini;
    EXPECT_EQ(IniValue(ini, "Docklet1", "A0-RssFeed"), base_ + "/feed.xml") << ini;
    EXPECT_EQ(IniValue(ini, "Docklet1", "A1-ProfileType"), "2") << ini;
    EXPECT_EQ(IniValue(ini, "Docklet1", "PosX"), "0") << "where the wide strip opened\n" << ini;
    EXPECT_EQ(IniValue(ini, "Docklet1", "PosY"), std::to_string(moved.y)) << ini;
    EXPECT_EQ(IniValue(ini, "Dock", "X"), "0") << ini;
}

// The strip window takes the keyboard as it opens, so Escape, typed into
// whatever has the focus, closes it; the wheel over the picture shows the
// older strip in the same window (down) and the newer one again (up); the
// right button brings its own menu.
TEST_F(RealDisplay, EscapeClosesTheStripWindowAndTheWheelStepsThroughTheStrips) {
    ASSERT_NO_FATAL_FAILURE(StartDock());
    std::string strip = OpenTheStrip();
    ASSERT_FALSE(strip.empty()) << "no strip window after a click on the icon\n" << Logs();
    EXPECT_TRUE(WaitUntil([&] { return Xdo({"getactivewindow"}).output == strip + "\n"; }, 10s))
        << "the open strip window has not the focus: " << Xdo({"getactivewindow"}).output << Logs();
    EXPECT_EQ(Xdo({"key", "Escape"}).status, 0);
    EXPECT_TRUE(WaitUntilGone(strip)) << "Escape leaves the strip window open\n" << Logs();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(DockRuns()) << Logs();

    strip = OpenTheStrip();
    ASSERT_FALSE(strip.empty()) << "no strip window after a click on the icon\n" << Logs();
    const std::optional<Rect> first = GeometryOf(strip);
    ASSERT_TRUE(first);
    // Button 5 is the wheel turned down, towards the person; 4 up.
    auto wheel = [&](const char* button) {
        const Rect now = GeometryOf(strip).value_or(Rect{});
        const int x = std::clamp(now.x + now.w / 2, 0, kScreenWidth - 1), y = std::clamp(now.y + now.h / 2, 0,
                                                                                              kScreenHeight - 1);
        const std::size_t mark = DockOutput().size();
        EXPECT_EQ(Xdo({"mousemove", std::to_string(x), std::to_string(y), "click", button}).status, 0);
        EXPECT_TRUE(WaitUntil([&] { return RetrievalEndedAfter(mark); })) << "the strip never showed\n" << Logs();
    };
    wheel("5");
    const std::optional<Rect> older = GeometryOf(strip);
    ASSERT_TRUE(older) << "the wheel closed the strip window\n" << Logs();
    EXPECT_NE(older->w, first->w) << "the demo's second strip is its wide one: " << *older;
    wheel("4");
    const std::optional<Rect> newer = GeometryOf(strip);
    ASSERT_TRUE(newer) << Logs();
    const Match shown = WaitForPicture(*newer, Picture(items_[0]));
    EXPECT_TRUE(shown.Good()) << shown << ", in the window " << *newer << "\n" << Logs();
    EXPECT_EQ(Occurrences(DockOutput(), "\nopen: "), 0) << "the wheel opens no page\n" << Logs();

    // Its own menu, from the right button; Up from the top wraps to Close.
    Click(QPoint(newer->x + newer->w / 2, newer->y + newer->h / 2), 3);
    const std::string menu = WaitForNewWindow({dockWindow_, strip});
    ASSERT_FALSE(menu.empty()) << "no menu after a right click on the strip window\n" << Logs();
    EXPECT_EQ(Xdo({"key", "Up", "Return"}).status, 0);
    EXPECT_TRUE(WaitUntilGone(menu)) << Logs();
    EXPECT_TRUE(WaitUntilGone(strip)) << "the menu's Close leaves the strip window open\n" << Logs();
    EXPECT_EQ(QuitDock(SIGTERM), 0) << Logs();
}

// A busy desktop sometimes moves a window later than the program asked: the
// next motion event is then still measured from where the window was. A
// drag has to follow the pointer all the same, not run ahead of it.
TEST_F(RealDisplay, AWindowDraggedWhileTheServerLagsStaysUnderThePointer) {
#ifndef ZANDELLE_HAVE_XLIB
    GTEST_SKIP() << "built without Xlib's headers (package libx11-dev), which hold the X server still";
#endif
    ASSERT_NO_FATAL_FAILURE(StartDock());
    const std::string strip = OpenTheStrip();
    ASSERT_FALSE(strip.empty()) << "no strip window after a click on the icon\n" << Logs();
    const std::optional<Rect> shown = GeometryOf(strip);
    ASSERT_TRUE(shown);
    struct Row {
        const char* what;
        std::string window;
        QPoint grip;
    } rows[] = {
        {"the strip window, held by its picture", strip, QPoint(shown->x + shown->w / 2, shown->y + shown->h / 2)},
        {"the dock window, held by its icon", dockWindow_, IconCentre()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<Rect> from = GeometryOf(row.window);
        ASSERT_TRUE(from);
        PaceClicks();
        const ToolRun press =
            Xdo({"mousemove", std::to_string(row.grip.x()), std::to_string(row.grip.y()), "mousedown", "1"});
        EXPECT_EQ(press.status, 0) << press.output;
        std::string error;
        // 300 ms for the dock to take the first half of the move on its
        // own; were it slower, it would see both halves as one and pass.
#ifdef ZANDELLE_HAVE_XLIB
        EXPECT_TRUE(desktoptest::MoveWhileTheServerIsHeld(display_, 60, 40, 300, &error)) << error;
#endif
        const ToolRun release = Xdo({"mouseup", "1"});
        EXPECT_EQ(release.status, 0) << release.output;
        Rect to;
        EXPECT_TRUE(WaitUntil(
            [&] {
                to = GeometryOf(row.window).value_or(Rect{});
                return to.x == from->x + 60 && to.y == from->y + 40;
            },
            10s))
            << "a drag by (60, 40) took the window from " << *from << " to " << to;
    }
    const std::vector<std::string> shownNow = VisibleWindows();
    EXPECT_NE(std::find(shownNow.begin(), shownNow.end(), strip), shownNow.end())
        << "a drag of the dock by its icon is no click on it\n" << Logs();
}

// Offline, the update at the start, which nobody asked for, shows no box;
// "Update Now" does, a person reads it and presses Return. The dock
// carries on: closing a message box never quits it.
TEST_F(RealDisplay, OfflineTheErrorBoxIsDismissedWithReturnAndTheDockCarriesOn) {
    WriteIni("http://127.0.0.1:9/feed.xml");  // the discard port: nobody answers
    ASSERT_NO_FATAL_FAILURE(StartDock(false));
    const QPoint icon = IconCentre();
    ASSERT_TRUE(WaitUntil([&] { return RetrievalEndedAfter(0); })) << "the start's update never ended\n" << Logs();
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(WindowNamed("Zandelle Docklet").empty()) << "a box for the start's update\n" << Logs();

    // The failure is in the icon's tooltip instead, which shows when the
    // pointer rests on the icon of a dock that is not the active window.
    EXPECT_NE(DockOutput().find(": update failed at "), std::string::npos) << Logs();
    EXPECT_NE(DockOutput().find(" (connection refused)\""), std::string::npos) << Logs();
    Xdo({"mousemove", std::to_string(icon.x() - 30), std::to_string(icon.y() - 200)});
    std::this_thread::sleep_for(200ms);
    Xdo({"mousemove", std::to_string(icon.x()), std::to_string(icon.y())});
    std::this_thread::sleep_for(100ms);
    Xdo({"mousemove", std::to_string(icon.x() + 3), std::to_string(icon.y() + 2)});
    const std::string tip = WaitForNewWindow({dockWindow_});
    EXPECT_FALSE(tip.empty()) << "no tooltip on the icon\n" << Logs();
    Xdo({"mousemove", std::to_string(icon.x()), std::to_string(icon.y() - 300)});
    if (!tip.empty()) EXPECT_TRUE(WaitUntilGone(tip)) << "the tooltip stays after the pointer left\n" << Logs();

    // Settings, then Update Now.
    const std::size_t mark = DockOutput().size();
    Click(icon, 3);
    const std::string menu = WaitForNewWindow({dockWindow_});
    ASSERT_FALSE(menu.empty()) << "no menu after a right click on the icon\n" << Logs();
    EXPECT_EQ(Xdo({"key", "Down", "Down", "Return"}).status, 0);
    std::string box;
    ASSERT_TRUE(WaitUntil([&] { return !(box = WindowNamed("Zandelle Docklet")).empty(); }))
        << "no error box after Update Now\n" << Logs();
    KeysInto(box, {"Return"});
    EXPECT_TRUE(WaitUntilGone(box)) << "Return leaves the box open\n" << Logs();
    EXPECT_TRUE(WaitUntil([&] { return RetrievalEndedAfter(mark); })) << "the update never ended\n" << Logs();
    // A moment for a quit that would follow the box.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(DockRuns()) << "the dock ended with the message box\n" << Logs();
    ASSERT_EQ(DockWindowId(), dockWindow_) << "the dock window is gone\n" << Logs();
    EXPECT_EQ(QuitDock(SIGTERM), 0) << Logs();
}

// A quick hand drags the strip up past the screen's top edge and back: the
// pointer runs ahead of the window, above it, and the window follows it
// there and back, with no leap of 65,536 pixels for a negative position.
TEST_F(RealDisplay, AFastDragUpPastTheTopEdgeAndBackFollowsThePointer) {
    ASSERT_NO_FATAL_FAILURE(StartDock());
    const std::string strip = OpenTheStrip();
    ASSERT_FALSE(strip.empty()) << "no strip window after a click on the icon\n" << Logs();
    const std::optional<Rect> shown = GeometryOf(strip);
    ASSERT_TRUE(shown);
    const QPoint grip(shown->x + shown->w / 2, shown->y + shown->h / 2);
    struct Leg {
        const char* what;
        QPoint to;
    } legs[] = {
        {"up to the top row of the screen, in one jump", QPoint(grip.x() - 40, 1)},
        {"back down and to the right", QPoint(grip.x() + 30, grip.y())},
    };
    PaceClicks();
    ASSERT_EQ(Xdo({"mousemove", std::to_string(grip.x()), std::to_string(grip.y()), "mousedown", "1"}).status, 0);
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.what);
        ASSERT_EQ(Xdo({"mousemove", std::to_string(leg.to.x()), std::to_string(leg.to.y())}).status, 0);
        const Rect want{shown->x + leg.to.x() - grip.x(), shown->y + leg.to.y() - grip.y(), shown->w, shown->h};
        Rect now;
        EXPECT_TRUE(WaitUntil(
            [&] {
                now = GeometryOf(strip).value_or(Rect{});
                return now.x == want.x && now.y == want.y;
            },
            10s))
            << "the pointer went from (" << grip.x() << ", " << grip.y() << ") to (" << leg.to.x() << ", "
            << leg.to.y() << "): the window should be at " << want << ", it is at " << now;
    }
    ASSERT_EQ(Xdo({"mouseup", "1"}).status, 0);
    std::this_thread::sleep_for(300ms);
    const std::optional<Rect> left = GeometryOf(strip);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->x, shown->x + 30) << "the release ends the drag where the pointer is";
    EXPECT_EQ(left->y, shown->y);
    EXPECT_FALSE(Contains(DockOutput(), "\nopen: ")) << "a drag opens no page\n" << Logs();
    // Moving the pointer after the release moves nothing.
    ASSERT_EQ(Xdo({"mousemove", "5", "5"}).status, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(GeometryOf(strip).value_or(Rect{}).y, shown->y) << "the drag ended with the release";
}

// The first start puts the dock in the middle of the bottom edge; a quit
// and a restart find it there again, and a drag moves it for good. The dock
// is no task: the window manager keeps it off task bars and pagers.
TEST_F(RealDisplay, TheDockKeepsItsPlaceAcrossARestartAndStaysOffTheTaskBar) {
    WriteIni("", false);
    ASSERT_NO_FATAL_FAILURE(StartDock());
    const std::optional<Rect> first = GeometryOf(dockWindow_);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->x + first->w / 2, kScreenWidth / 2, 1) << *first;
    EXPECT_GT(first->y, kScreenHeight / 2) << "at the bottom edge: " << *first;
    const std::string states = WindowStates(dockWindow_);
    EXPECT_TRUE(Contains(states, "_NET_WM_STATE_SKIP_TASKBAR")) << states;
    EXPECT_TRUE(Contains(states, "_NET_WM_STATE_SKIP_PAGER")) << states;

    ASSERT_EQ(QuitDock(SIGINT), 0) << Logs();
    std::string ini = ReadFile(ini_);
    EXPECT_EQ(IniValue(ini, "Dock", "X"), std::nullopt) << "never moved: no place of the user's\n" << ini;
    ASSERT_NO_FATAL_FAILURE(StartDock());
    const std::optional<Rect> again = GeometryOf(dockWindow_);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, first->x) << *again;
    EXPECT_EQ(again->y, first->y) << *again;

    // A drag by its icon, then a quit and a start once more.
    const QPoint from = IconCentre(), to = from + QPoint(-200, -100);
    PaceClicks();
    ASSERT_EQ(Xdo({"mousemove", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1", "mousemove",
                   std::to_string(from.x() - 100), std::to_string(from.y() - 50), "mousemove",
                   std::to_string(to.x()), std::to_string(to.y()), "mouseup", "1"})
                  .status,
              0);
    Rect dragged;
    EXPECT_TRUE(WaitUntil([&] {
        dragged = GeometryOf(dockWindow_).value_or(Rect{});
        return dragged.x == first->x - 200 && dragged.y == first->y - 100;
    })) << "a drag by (-200, -100) took the dock from " << *first << " to " << dragged;
    ASSERT_EQ(QuitDock(SIGINT), 0) << Logs();
    ini = ReadFile(ini_);
    EXPECT_EQ(IniValue(ini, "Dock", "X"), std::to_string(first->x - 200)) << ini;
    EXPECT_EQ(IniValue(ini, "Dock", "Y"), std::to_string(first->y - 100)) << ini;
    ASSERT_NO_FATAL_FAILURE(StartDock());
    const std::optional<Rect> third = GeometryOf(dockWindow_);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->x, first->x - 200) << *third;
    EXPECT_EQ(third->y, first->y - 100) << *third;
}

// The settings sheet from the menu, its last page by the keyboard, and
// "Add RSS Feed": the editor opens centred on the sheet it belongs to (on
// the page), as the window manager frames and shows them both.
TEST_F(RealDisplay, TheProfileEditorOpensCentredOnTheSheet) {
    ASSERT_NO_FATAL_FAILURE(StartDock());
    Click(IconCentre(), 3);
    const std::string menu = WaitForNewWindow({dockWindow_});
    ASSERT_FALSE(menu.empty()) << "no menu after a right click on the icon\n" << Logs();
    EXPECT_EQ(Xdo({"key", "Down", "Return"}).status, 0);  // the settings
    std::string sheet;
    ASSERT_TRUE(WaitUntil([&] { return !(sheet = WindowNamed("Configure Zandelle Docklet")).empty(); }))
        << "no settings sheet\n" << Logs();
    // Back from the first tab to the last one, then from its list to the
    // button after it.
    KeysInto(sheet, {"ctrl+shift+Tab", "Tab", "Return"});
    std::string editor;
    ASSERT_TRUE(WaitUntil([&] { return !(editor = WindowNamed("RSS Feed Profile Settings")).empty(); }))
        << "no profile editor\n" << Logs();
    std::this_thread::sleep_for(300ms);  // the window manager's last word on its place
    const std::optional<Rect> outer = GeometryOf(sheet), inner = GeometryOf(editor);
    ASSERT_TRUE(outer && inner);
    EXPECT_GT(outer->x, 0) << "the sheet is centred on the screen: " << *outer;
    // Centred on the page, which has the tabs above it and OK and Cancel
    // below: across to the pixel but for the frames, up and down nearly.
    EXPECT_NEAR(inner->x + inner->w / 2, outer->x + outer->w / 2, 8) << "the editor " << *inner << " on the sheet "
                                                                       << *outer;
    EXPECT_NEAR(inner->y + inner->h / 2, outer->y + outer->h / 2, 40) << "the editor " << *inner << " on the sheet "
                                                                        << *outer;
    KeysInto(editor, {"Escape"});
    EXPECT_TRUE(WaitUntilGone(editor)) << Logs();
    KeysInto(sheet, {"Escape"});
    EXPECT_TRUE(WaitUntilGone(sheet)) << Logs();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(DockRuns()) << "closing the sheet ended the dock\n" << Logs();
    EXPECT_EQ(QuitDock(SIGTERM), 0) << Logs();
}
