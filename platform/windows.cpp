#include "platform/windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/ui_thread.h"
#include "platform/window_internal.h"

namespace platform {

namespace {

struct WindowClass {
    WNDCLASSEXW wc{};
    std::u16string name;  // as registered, for GetClassInfoEx
    int windows = 0;
    ATOM atom = 0;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    bool destroying = false;
    std::map<std::u16string, HANDLE> props;
    std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;  // UI thread only
    QWidget* widget = nullptr;
    bool ownsWidget = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    std::u16string text;
    RECT rect{0, 0, 0, 0};  // on the screen; a child's is relative to its parent
    bool visible = false;
    bool enabled = true;
    int id = 0;                      // a child window's control number
    LRESULT msgResult = 0;           // DWL_MSGRESULT of a dialog
    std::vector<HWND> children;      // WS_CHILD windows, in creation order
};

using ClassKey = std::pair<HINSTANCE, std::u16string>;

struct Registry {
    std::mutex mutex;
    std::map<ClassKey, std::shared_ptr<WindowClass>> classes;
    // The layer's own classes (dialogs and controls), found from any module.
    std::map<std::u16string, std::shared_ptr<WindowClass>> systemClasses;
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    std::uintptr_t nextHandle = 0x10010;
    ATOM nextAtom = 0xC000;
};

Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

std::shared_ptr<Window> Find(HWND hwnd) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) return nullptr;
    return it->second;
}

// A timer may be killed from inside its own WM_TIMER (the update cycle stops
// its timer as it starts), so it is never deleted while it may be emitting.
void DiscardTimer(std::unique_ptr<QTimer> timer) {
    timer->stop();
    timer.release()->deleteLater();
}

LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->proc(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace detail {

std::u16string FoldName(LPCWSTR name) {
    std::u16string_view v = WideView(name);
    QString s = QString::fromUtf16(v.data(), static_cast<qsizetype>(v.size())).toCaseFolded();
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

QWidget* WindowWidget(HWND hwnd) {
    std::shared_ptr<Window> w = Find(hwnd);
    return w ? w->widget : nullptr;
}

void StoreWindowText(HWND hwnd, std::u16string_view text) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) return;
    std::lock_guard<std::mutex> lock(R().mutex);
    w->text = std::u16string(text);
}

std::vector<HWND> ChildWindows(HWND parent) {
    std::shared_ptr<Window> w = Find(parent);
    if (!w) return {};
    std::lock_guard<std::mutex> lock(R().mutex);
    return w->children;
}

bool RegisterSystemClass(LPCWSTR name, WNDPROC proc) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::u16string key = FoldName(name);
    if (r.systemClasses.count(key) != 0) return true;
    auto cls = std::make_shared<WindowClass>();
    cls->wc.cbSize = sizeof(WNDCLASSEXW);
    cls->wc.lpfnWndProc = proc;
    cls->name = std::u16string(WideView(name));
    cls->atom = r.nextAtom++;
    r.systemClasses.emplace(std::move(key), cls);
    return true;
}

bool SetWindowWidget(HWND hwnd, QWidget* widget, bool owned) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) return false;
    it->second->widget = widget;
    it->second->ownsWidget = owned;
    return true;
}

}  // namespace detail

bool AttachWidget(HWND hwnd, QWidget* widget, bool owned) { return detail::SetWindowWidget(hwnd, widget, owned); }
QWidget* WidgetOf(HWND hwnd) { return detail::WindowWidget(hwnd); }

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpfnWndProc == nullptr ||
        wc->lpszClassName == nullptr || wc->lpszClassName[0] == 0 || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    ClassKey key{wc->hInstance, detail::FoldName(wc->lpszClassName)};
    if (r.classes.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->wc = *wc;
    cls->name = std::u16string(WideView(wc->lpszClassName));
    cls->wc.lpszClassName = nullptr;  // the caller's buffer may go away
    cls->wc.lpszMenuName = nullptr;
    cls->atom = r.nextAtom++;
    if (r.nextAtom == 0) r.nextAtom = 0xC000;
    r.classes.emplace(std::move(key), cls);
    return cls->atom;
}

BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
    if (lpClassName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find(ClassKey{hInstance, detail::FoldName(lpClassName)});
    if (it == r.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (it->second->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    r.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* wc) {
    if (lpszClass == nullptr || wc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find(ClassKey{hInstance, detail::FoldName(lpszClass)});
    if (it == r.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = it->second->wc;
    wc->lpszClassName = lpszClass;
    return TRUE;
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, void* lpParam) {
    HWND result = nullptr;
    DWORD error = ERROR_SUCCESS;
    bool carried = RunOnUiThread([&] {
        auto w = std::make_shared<Window>();
        {
            Registry& r = R();
            std::lock_guard<std::mutex> lock(r.mutex);
            std::shared_ptr<WindowClass> cls;
            if (lpClassName != nullptr) {
                auto it = r.classes.find(ClassKey{hInstance, detail::FoldName(lpClassName)});
                if (it != r.classes.end()) {
                    cls = it->second;
                } else {
                    auto sys = r.systemClasses.find(detail::FoldName(lpClassName));
                    if (sys != r.systemClasses.end()) cls = sys->second;
                }
            }
            if (!cls) {
                error = ERROR_CANNOT_FIND_WND_CLASS;
                return;
            }
            w->cls = cls;
            w->proc = cls->wc.lpfnWndProc;
            w->style = dwStyle;
            w->exStyle = dwExStyle;
            w->parent = hWndParent;
            w->text = std::u16string(WideView(lpWindowName));
            const int left = x == CW_USEDEFAULT ? 0 : x, top = y == CW_USEDEFAULT ? 0 : y;
            const int width = nWidth == CW_USEDEFAULT ? 0 : nWidth, height = nHeight == CW_USEDEFAULT ? 0 : nHeight;
            w->rect = RECT{left, top, left + width, top + height};
            w->handle = reinterpret_cast<HWND>(r.nextHandle);
            r.nextHandle += 2;
            ++w->cls->windows;
            if (dwStyle & WS_CHILD) {
                // A child's menu argument is its control number.
                w->id = static_cast<int>(reinterpret_cast<std::uintptr_t>(hMenu));
                w->visible = (dwStyle & WS_VISIBLE) != 0;
                w->enabled = (dwStyle & WS_DISABLED) == 0;
                auto parent = r.windows.find(hWndParent);
                if (parent != r.windows.end()) parent->second->children.push_back(w->handle);
            }
            r.windows.emplace(w->handle, w);
        }
        if (dwExStyle & WS_EX_LAYERED) {
            if (QWidget* surface = detail::CreateLayeredSurface(w->handle)) {
                // The window's text is its title for the desktop (task
                // switchers, window lists).
                surface->setWindowTitle(QString::fromUtf16(w->text.data(), static_cast<qsizetype>(w->text.size())));
                std::lock_guard<std::mutex> lock(R().mutex);
                w->widget = surface;
                w->ownsWidget = true;
            }
        }
        CREATESTRUCTW cs{lpParam,           hInstance, hMenu,     hWndParent, nHeight, nWidth,
                         y,                 x,         static_cast<LONG>(dwStyle), lpWindowName, lpClassName,
                         dwExStyle};
        if (w->proc(w->handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
            DestroyWindow(w->handle);
            error = ERROR_INVALID_PARAMETER;
            return;
        }
        if (w->widget != nullptr && (dwStyle & WS_CHILD)) {
            w->widget->setEnabled(w->enabled);
            w->widget->setVisible(w->visible);
        }
        result = w->handle;
    });
    if (!carried) error = ERROR_INVALID_PARAMETER;
    if (result == nullptr) SetLastError(error);
    return result;
}

BOOL DestroyWindow(HWND hwnd) {
    BOOL ok = FALSE;
    RunOnUiThread([&] {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        ok = TRUE;
        if (w->destroying) return;  // a WM_DESTROY handler destroying its own window again
        w->destroying = true;
        w->proc(hwnd, WM_DESTROY, 0, 0);
        // Children go after their parent's WM_DESTROY and before its widget,
        // which holds theirs.
        std::vector<HWND> children;
        {
            std::lock_guard<std::mutex> lock(R().mutex);
            children = w->children;
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) DestroyWindow(*it);
        for (auto& [id, timer] : w->timers) DiscardTimer(std::move(timer));
        w->timers.clear();
        w->proc(hwnd, WM_NCDESTROY, 0, 0);
        QWidget* widget = nullptr;
        {
            Registry& r = R();
            std::lock_guard<std::mutex> lock(r.mutex);
            r.windows.erase(hwnd);
            --w->cls->windows;
            auto parent = r.windows.find(w->parent);
            if (parent != r.windows.end()) std::erase(parent->second->children, hwnd);
            w->props.clear();
            if (w->ownsWidget) widget = w->widget;
            w->widget = nullptr;
        }
        delete widget;
    });
    return ok;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_CLOSE) DestroyWindow(hwnd);
    // SetWindowTextW has stored the text already.
    if (msg == WM_SETTEXT) return TRUE;
    return 0;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT result = 0;
    RunOnUiThread([&] { result = Dispatch(hwnd, msg, wParam, lParam); });
    return result;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostToUiThread([=] {
        if (Find(hwnd)) Dispatch(hwnd, msg, wParam, lParam);
    }) ? TRUE : FALSE;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR nIDEvent, UINT uElapse, void*) {
    UINT_PTR result = 0;
    RunOnUiThread([&] {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w || w->destroying || nIDEvent == 0) {
            SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        auto& slot = w->timers[nIDEvent];
        if (!slot) {
            slot = std::make_unique<QTimer>();
            QObject::connect(slot.get(), &QTimer::timeout, [hwnd, nIDEvent] {
                SendMessageW(hwnd, WM_TIMER, nIDEvent, 0);
            });
        }
        // Windows raises periods below 10 ms to 10 ms.
        slot->start(static_cast<int>(std::min<UINT>(std::max<UINT>(uElapse, 10), 0x7FFFFFFF)));
        result = nIDEvent;
    });
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR uIDEvent) {
    BOOL ok = FALSE;
    RunOnUiThread([&] {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        auto it = w->timers.find(uIDEvent);
        if (it == w->timers.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return;
        }
        DiscardTimer(std::move(it->second));
        w->timers.erase(it);
        ok = TRUE;
    });
    return ok;
}

namespace {
std::atomic<int> gScreenWidth{0}, gScreenHeight{0};

// Moves and sizes the window's widget, if it has one, to its rectangle.
void PlaceWidget(Window& w) {
    if (w.widget == nullptr) return;
    w.widget->setGeometry(w.rect.left, w.rect.top, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
}
}  // namespace

BOOL ShowWindow(HWND hwnd, int nCmdShow) {
    BOOL wasVisible = FALSE;
    RunOnUiThread([&] {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w) return;
        wasVisible = w->visible;
        w->visible = nCmdShow != 0;
        if (w->widget != nullptr) w->widget->setVisible(w->visible);
    });
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    // A child shows only while every window it sits in shows.
    for (std::shared_ptr<Window> w = Find(hwnd); w; w = Find(w->parent)) {
        if (!w->visible) return FALSE;
        if (!(w->style & WS_CHILD)) return TRUE;
    }
    return FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT uFlags) {
    BOOL ok = FALSE;
    RunOnUiThread([&] {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        {
            // Other threads read the rectangle (GetWindowRect) under the lock.
            Registry& reg = R();
            std::lock_guard<std::mutex> lock(reg.mutex);
            RECT& r = w->rect;
            const int width = r.right - r.left, height = r.bottom - r.top;
            if (!(uFlags & SWP_NOMOVE)) r = RECT{x, y, x + width, y + height};
            if (!(uFlags & SWP_NOSIZE)) r = RECT{r.left, r.top, r.left + std::max(cx, 0), r.top + std::max(cy, 0)};
        }
        PlaceWidget(*w);
        ok = TRUE;
    });
    return ok;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    *rect = w->rect;
    return TRUE;
}

LONG GetWindowLongW(HWND hwnd, int nIndex) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (nIndex == GWL_STYLE) return static_cast<LONG>(w->style);
    if (nIndex == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
    if (nIndex == GWL_ID) return w->id;
    if (nIndex == DWL_MSGRESULT) return static_cast<LONG>(w->msgResult);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG SetWindowLongW(HWND hwnd, int nIndex, LONG dwNewLong) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (nIndex != DWL_MSGRESULT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    LONG before = static_cast<LONG>(w->msgResult);
    w->msgResult = dwNewLong;
    return before;
}

BOOL EnableWindow(HWND hwnd, BOOL bEnable) {
    BOOL wasDisabled = FALSE;
    RunOnUiThread([&] {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w) return;
        wasDisabled = w->enabled ? FALSE : TRUE;
        w->enabled = bEnable != FALSE;
        if (w->widget != nullptr) w->widget->setEnabled(w->enabled);
    });
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    std::shared_ptr<Window> w = Find(hwnd);
    return w && w->enabled ? TRUE : FALSE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.windows.find(hDlg);
    if (it == reg.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND child : it->second->children) {
        auto c = reg.windows.find(child);
        if (c != reg.windows.end() && c->second->id == nIDDlgItem) return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongW(hwnd, GWL_ID)); }

HWND GetParent(HWND hwnd) {
    std::shared_ptr<Window> w = Find(hwnd);
    return w ? w->parent : nullptr;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) return FALSE;
    {
        Registry& reg = R();
        std::lock_guard<std::mutex> lock(reg.mutex);
        w->text = std::u16string(WideView(text));
    }
    // Controls show the new text when they hear of it.
    const std::u16string copy(WideView(text));
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int nMaxCount) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w || text == nullptr || nMaxCount <= 0) return 0;
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    lstrcpynW(text, w->text.c_str(), nMaxCount);
    return lstrlenW(text);
}

HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
    const std::u16string wanted = lpClassName ? detail::FoldName(lpClassName) : std::u16string();
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    HWND found = nullptr;
    for (const auto& [handle, w] : reg.windows) {
        if (w->destroying) continue;
        if (lpClassName != nullptr && detail::FoldName(w->cls->name.c_str()) != wanted) continue;
        if (lpWindowName != nullptr && w->text != WideView(lpWindowName)) continue;
        // The oldest match, so the answer does not depend on hashing.
        if (found == nullptr || handle < found) found = handle;
    }
    return found;
}

int GetSystemMetrics(int nIndex) {
    if (nIndex != SM_CXSCREEN && nIndex != SM_CYSCREEN) return 0;
    if (gScreenWidth > 0 && gScreenHeight > 0) return nIndex == SM_CXSCREEN ? gScreenWidth : gScreenHeight;
    int size = 0;
    RunOnUiThread([&] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen != nullptr)
            size = nIndex == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    });
    return size;
}

void SetScreenSizeOverride(int cx, int cy) {
    gScreenWidth = cx;
    gScreenHeight = cy;
}

BOOL SetPropW(HWND hwnd, LPCWSTR lpString, HANDLE hData) {
    if (lpString == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    it->second->props[detail::FoldName(lpString)] = hData;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR lpString) {
    if (lpString == nullptr) return nullptr;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) return nullptr;
    auto p = it->second->props.find(detail::FoldName(lpString));
    return p == it->second->props.end() ? nullptr : p->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR lpString) {
    if (lpString == nullptr) return nullptr;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) return nullptr;
    auto p = it->second->props.find(detail::FoldName(lpString));
    if (p == it->second->props.end()) return nullptr;
    HANDLE h = p->second;
    it->second->props.erase(p);
    return h;
}

}  // namespace platform
