// The dock: the docklet library it loaded, one icon per docklet instance,
// and the state the host functions read and write.
#pragma once

#include <QImage>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "abi/dock_abi.h"
#include "platform/wintypes.h"

class DockWindow;
class IconWidget;

// The dock's version, the project's (set by the build).
constexpr const char* kDockVersion = ZANDELLE_VERSION;

struct DockletLibrary {
    void* handle = nullptr;
    PFN_OnCreate OnCreate = nullptr;
    PFN_OnSave OnSave = nullptr;
    PFN_OnDestroy OnDestroy = nullptr;
    PFN_OnGetInformation OnGetInformation = nullptr;
    PFN_OnExportFiles OnExportFiles = nullptr;
    PFN_OnMouse OnLeftButtonClick = nullptr;
    PFN_OnMouse OnDoubleClick = nullptr;
    PFN_OnMouse OnLeftButtonHeld = nullptr;
    PFN_OnMouse OnRightButtonClick = nullptr;
    PFN_OnConfigure OnConfigure = nullptr;
    PFN_OnAbout OnAbout = nullptr;
    PFN_OnProcessMessage OnProcessMessage = nullptr;

    // Loads the library and resolves its entry points; on failure returns
    // false with a reason.
    bool Load(const std::string& path, std::string* error);
};

struct DockletIcon {
    int number = 0;  // 1-based, as the automation script addresses it
    std::string group;
    platform::HWND hwnd = nullptr;
    HDOCKLET instance = nullptr;  // what OnCreate returned
    std::string label;
    std::string imageFile;
    QImage image;    // the icon loaded from imageFile
    QImage overlay;  // the dock's own copy of the overlay
    bool mouseLocked = false;
    IconWidget* widget = nullptr;
};

struct DockOptions {
    std::string iniFile;
    std::vector<std::string> groups;
    bool newDocklet = false;
    std::string dockletPath;
    bool offscreen = false;
    bool trace = false;
    bool noLaunch = false;
    std::optional<std::string> script;
};

class Dock {
public:
    static Dock& Get();

    // Creates the dock window and one instance per group. False when the
    // docklet could not be loaded or an instance not created.
    bool Start(const DockOptions& options, std::string* error);
    // Saves (if asked) every instance and the dock's own group, destroys
    // the instances, then closes the window.
    void Stop(bool save);
    bool Stopped() const { return stopped_; }

    DockletIcon* Find(platform::HWND hwnd);
    DockletIcon* Icon(int number);
    const std::vector<std::unique_ptr<DockletIcon>>& Icons() const { return icons_; }
    const DockletLibrary& Library() const { return lib_; }
    const DockOptions& Options() const { return options_; }
    DockWindow* Window() const { return window_; }
    // Drags the dock by DX, DY as a person would: a left press on the first
    // icon, a move and the release, through the mouse's own handlers.
    void DragBy(int dx, int dy);

    // "<root>/": the folder of the dock program, and the docklet's folder
    // relative to it.
    const std::string& RootFolder() const { return root_; }
    static constexpr const char* kRelativeFolder = "./docklets/zandelle/";
    // An image path as the dock resolves it: absolute stays, anything else
    // is taken relative to the root folder.
    std::string ResolvePath(const std::string& path) const;

    // One line on standard output, whole, from any thread.
    void Print(const std::string& line);
    void Trace(const std::string& line) {
        if (options_.trace) Print(line);
    }
    void Repaint(DockletIcon* icon);

    // Saves one instance into an INI file and group; creates the folder.
    void Save(DockletIcon* icon, const std::string& iniFile, const std::string& group);

private:
    // Where the window goes: where it was left, unless that is off every
    // screen now; else the middle of the primary screen's bottom edge.
    void PlaceWindow(const std::optional<int>& x, const std::optional<int>& y);

    DockOptions options_;
    DockletLibrary lib_;
    std::string root_;
    std::vector<std::unique_ptr<DockletIcon>> icons_;
    DockWindow* window_ = nullptr;
    std::mutex printMutex_;
    bool stopped_ = false;
};

std::string Quoted(const std::string& s);

// "<root>/": the folder of the running program (a link to it resolved).
std::string ProgramFolder();
// docklets/zandelle/libzandelle_docklet.so in that folder.
std::string DefaultDockletPath();
// What the dock says of a docklet library: the name the docklet gives and
// the version its file carries ("Zandelle Docklet 0.1.0.1", from
// libzandelle_docklet.so.0.1.0.1 behind the link), or "not found (PATH)".
std::string DescribeDocklet(const std::string& path);
