// zandelle-dock: a small dock that loads the Zandelle docklet, shows one icon
// per docklet instance and offers the docklet the dock's host functions.
#include <QApplication>
#include <QSocketNotifier>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

#include "host/dock.h"
#include "host/dock_ini.h"
#include "host/script.h"
#include "platform/gdiplus.h"
#include "platform/shell.h"
#include "platform/ui_thread.h"

namespace {

const char* kUsage =
    "Usage: zandelle-dock [OPTION]...\n"
    "A small dock that shows the Zandelle docklet: a daily comic strip on your desktop.\n"
    "\n"
    "  --ini FILE       the dock's settings file\n"
    "                   (default: $XDG_CONFIG_HOME/zandelle-dock/dock.ini,\n"
    "                   that is ~/.config/zandelle-dock/dock.ini)\n"
    "  --group NAME     one docklet instance with the settings of group NAME;\n"
    "                   repeat for more instances (default: Docklet1); a group\n"
    "                   the file does not hold yet starts with built-in settings\n"
    "  --new            create the docklets as new ones, with built-in settings\n"
    "  --docklet LIB    the docklet library to load\n"
    "                   (default: docklets/zandelle/libzandelle_docklet.so next to the dock)\n"
    "  --offscreen      run without a display\n"
    "  --trace          print one line for every host function the docklet calls\n"
    "  --no-launch      print 'open: URL' instead of opening links\n"
    "  --script FILE    run the automation commands in FILE ('-' for standard input);\n"
    "                   the commands are listed in README.md, section Automation\n"
    "  --help           show this help and exit\n"
    "  --version        show the versions of the dock and its docklet, and exit\n"
    "                   (after --docklet LIB: of that docklet)\n"
    "\n"
    "Drag the dock with the left button to move it. A click, double click, long\n"
    "press or right click on an icon goes to its docklet; Ctrl + right click opens\n"
    "the dock's own menu: Stay on top, About zandelle-dock, Quit.\n"
    "\n"
    "Settings: each docklet keeps its settings in its group of the INI file, the\n"
    "dock its place and Stay on top in group [Dock]. Quitting (the menu's Quit,\n"
    "closing the dock window, Ctrl-C, SIGTERM) saves them all.\n"
    "\n"
    "Under Wayland the dock runs on XWayland (QT_QPA_PLATFORM=xcb) when DISPLAY is\n"
    "set, to place its windows itself; set QT_QPA_PLATFORM to choose otherwise.\n"
    "\n"
    "Exit status: 0 when all went well; 1 when the docklet could not be loaded or\n"
    "started, or a script command failed; 2 for a bad command line.\n";

std::string DefaultIni() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg != nullptr && xdg[0] == '/') base = xdg;
    else base = std::string(std::getenv("HOME") ? std::getenv("HOME") : ".") + "/.config";
    return base + "/zandelle-dock/dock.ini";
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != 0;
}

// Wayland lets no program say where its windows go, and the dock places its
// own window and the strip window; XWayland lets it. The user's own choice
// of platform stands.
void AskForXWayland() {
    if (Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM") && Set("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    char c = 1;
    [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &c, 1);
}

// Returns -1 to go on, else the exit code.
int ParseArguments(int argc, char** argv, DockOptions* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zandelle-dock: %s needs a value\n", arg.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            const std::string docklet = options->dockletPath.empty() ? DefaultDockletPath() : options->dockletPath;
            std::printf("zandelle-dock %s\ndocklet: %s\n", kDockVersion, DescribeDocklet(docklet).c_str());
            return 0;
        } else if (arg == "--ini") {
            if (!value(&options->iniFile)) return 2;
        } else if (arg == "--group") {
            if (!value(&v)) return 2;
            if (SameGroup(v, kDockGroup)) {
                std::fprintf(stderr, "zandelle-dock: group %s holds the dock's own settings; choose another name\n",
                             v.c_str());
                return 2;
            }
            options->groups.push_back(v);
        } else if (arg == "--new") {
            options->newDocklet = true;
        } else if (arg == "--docklet") {
            if (!value(&options->dockletPath)) return 2;
        } else if (arg == "--offscreen") {
            options->offscreen = true;
        } else if (arg == "--trace") {
            options->trace = true;
        } else if (arg == "--no-launch") {
            options->noLaunch = true;
        } else if (arg == "--script") {
            if (!value(&v)) return 2;
            options->script = v;
        } else {
            std::fprintf(stderr, "zandelle-dock: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (options->iniFile.empty()) options->iniFile = DefaultIni();
    if (options->groups.empty()) options->groups.push_back("Docklet1");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    DockOptions options;
    if (int code = ParseArguments(argc, argv, &options); code >= 0) return code;

    if (options.offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else AskForXWayland();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zandelle-dock"));
    app.setQuitOnLastWindowClosed(false);
    platform::InitializeUiThread();
    // Qt converts and scales a larger picture on its global pool, one task
    // per 64 kB slice: four threads for a 256-pixel icon, each keeping its
    // own memory while the dock idles. One does the dock's few pictures.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The font database (fontconfig's configuration, every family) is read
    // while the docklets load: the first label and caption need it at once.
    std::thread fontDatabase(platform::PrepareFontDatabase);

    // A script answers every modal, also those a docklet raises while it
    // starts (a skin image that cannot be loaded, say).
    std::unique_ptr<ScriptRunner> runner;
    if (options.script) {
        runner = std::make_unique<ScriptRunner>(*options.script);
        runner->InstallResponders();
    }

    Dock& dock = Dock::Get();
    std::string error;
    if (!dock.Start(options, &error)) {
        std::fprintf(stderr, "zandelle-dock: %s\n", error.c_str());
        if (options.script) {
            std::printf("error: %s\n", error.c_str());
            std::fflush(stdout);
        }
        dock.Stop(false);
        platform::ShutdownUiThread();
        fontDatabase.join();
        return 1;
    }

    if (options.noLaunch)
        platform::SetLaunchResponder([](const std::string& url) { Dock::Get().Print("open: " + url); });

    // Ctrl-C and SIGTERM quit as the window does, with the settings saved.
    // Quitting only ends the event loops, a modal's too: the instances are
    // saved and destroyed after them, so no stop ever runs inside a message
    // box that a worker is waiting on.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }
    QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char c;
        [[maybe_unused]] ssize_t n = read(gSignalPipe[0], &c, 1);
        QCoreApplication::exit(0);
    });
    // The dock quits when asked (its menu, its window closed, a signal, the
    // end of a script), never because a message box, a dialog or a strip
    // window was the last window shown and closed.
    if (runner) runner->Start();
    int code = app.exec();
    fontDatabase.join();
    dock.Stop(true);  // a no-op when a script already stopped it
    platform::ShutdownUiThread();
    return code;
}
