/*
 * Keeps one process-wide registry of window classes and window records and offers the Win32 window
 * calls on top of it, with a Qt widget behind a window where one is attached. Creation,
 * destruction, messages, timers and showing are carried to the UI thread by RunOnUiThread, while
 * many queries read the record on the calling thread under the registry's mutex. Find hands out
 * shared ownership, so a record being destroyed stays valid for code still using it. The mutex is
 * released before a window procedure is called, because procedures call back into these functions.
 * Monitor queries build a fresh list of screens for each call, and a monitor handle is an index
 * into that list.
 */
#include "platform/windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

// A registered class, shared between the registry and the windows made from it. The name pointer
// inside wc is null; the text is held in name.
struct WindowClass {
    WNDCLASSEXW wc{};
    std::u16string name;  // as registered, for GetClassInfoEx
    // Live windows of this class. CreateWindowExW adds one, DestroyWindow takes one off, and
    // UnregisterClassW refuses while it is above zero.
    int windows = 0;
    ATOM atom = 0;
};

// The record behind a handle. The registry holds one shared pointer and a running call that used
// Find holds another, so the fields can still be read after DestroyWindow has erased the handle.
struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    // Copied from the class at creation; messages go to this copy.
    WNDPROC proc = nullptr;
    // Set before WM_DESTROY is sent. From then on a second DestroyWindow returns at once, SetTimer
    // refuses the window, and the window searches pass over it.
    bool destroying = false;
    // SetPropW's values, by folded name. Only the handle values are kept; what they refer to is
    // not freed with the window.
    std::map<std::u16string, HANDLE> props;
    std::map<std::u16string, std::u16string> textProps;  // SetPropTextW's, by folded name
    std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;  // UI thread only
    // Null for a window without a widget; moving, showing or enabling it then changes the record
    // alone.
    QWidget* widget = nullptr;
    // True when DestroyWindow has to delete the widget; otherwise it just drops the pointer.
    bool ownsWidget = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    // The parent of a WS_CHILD window; for other windows the owner, which FindOwnedWindow searches
    // by.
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

// Classes and windows under one mutex. The mutex is not recursive, so code that holds it must not
// call Find or anything else here that locks.
struct Registry {
    std::mutex mutex;
    // The module is part of the key, so two modules can each register a class of the same name.
    std::map<ClassKey, std::shared_ptr<WindowClass>> classes;
    // The layer's own classes (dialogs and controls), found from any module.
    std::map<std::u16string, std::shared_ptr<WindowClass>> systemClasses;
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    // The next handle value, growing by 2 for each window: 0x10010, 0x10012, 0x10014. Values are
    // not given back when a window goes, so a stale handle does not come to mean a newer window,
    // and the smaller of two handles belongs to the older window.
    std::uintptr_t nextHandle = 0x10010;
    ATOM nextAtom = 0xC000;
};

// Made on first use, which C++ guards against racing threads, and not deleted, so code that runs
// during static destruction can still use it.
Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

// Holds the lock just for the lookup. The shared pointer keeps the record alive even if the window
// is erased right afterwards; the caller must not hold the lock already.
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
    // Stopped first, because deleteLater waits for the event loop and a running timer could fire
    // again before then.
    timer->stop();
    timer.release()->deleteLater();
}

// Calls the procedure on the current thread; SendMessageW and PostMessageW bring the call to the
// UI thread first. The lookup is made at delivery, so a window destroyed while the call waited
// gives 0 and an error. Holding w keeps the record alive when the procedure destroys its own
// window.
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->proc(hwnd, msg, wParam, lParam);
}

// Keeps the rectangle of a framed top-level window on what the desktop
// shows: its frame, wherever the window manager placed or moved it.
class FrameWatcher : public QObject {
public:
    // The watcher goes with the widget.
    static void Watch(HWND hwnd, QWidget* widget) { widget->installEventFilter(new FrameWatcher(hwnd, widget)); }
    // Returns false on every path, so the widget still receives each event; the filter only
    // listens.
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->isVisible()) return false;  // hidden, it is where the layer put it
        const QRect frame = widget->frameGeometry();
        std::shared_ptr<Window> w = Find(hwnd_);
        // The filter lives as long as the widget, which can outlast the window or be replaced by
        // another one. The record must then not take this widget's place.
        if (!w || w->widget != widget) return false;
        Registry& r = R();
        std::lock_guard<std::mutex> lock(r.mutex);
        // A RECT's right and bottom lie one past the last pixel, while QRect::right() is left +
        // width - 1. Left 100 and width 300 must give 400, where frame.right() would give 399.
        w->rect = RECT{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
        return false;
    }

private:
    FrameWatcher(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}
    HWND hwnd_;
};

}  // namespace

namespace detail {

// Uses Qt's Unicode case folding, so "Button" and "BUTTON" give the same key. It touches no
// registry state and can be called with or without the lock held.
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

// Returns a copy, so the caller can destroy children or send them messages while walking the list,
// without holding the lock.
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
    // The other fields of wc stay zero; a class of this kind is found by its name alone, whatever
    // module asks.
    cls->wc.lpfnWndProc = proc;
    cls->name = std::u16string(WideView(name));
    cls->atom = r.nextAtom++;
    r.systemClasses.emplace(std::move(key), cls);
    return true;
}

// Returns false only for an unknown handle. A FrameWatcher is added just for a widget that is a
// window of its own and not layered; null, an embedded widget and a layered surface return from
// inside the lock.
bool SetWindowWidget(HWND hwnd, QWidget* widget, bool owned) {
    {
        Registry& r = R();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.windows.find(hwnd);
        if (it == r.windows.end()) return false;
        it->second->widget = widget;
        it->second->ownsWidget = owned;
        if (widget == nullptr || !widget->isWindow() || (it->second->exStyle & WS_EX_LAYERED)) return true;
    }
    // A framed window is where the window manager puts it and as large as
    // its frame; a layered window is only ever where the layer put it, so it
    // needs no watching (and must not follow a move the server reports
    // late, which would set a drag back).
    FrameWatcher::Watch(hwnd, widget);
    return true;
}

}  // namespace detail

bool AttachWidget(HWND hwnd, QWidget* widget, bool owned) { return detail::SetWindowWidget(hwnd, widget, owned); }
QWidget* WidgetOf(HWND hwnd) { return detail::WindowWidget(hwnd); }

// Returns 0 on failure. The same folded name registered twice with one hInstance is an error,
// while another hInstance makes a separate class.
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
    // Past 0xFFFF a 16-bit ATOM wraps to 0, which callers would read as failure, so numbering
    // starts again at 0xC000.
    if (r.nextAtom == 0) r.nextAtom = 0xC000;
    r.classes.emplace(std::move(key), cls);
    return cls->atom;
}

// Looks only among the modules' classes, so a class made by RegisterSystemClass cannot be removed
// here.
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
    // A window counts until DestroyWindow has erased it, which is after WM_NCDESTROY, so the class
    // cannot be unregistered from the last window's own destroy handlers.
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
    // The stored copy has a null name, so the caller's own pointer is handed back; it is valid
    // just as long as the caller's string.
    wc->lpszClassName = lpszClass;
    return TRUE;
}

// The whole creation runs on the UI thread while a worker waits. The record is registered before
// WM_CREATE is sent, so the handler can already use its handle in other calls. The result is set
// as the last step, so leaving early at any point returns null.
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
                // A module's own class is tried first and hides a layer class of the same name.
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
            // CW_USEDEFAULT becomes 0 for place and size alike. A window at 100, 50 with width 300
            // and a default height gets the rectangle 100, 50, 400, 50.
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
                // An unknown parent is not an error: the child is made but stands in no children
                // list, so GetDlgItem does not find it and no other window's destruction takes it
                // along.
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
        // Carries the caller's arguments as they were given, CW_USEDEFAULT included, whereas the
        // record holds the resolved numbers.
        CREATESTRUCTW cs{lpParam,           hInstance, hMenu,     hWndParent, nHeight, nWidth,
                         y,                 x,         static_cast<LONG>(dwStyle), lpWindowName, lpClassName,
                         dwExStyle};
        // A handler refuses the window by returning -1. DestroyWindow then sends WM_DESTROY and
        // WM_NCDESTROY as for any window, so a handler must cope with both after a creation it
        // refused.
        if (w->proc(w->handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
            DestroyWindow(w->handle);
            error = ERROR_INVALID_PARAMETER;
            return;
        }
        // The state comes from the record, not from dwStyle, because the WM_CREATE handler may
        // have attached the widget and called ShowWindow or EnableWindow before it.
        if (w->widget != nullptr && (dwStyle & WS_CHILD)) {
            w->widget->setEnabled(w->enabled);
            w->widget->setVisible(w->visible);
        }
        result = w->handle;
    });
    // The lambda did not run, because the UI thread has shut down.
    if (!carried) error = ERROR_INVALID_PARAMETER;
    // Set here, after the carried call, so the error lands on the thread that asked for the
    // window.
    if (result == nullptr) SetLastError(error);
    return result;
}

// The window hears WM_DESTROY, then its children are destroyed, last created first, then its
// timers go and WM_NCDESTROY follows. Only after that does the record leave the registry, so the
// handle still works in both handlers. The widget goes last.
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
            // A copy, because each child's DestroyWindow erases that child from w->children and
            // takes the lock itself.
            children = w->children;
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) DestroyWindow(*it);
        // SetTimer refuses a window that is being destroyed, so no timer can be added again after
        // this.
        for (auto& [id, timer] : w->timers) DiscardTimer(std::move(timer));
        w->timers.clear();
        w->proc(hwnd, WM_NCDESTROY, 0, 0);
        QWidget* widget = nullptr;
        {
            Registry& r = R();
            std::lock_guard<std::mutex> lock(r.mutex);
            r.windows.erase(hwnd);
            --w->cls->windows;
            // For a window that is not WS_CHILD this finds the owner, whose children do not list
            // it, and the erase does nothing.
            auto parent = r.windows.find(w->parent);
            if (parent != r.windows.end()) std::erase(parent->second->children, hwnd);
            w->props.clear();
            w->textProps.clear();
            if (w->ownsWidget) widget = w->widget;
            w->widget = nullptr;
        }
        // Deleted outside the lock: Qt may deliver events while a widget goes, and a handler that
        // reaches Find would wait for ever on a mutex its own thread holds. A null pointer is fine
        // for delete.
        delete widget;
    });
    return ok;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

// The answers for messages a procedure leaves alone: WM_CLOSE destroys the window, a right button
// release becomes WM_CONTEXTMENU, WM_SETTEXT succeeds, and the rest return 0.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_CLOSE) DestroyWindow(hwnd);
    if (msg == WM_RBUTTONUP) {
        // The release of the right button asks for the window's menu, where
        // the pointer is on the screen.
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        const int x = rc.left + GET_X_LPARAM(lParam), y = rc.top + GET_Y_LPARAM(lParam);
        // The position travels as two 16-bit halves, y above x. The masks keep a negative x from
        // spilling into y's half: x = -5 and y = 20 give 0x0014FFFB.
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                     static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | static_cast<DWORD>(x & 0xFFFF)));
    }
    // SetWindowTextW has stored the text already.
    if (msg == WM_SETTEXT) return TRUE;
    return 0;
}

// Waits for the procedure's answer. The check here reports a bad handle on the caller's own
// thread; Dispatch checks again, because the window may go while the call waits. A 0 may be the
// procedure's answer or a failure.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT result = 0;
    RunOnUiThread([&] { result = Dispatch(hwnd, msg, wParam, lParam); });
    return result;
}

// The arguments are copied and delivered after this returns, so anything wParam or lParam points
// to must still exist by then.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostToUiThread([=] {
        // A window destroyed before delivery drops the message quietly.
        if (Find(hwnd)) Dispatch(hwnd, msg, wParam, lParam);
    }) ? TRUE : FALSE;
}

// The same id again restarts the existing timer with the new period instead of adding one. Id 0 is
// refused, as 0 is what failure returns. The last parameter is ignored, so ticks arrive only as
// WM_TIMER. A period of 1 becomes 10, and very long ones are capped at the largest int, which is
// what QTimer takes.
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
            // The handle is captured, not the record, so a timer does not keep its window alive
            // and each tick looks the window up anew.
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
// When both are above zero, one screen of this size at 0, 0 stands in for the desktop's real
// screens.
std::atomic<int> gScreenWidth{0}, gScreenHeight{0};

// Moves and sizes the window's widget, if it has one, to its rectangle. A
// framed window's rectangle is its frame, as on Windows: its place is the
// frame's corner, and its client area is what the frame leaves of the size.
void PlaceWidget(Window& w) {
    if (w.widget == nullptr) return;
    const int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    // For an embedded widget setGeometry takes a place relative to the parent widget, which
    // matches how a child's rectangle is stored.
    if (!w.widget->isWindow() || (w.exStyle & WS_EX_LAYERED)) {
        w.widget->setGeometry(w.rect.left, w.rect.top, width, height);
        return;
    }
    // frameGeometry includes title bar and borders, geometry does not, and resize wants the size
    // without them. A rectangle of 300 by 200 whose frame is 16 wider and 39 higher than its
    // client area leaves 284 by 161.
    const QRect frame = w.widget->frameGeometry(), client = w.widget->geometry();
    const QSize inner(width - (frame.width() - client.width()), height - (frame.height() - client.height()));
    // A rectangle smaller than the frame would give a negative size, which expandedTo raises to 0.
    if (inner != client.size()) w.widget->resize(inner.expandedTo(QSize(0, 0)));
    // For a top-level widget move() places the corner of the frame, so the frame needs no
    // allowance here.
    w.widget->move(w.rect.left, w.rect.top);
}
}  // namespace

// Any command but 0 shows the window; the other show states are not told apart. Returns the
// earlier flag, and FALSE for an unknown window too.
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
        // A top-level window ends the climb, since its parent field names an owner, whose
        // visibility does not count. A chain that breaks before reaching one counts as hidden.
        if (!(w->style & WS_CHILD)) return TRUE;
    }
    return FALSE;
}

// The window to insert after is ignored, so the stacking order does not change; of the flags only
// SWP_NOMOVE and SWP_NOSIZE have an effect.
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
            // Moving keeps the size, and sizing then keeps the corner just set. From 10, 10, 110,
            // 60, a call with x 30, y 40, cx 200 and cy -5 first gives 30, 40, 130, 90 and then
            // 30, 40, 230, 40.
            if (!(uFlags & SWP_NOMOVE)) r = RECT{x, y, x + width, y + height};
            if (!(uFlags & SWP_NOSIZE)) r = RECT{r.left, r.top, r.left + std::max(cx, 0), r.top + std::max(cy, 0)};
        }
        // Called after the lock is released: moving a visible widget can deliver Move and Resize
        // events at once, and FrameWatcher takes the same mutex.
        PlaceWidget(*w);
        ok = TRUE;
    });
    return ok;
}

// A top-level window answers from its record, whatever the thread. A child is asked of its widget
// where that is possible, and otherwise worked out by adding up the stored places of its parents.
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!(w->style & WS_CHILD)) {
        Registry& reg = R();
        std::lock_guard<std::mutex> lock(reg.mutex);
        *rect = w->rect;
        return TRUE;
    }
    // A child's rectangle is on the screen too: where its widget shows it
    // (a sheet's page sits in the sheet's tabs, not where its template
    // says), else offset by its parents' places.
    if (IsUiThread() && w->widget != nullptr) {
        // Reached on the UI thread only, because Qt widgets must not be used from another one.
        const QPoint at = w->widget->mapToGlobal(QPoint(0, 0));
        *rect = RECT{at.x(), at.y(), at.x() + w->widget->width(), at.y() + w->widget->height()};
        return TRUE;
    }
    // The recursion comes before the lock, which is not recursive. A parent that cannot be found
    // counts as lying at 0, 0. A child stored as 10, 20, 60, 40 in a parent at 100, 200 gives 110,
    // 220, 160, 240.
    RECT parent{};
    if (!GetWindowRect(w->parent, &parent)) parent = RECT{};
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    *rect = RECT{parent.left + w->rect.left, parent.top + w->rect.top, parent.left + w->rect.right,
                 parent.top + w->rect.bottom};
    return TRUE;
}

// A 0 can be a real value, such as an id or result of 0, as well as a failure.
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

// Only the dialog result can be written through this call; the styles and the control number can
// just be read. Returns the value it replaces.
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

// Returns whether the window was disabled before, the reverse of the stored flag.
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

// Tells the window's own flag; a disabled parent is not taken into account.
BOOL IsWindowEnabled(HWND hwnd) {
    std::shared_ptr<Window> w = Find(hwnd);
    return w && w->enabled ? TRUE : FALSE;
}

// Looks at direct children only, in creation order, so the first one created wins when an id is
// used twice. The lock is held throughout, which is why the map is searched directly and not
// through Find.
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

// For a window that is not WS_CHILD this is its owner.
HWND GetParent(HWND hwnd) {
    std::shared_ptr<Window> w = Find(hwnd);
    return w ? w->parent : nullptr;
}

// The text is stored before the message goes out, so a WM_SETTEXT handler that reads it back gets
// the new one, and the lock is released by then so that it can. The return value is the
// procedure's answer.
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
    // The pointer refers to the local copy and is good only until this call returns, so a handler
    // that wants the text later must copy it.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) ? TRUE : FALSE;
}

// Writes at most nMaxCount - 1 characters and a closing zero: room for 4 turns "abcdef" into "abc"
// and returns 3. A 0 means either an empty text or a failure.
int GetWindowTextW(HWND hwnd, LPWSTR text, int nMaxCount) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w || text == nullptr || nMaxCount <= 0) return 0;
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    lstrcpynW(text, w->text.c_str(), nMaxCount);
    return lstrlenW(text);
}

// A null class or title matches any window. The class is compared by folded name, the title
// exactly.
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

HWND FindOwnedWindow(HWND hwndOwner, DWORD dwExStyle) {
    if (hwndOwner == nullptr) return nullptr;
    Registry& reg = R();
    std::lock_guard<std::mutex> lock(reg.mutex);
    HWND found = nullptr;
    for (const auto& [handle, w] : reg.windows) {
        if (w->destroying || w->parent != hwndOwner || (w->style & WS_CHILD)) continue;
        // All the bits asked for must be present, so a dwExStyle of 0 accepts any window of this
        // owner.
        if ((w->exStyle & dwExStyle) != dwExStyle) continue;
        if (found == nullptr || handle < found) found = handle;
    }
    return found;
}

namespace {
// The modifiers of the input message the UI thread is handling; -1 while it
// handles none.
std::atomic<int> gInputModifiers{-1};
}  // namespace

// The earlier value is kept and put back by the destructor, so an input message handled inside
// another one gives the outer message its modifiers again. This relies on the scopes ending in
// reverse order.
detail::ScopedInputModifiers::ScopedInputModifiers(int modifiers) : saved_(gInputModifiers) {
    gInputModifiers = modifiers;
}
detail::ScopedInputModifiers::~ScopedInputModifiers() { gInputModifiers = saved_; }

short GetKeyState(int nVirtKey) {
    int bit = 0;
    if (nVirtKey == VK_SHIFT) bit = detail::kShiftDown;
    else if (nVirtKey == VK_CONTROL) bit = detail::kControlDown;
    else if (nVirtKey == VK_MENU) bit = detail::kAltDown;
    // Keys other than Shift, Control and Alt are reported as up.
    if (bit == 0) return 0;
    // Input messages are handled on the UI thread; any other thread, or the
    // UI thread between messages, reads the keyboard as it is now.
    int modifiers = IsUiThread() ? gInputModifiers.load() : -1;
    if (modifiers < 0) {
        // Outside an input message: the keyboard as it is now.
        RunOnUiThread([&] {
            const Qt::KeyboardModifiers now = QGuiApplication::queryKeyboardModifiers();
            modifiers = ((now & Qt::ShiftModifier) ? detail::kShiftDown : 0) |
                        ((now & Qt::ControlModifier) ? detail::kControlDown : 0) |
                        ((now & Qt::AltModifier) ? detail::kAltDown : 0);
        });
    }
    // As a short, 0x8000 is negative, so a caller can test for a value below zero or for the bit
    // itself.
    return (modifiers & bit) ? static_cast<short>(0x8000) : 0;
}

// TRUE means that activation was asked for on a visible widget; the window manager has the last
// word on which window becomes active.
BOOL SetForegroundWindow(HWND hwnd) {
    BOOL ok = FALSE;
    RunOnUiThread([&] {
        QWidget* widget = detail::WindowWidget(hwnd);
        if (widget == nullptr || !widget->isVisible()) return;
        widget->activateWindow();
        if (widget->focusPolicy() != Qt::NoFocus) widget->setFocus(Qt::ActiveWindowFocusReason);
        ok = TRUE;
    });
    return ok;
}

// Knows the primary screen's width and height and returns 0 for other indexes. An override is
// answered on the calling thread, without a trip to the UI thread.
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

// A zero or negative value in either argument ends the override.
void SetScreenSizeOverride(int cx, int cy) {
    gScreenWidth = cx;
    gScreenHeight = cy;
}

namespace {

std::mutex gWorkAreaMutex;
// Counts only while the screen size override is on; when empty, the whole overridden screen is the
// work area.
std::optional<RECT> gWorkArea;

// Adds the width and height for the same reason as FrameWatcher: QRect::right() and bottom() are
// one short of a RECT's edges.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

struct Screen {
    RECT monitor;
    RECT work;
    bool primary;
    qreal ratio;  // device pixels per logical pixel
};

// The desktop's screens as they are now, the primary one first when there
// is an override; their device pixel ratios only when asked for (1 else).
std::vector<Screen> Screens(bool withRatios = false) {
    // Built anew for each call, so an index, and the monitor handle made from it, names the same
    // screen only while the set and order of screens stay as they are.
    std::vector<Screen> screens;
    if (gScreenWidth > 0 && gScreenHeight > 0) {
        qreal ratio = 1;
        // The ratio has to come from Qt on the UI thread; callers that do not need it are spared
        // the wait.
        if (withRatios) RunOnUiThread([&] {
            if (const QScreen* primary = QGuiApplication::primaryScreen()) ratio = primary->devicePixelRatio();
        });
        const RECT all{0, 0, gScreenWidth, gScreenHeight};
        std::lock_guard<std::mutex> lock(gWorkAreaMutex);
        screens.push_back(Screen{all, gWorkArea.value_or(all), true, ratio});
        return screens;
    }
    RunOnUiThread([&] {
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back(Screen{ToRect(screen->geometry()), ToRect(screen->availableGeometry()), screen == primary,
                                     screen->devicePixelRatio()});
    });
    return screens;
}

// The common area of two rectangles, 0 when they merely touch. 0, 0, 100, 100 and 60, 80, 200, 200
// share 40 by 20, which is 800.
long long Overlap(const RECT& a, const RECT& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// How far a rectangle lies from a screen: 0 when they touch or overlap.
long long Distance(const RECT& a, const RECT& b) {
    // On each axis at most one of the two gaps is positive, and 0 stands when neither is. The
    // result stays squared, which is enough for comparing: gaps of 3 and 4 give 25.
    const long long dx = std::max<long long>({0, b.left - a.right, a.left - b.right});
    const long long dy = std::max<long long>({0, b.top - a.bottom, a.top - b.bottom});
    return dx * dx + dy * dy;
}

// Counts from 1, so that the first screen does not get the null handle; GetMonitorInfoW and
// GetDpiForMonitor subtract the 1 again.
HMONITOR MonitorHandle(std::size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

}  // namespace

// The screen sharing the largest area wins, the earlier one on a tie. The flags matter only when
// no screen overlaps the rectangle.
HMONITOR MonitorFromRect(const RECT* lprc, DWORD dwFlags) {
    if (lprc == nullptr) return nullptr;
    const std::vector<Screen> screens = Screens();
    // An index past the end stands for no overlap found yet.
    std::size_t best = screens.size();
    long long most = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const long long area = Overlap(*lprc, screens[i].monitor);
        if (area > most) {
            most = area;
            best = i;
        }
    }
    if (best < screens.size()) return MonitorHandle(best);
    if (screens.empty() || dwFlags == MONITOR_DEFAULTTONULL) return nullptr;
    if (dwFlags == MONITOR_DEFAULTTOPRIMARY) {
        for (std::size_t i = 0; i < screens.size(); ++i)
            if (screens[i].primary) return MonitorHandle(i);
        return MonitorHandle(0);
    }
    // Any other flag value ends here, with the nearest screen; equal distances keep the lower
    // index.
    best = 0;
    for (std::size_t i = 1; i < screens.size(); ++i)
        if (Distance(*lprc, screens[i].monitor) < Distance(*lprc, screens[best].monitor)) best = i;
    return MonitorHandle(best);
}

// The point becomes a rectangle of one pixel, because an empty one would have no area in common
// with any screen.
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags) {
    const RECT point{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return MonitorFromRect(&point, dwFlags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
    RECT rc{};
    if (!GetWindowRect(hwnd, &rc)) return nullptr;
    // An empty window is a point, which lies on a screen or does not.
    if (rc.right <= rc.left) rc.right = rc.left + 1;
    if (rc.bottom <= rc.top) rc.bottom = rc.top + 1;
    return MonitorFromRect(&rc, dwFlags);
}

// The caller must fill in cbSize first. A handle whose index lies past the present list of
// screens, as after one was unplugged, is refused.
BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* lpmi) {
    if (lpmi == nullptr || lpmi->cbSize != sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<Screen> screens = Screens();
    const std::size_t index = reinterpret_cast<std::uintptr_t>(hMonitor) - 1;
    if (hMonitor == nullptr || index >= screens.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpmi->rcMonitor = screens[index].monitor;
    lpmi->rcWork = screens[index].work;
    lpmi->dwFlags = screens[index].primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

// Scales 96, the value for a ratio of 1, by the screen's ratio and rounds: 1.5 gives 144. Both
// axes get the same number, and the kind of DPI asked for makes no difference.
HRESULT GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE, UINT* dpiX, UINT* dpiY) {
    if (dpiX == nullptr || dpiY == nullptr) return E_INVALIDARG;
    const std::vector<Screen> screens = Screens(true);
    const std::size_t index = reinterpret_cast<std::uintptr_t>(hmonitor) - 1;
    if (hmonitor == nullptr || index >= screens.size()) return E_INVALIDARG;
    *dpiX = *dpiY = static_cast<UINT>(std::lround(96 * screens[index].ratio));
    return S_OK;
}

// The rectangle is copied, so the caller's need not last; null takes the override back.
void SetWorkAreaOverride(const RECT* work) {
    std::lock_guard<std::mutex> lock(gWorkAreaMutex);
    if (work != nullptr) gWorkArea = *work;
    else gWorkArea.reset();
}

// Setting a name again replaces its value without reporting the earlier one.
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

// Text properties have their own map, so one name can hold a handle and a text side by side. An
// empty text removes the entry, and GetPropTextW answers empty for both an empty and a missing
// one.
BOOL SetPropTextW(HWND hwnd, LPCWSTR lpString, std::u16string_view text) {
    if (lpString == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Folded before the lock: folding goes through Qt and needs no registry.
    std::u16string key = detail::FoldName(lpString);
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (text.empty()) it->second->textProps.erase(key);
    else it->second->textProps[std::move(key)] = std::u16string(text);
    return TRUE;
}

// Returns a copy made under the lock, so it stays valid when another thread changes the property
// or the window goes.
std::u16string GetPropTextW(HWND hwnd, LPCWSTR lpString) {
    if (lpString == nullptr) return {};
    std::u16string key = detail::FoldName(lpString);
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) return {};
    auto p = it->second->textProps.find(key);
    return p == it->second->textProps.end() ? std::u16string() : p->second;
}

// Hands the value back, so the caller can release what it refers to; a text stored under the same
// name stays.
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
