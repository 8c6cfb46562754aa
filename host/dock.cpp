#include "host/dock.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QWidget>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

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

std::string ExecutableFolder() {
    char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return "./";
    path[n] = 0;
    std::string s(path);
    return s.substr(0, s.rfind('/') + 1);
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

}  // namespace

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
    root_ = ExecutableFolder();
    if (options_.dockletPath.empty()) options_.dockletPath = root_ + "docklets/zandelle/libzandelle_docklet.so";
    if (!lib_.Load(options_.dockletPath, error)) return false;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DockIconProc;
    wc.lpszClassName = kIconClass;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        *error = "cannot register the dock's window class";
        return false;
    }

    window_ = new QWidget;
    window_->setWindowTitle(QStringLiteral("Zandelle Dock"));
    // The dock's own menu, on its background (an icon's right click belongs
    // to its docklet).
    auto* quit = new QAction(QStringLiteral("Quit"), window_);
    QObject::connect(quit, &QAction::triggered, [] { QCoreApplication::exit(0); });
    window_->addAction(quit);
    window_->setContextMenuPolicy(Qt::ActionsContextMenu);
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

        const bool asNew = options_.newDocklet;
        raw->instance = lib_.OnCreate(raw->hwnd, static_cast<HINSTANCE>(lib_.handle),
                                      asNew ? nullptr : options_.iniFile.c_str(), asNew ? nullptr : group.c_str());
        if (raw->instance == nullptr) {
            *error = "the docklet could not create instance " + std::to_string(raw->number) + " (" + group + ")";
            return false;
        }
    }
    window_->show();
    return true;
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
