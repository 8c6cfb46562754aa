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
    RECT rect{0, 0, 0, 0};
    bool visible = false;
};

using ClassKey = std::pair<HINSTANCE, std::u16string>;

struct Registry {
    std::mutex mutex;
    std::map<ClassKey, std::shared_ptr<WindowClass>> classes;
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
            auto it = lpClassName ? r.classes.find(ClassKey{hInstance, detail::FoldName(lpClassName)})
                                  : r.classes.end();
            if (it == r.classes.end()) {
                error = ERROR_CANNOT_FIND_WND_CLASS;
                return;
            }
            w->cls = it->second;
            w->proc = it->second->wc.lpfnWndProc;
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
            r.windows.emplace(w->handle, w);
        }
        if (dwExStyle & WS_EX_LAYERED) {
            if (QWidget* surface = detail::CreateLayeredSurface(w->handle)) {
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
        for (auto& [id, timer] : w->timers) DiscardTimer(std::move(timer));
        w->timers.clear();
        w->proc(hwnd, WM_NCDESTROY, 0, 0);
        QWidget* widget = nullptr;
        {
            Registry& r = R();
            std::lock_guard<std::mutex> lock(r.mutex);
            r.windows.erase(hwnd);
            --w->cls->windows;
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
    std::shared_ptr<Window> w = Find(hwnd);
    return w && w->visible ? TRUE : FALSE;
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
    if (nIndex == GWL_STYLE) return static_cast<LONG>(w->style);
    if (nIndex == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

HWND GetParent(HWND hwnd) {
    std::shared_ptr<Window> w = Find(hwnd);
    return w ? w->parent : nullptr;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) return FALSE;
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    w->text = std::u16string(WideView(text));
    return TRUE;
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
