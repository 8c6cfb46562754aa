#include "host/dock.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "host/dock_ini.h"
#include "host/dock_window.h"
#include "host/icon_widget.h"
#include "platform/qt_bridge.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/windows.h"

using namespace platform;

namespace {

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn* out, std::string* missing) {
    *out = reinterpret_cast<Fn>(dlsym(handle, name));
    if (*out == nullptr) {
        if (!missing->empty()) *missing += ", ";
        *missing += name;
    }
    return *out != nullptr;
}

// Every message of a docklet's window goes to the docklet, as the dock does
// for its timers and anything else the docklet sets up on it.
LRESULT DockIconProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Dock& dock = Dock::Get();
    DockletIcon* icon = dock.Find(hwnd);
    if (icon != nullptr && icon->instance != nullptr && dock.Library().OnProcessMessage != nullptr)
        dock.Library().OnProcessMessage(icon->instance, hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

constexpr const char16_t* kIconClass = u"ZandelleDockIcon";

// Enough of the window on a screen that the user can take hold of it.
constexpr int kGrabbable = 32;

bool OnSomeScreen(const QRect& window) {
    const int needW = std::min(kGrabbable, window.width()), needH = std::min(kGrabbable, window.height());
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->geometry().intersected(window);
        if (seen.width() >= needW && seen.height() >= needH) return true;
    }
    return false;
}

}  // namespace

std::string ProgramFolder() {
    char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return "./";
    path[n] = 0;
    std::string s(path);
    return s.substr(0, s.rfind('/') + 1);
}

std::string DefaultDockletPath() { return ProgramFolder() + "docklets/zandelle/libzandelle_docklet.so"; }

std::string DescribeDocklet(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return "not found (" + path + ")";
    char name[DOCK_INFO_BUFFER] = {}, author[DOCK_INFO_BUFFER] = {}, notes[DOCK_NOTES_BUFFER] = {};
    int version = 0;
    if (auto info = reinterpret_cast<PFN_OnGetInformation>(dlsym(handle, "OnGetInformation")))
        info(name, author, &version, notes);
    dlclose(handle);
    // The library's version is in the name of the file behind its link
    // ("libzandelle_docklet.so.0.1.0.1"), as a version resource is in a DLL.
    std::string file = path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        file = real;
        std::free(real);
    }
    file = file.substr(file.rfind('/') + 1);
    std::string text = name[0] != 0 ? std::string(name) : file;
    const std::size_t so = file.find(".so.");
    if (so != std::string::npos && so + 4 < file.size()) text += " " + file.substr(so + 4);
    return text;
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

bool DockletLibrary::Load(const std::string& path, std::string* error) {
    // RTLD_LOCAL keeps the docklet's own symbols out of the program's scope,
    // so its lookups of the host functions find the dock's and nothing else.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        *error = "cannot load docklet " + path + ": " + (reason ? reason : "unknown error");
        return false;
    }
    std::string missing;
    bool ok = true;
    ok &= Resolve(handle, "OnCreate", &OnCreate, &missing);
    ok &= Resolve(handle, "OnDestroy", &OnDestroy, &missing);
    // The others are optional for a docklet, as they are for any dock.
    Resolve(handle, "OnSave", &OnSave, &missing);
    Resolve(handle, "OnGetInformation", &OnGetInformation, &missing);
    Resolve(handle, "OnExportFiles", &OnExportFiles, &missing);
    Resolve(handle, "OnLeftButtonClick", &OnLeftButtonClick, &missing);
    Resolve(handle, "OnDoubleClick", &OnDoubleClick, &missing);
    Resolve(handle, "OnLeftButtonHeld", &OnLeftButtonHeld, &missing);
    Resolve(handle, "OnRightButtonClick", &OnRightButtonClick, &missing);
    Resolve(handle, "OnConfigure", &OnConfigure, &missing);
    Resolve(handle, "OnAbout", &OnAbout, &missing);
    Resolve(handle, "OnProcessMessage", &OnProcessMessage, &missing);
    if (!ok) *error = "docklet " + path + " lacks " + missing;
    return ok;
}

Dock& Dock::Get() {
    static Dock dock;
    return dock;
}

DockletIcon* Dock::Find(HWND hwnd) {
    for (auto& icon : icons_)
        if (icon->hwnd == hwnd) return icon.get();
    return nullptr;
}

DockletIcon* Dock::Icon(int number) {
    for (auto& icon : icons_)
        if (icon->number == number) return icon.get();
    return nullptr;
}

std::string Dock::ResolvePath(const std::string& path) const {
    if (path.empty() || path[0] == '/') return path;
    std::string rest = path.rfind("./", 0) == 0 ? path.substr(2) : path;
    return root_ + rest;
}

void Dock::Print(const std::string& line) {
    std::lock_guard<std::mutex> lock(printMutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Dock::Repaint(DockletIcon* icon) {
    if (icon->widget != nullptr) icon->widget->update();
}

bool Dock::Start(const DockOptions& options, std::string* error) {
    options_ = options;
    root_ = ProgramFolder();
    if (options_.dockletPath.empty()) options_.dockletPath = DefaultDockletPath();
    if (!lib_.Load(options_.dockletPath, error)) return false;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DockIconProc;
    wc.lpszClassName = kIconClass;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        *error = "cannot register the dock's window class";
        return false;
    }

    // A script's run is answered by the script alone; nobody would be there
    // to answer the dock's menu.
    window_ = new DockWindow(!options_.script.has_value());
    const DockPlacement placement = ReadDockPlacement(options_.iniFile);
    window_->SetStayOnTop(placement.stayOnTop);
    auto* layout = new QHBoxLayout(window_);
    layout->setContentsMargins(8, 8, 8, 8);

    int number = 0;
    for (const std::string& group : options_.groups) {
        auto icon = std::make_unique<DockletIcon>();
        icon->number = ++number;
        icon->group = group;
        icon->hwnd = CreateWindowExW(0, kIconClass, u"", 0, 0, 0, IconWidget::kIconSize, IconWidget::kIconSize,
                                     nullptr, nullptr, nullptr, nullptr);
        if (icon->hwnd == nullptr) {
            *error = "cannot create the window of docklet " + group;
            return false;
        }
        icon->widget = new IconWidget(icon.get(), window_);
        layout->addWidget(icon->widget);
        AttachWidget(icon->hwnd, icon->widget, false);
        DockletIcon* raw = icon.get();
        icons_.push_back(std::move(icon));

        // A group the file does not hold yet is a new docklet, with the
        // built-in settings rather than the file's defaults for missing keys.
        const bool asNew = options_.newDocklet || !IniHasSection(options_.iniFile, group);
        raw->instance = lib_.OnCreate(raw->hwnd, static_cast<HINSTANCE>(lib_.handle),
                                      asNew ? nullptr : options_.iniFile.c_str(), asNew ? nullptr : group.c_str());
        if (raw->instance == nullptr) {
            *error = "the docklet could not create instance " + std::to_string(raw->number) + " (" + group + ")";
            return false;
        }
    }
    PlaceWindow(placement.x, placement.y);
    window_->show();
    return true;
}

void Dock::PlaceWindow(const std::optional<int>& x, const std::optional<int>& y) {
    window_->adjustSize();
    const QSize size = window_->size();
    if (x && y && OnSomeScreen(QRect(QPoint(*x, *y), size))) {
        window_->move(*x, *y);
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        window_->move(free.center().x() - size.width() / 2, free.bottom() + 1 - size.height() - 8);
    }
}

void Dock::DragBy(int dx, int dy) {
    if (window_ == nullptr) return;
    QWidget* target = icons_.empty() || icons_.front()->widget == nullptr ? static_cast<QWidget*>(window_)
                                                                          : icons_.front()->widget;
    const QPoint from = target->mapToGlobal(QPoint(target->width() / 2, target->height() / 2));
    const QPoint to = from + QPoint(dx, dy);
    // Local positions are taken as each event comes, as the window system
    // gives them: the window has moved under the pointer by the release.
    auto send = [target](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void Dock::Save(DockletIcon* icon, const std::string& iniFile, const std::string& group) {
    if (icon->instance == nullptr || lib_.OnSave == nullptr) return;
    QDir().mkpath(QFileInfo(QString::fromStdString(iniFile)).absolutePath());
    lib_.OnSave(icon->instance, iniFile.c_str(), group.c_str(), FALSE);
}

void Dock::Stop(bool save) {
    if (stopped_) return;
    stopped_ = true;
    for (auto& icon : icons_) {
        if (icon->instance == nullptr) continue;
        if (save) Save(icon.get(), options_.iniFile, icon->group);
    }
    // After the docklets' groups, so a new file begins with the first docklet.
    // The place is the user's: kept as the file had it unless the dock was
    // moved, and then where it really stands.
    if (save && window_ != nullptr) {
        DockPlacement placement;
        placement.stayOnTop = window_->StayOnTop();
        if (window_->Moved()) {
            const QPoint at = window_->Place();
            placement.x = at.x();
            placement.y = at.y();
        }
        if (!WriteDockPlacement(options_.iniFile, placement))
            std::fprintf(stderr, "zandelle-dock: cannot save the dock's place into %s\n", options_.iniFile.c_str());
    }
    for (auto& icon : icons_) {
        if (icon->instance != nullptr) lib_.OnDestroy(icon->instance, icon->hwnd);
        icon->instance = nullptr;
        if (icon->hwnd != nullptr) DestroyWindow(icon->hwnd);
        icon->hwnd = nullptr;
    }
    delete window_;
    window_ = nullptr;
    for (auto& icon : icons_) icon->widget = nullptr;
}
