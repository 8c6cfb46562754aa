// The widget of a layered window: a frameless, translucent tool window that
// paints the picture it was last given at its constant opacity, and turns
// the mouse, the wheel and the keyboard into the window's messages.
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <mutex>

#include "platform/qt_bridge.h"
#include "platform/ui_thread.h"
#include "platform/window_internal.h"
#include "platform/windows.h"

namespace platform {

namespace {

// The virtual key of a key, or 0 for one that has none here.
int VirtualKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
    }
}

int ModifierBits(Qt::KeyboardModifiers mods) {
    return ((mods & Qt::ShiftModifier) ? detail::kShiftDown : 0) |
           ((mods & Qt::ControlModifier) ? detail::kControlDown : 0) |
           ((mods & Qt::AltModifier) ? detail::kAltDown : 0);
}

LPARAM PointParam(QPoint p) {
    return static_cast<LPARAM>((static_cast<DWORD>(p.y() & 0xFFFF) << 16) | static_cast<DWORD>(p.x() & 0xFFFF));
}

class LayeredSurface : public QWidget {
public:
    explicit LayeredSurface(HWND hwnd)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), hwnd_(hwnd) {
        setAttribute(Qt::WA_TranslucentBackground);
        // Shown without taking the focus from whoever has it; the window's
        // owner asks for it (SetForegroundWindow), and a click gives it.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose, false);
        setFocusPolicy(Qt::ClickFocus);
        setMouseTracking(false);
    }

    void SetPicture(const QImage& picture, int opacity) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            picture_ = picture;
            opacity_ = opacity;
            hasPicture_ = true;
        }
        // Painted now: a fade is a run of these calls without a pause.
        repaint();
    }

    bool Picture(QImage* picture, int* opacity) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!hasPicture_) return false;
        if (picture) *picture = picture_;
        if (opacity) *opacity = opacity_;
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        std::lock_guard<std::mutex> lock(mutex_);
        p.setOpacity(opacity_ / 255.0);
        p.drawImage(0, 0, picture_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // A click makes the window the active one, as on Windows, so the
        // keys that follow reach it.
        if (!isActiveWindow()) activateWindow();
        if (e->button() == Qt::LeftButton) Send(WM_LBUTTONDOWN, e);
        else if (e->button() == Qt::RightButton) Send(WM_RBUTTONDOWN, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) Send(WM_MOUSEMOVE, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) Send(WM_LBUTTONUP, e);
        else if (e->button() == Qt::RightButton) Send(WM_RBUTTONUP, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const int vk = VirtualKey(e->key());
        // The menu key is the window's menu: Qt sends a context menu event
        // for it besides.
        if (vk == 0 || vk == VK_APPS) {
            e->ignore();
            return;
        }
        detail::ScopedInputModifiers modifiers(ModifierBits(e->modifiers()));
        SendMessageW(hwnd_, WM_KEYDOWN, static_cast<WPARAM>(vk), e->isAutoRepeat() ? (1 | (1 << 30)) : 1);
    }
    void wheelEvent(QWheelEvent* e) override {
        // A notch is 120 in both; a touchpad's smaller steps add up in the
        // window procedure, as on Windows.
        const int delta = e->angleDelta().y();
        if (delta == 0) return;
        const int keys = ((e->modifiers() & Qt::ShiftModifier) ? 0x0004 : 0) |
                         ((e->modifiers() & Qt::ControlModifier) ? 0x0008 : 0);
        detail::ScopedInputModifiers modifiers(ModifierBits(e->modifiers()));
        SendMessageW(hwnd_, WM_MOUSEWHEEL, (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16) | keys,
                     PointParam(e->globalPosition().toPoint()));
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        // The mouse's menu comes with the right button's release.
        if (e->reason() == QContextMenuEvent::Mouse) return;
        SendMessageW(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_), -1);
    }
    void closeEvent(QCloseEvent* e) override {
        // The system's close command is the window's WM_CLOSE; the window
        // procedure decides.
        e->ignore();
        SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    }

private:
    void Send(UINT msg, QMouseEvent* e) {
        // Client coordinates against where the window is now, not where the
        // X server had it when the event was made: during a drag a motion
        // event can be older than the last move, and the window would run
        // ahead of the pointer.
        RECT rc{};
        GetWindowRect(hwnd_, &rc);
        const QPoint at = e->globalPosition().toPoint() - QPoint(rc.left, rc.top);
        // MK_LBUTTON or MK_RBUTTON while that button is down.
        const WPARAM keys = msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN ? 1 : msg == WM_RBUTTONDOWN ? 2 : 0;
        SendMessageW(hwnd_, msg, keys, PointParam(at));
    }

    HWND hwnd_;
    std::mutex mutex_;
    QImage picture_;
    int opacity_ = 0;
    bool hasPicture_ = false;
};

}  // namespace

namespace {
std::mutex gObserverMutex;
std::function<void(HWND, int, int, int)> gObserver;
}  // namespace

void SetLayeredWindowObserver(std::function<void(HWND hwnd, int opacity, int width, int height)> observer) {
    std::lock_guard<std::mutex> lock(gObserverMutex);
    gObserver = std::move(observer);
}

namespace detail {
QWidget* CreateLayeredSurface(HWND hwnd) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    return new LayeredSurface(hwnd);
}
}  // namespace detail

BOOL UpdateLayeredWindow(HWND hwnd, void*, const POINT* pptDst, const SIZE* psize, HBITMAP hbmSrc, const POINT*,
                         COLORREF, const BLENDFUNCTION* pblend, DWORD) {
    if (!(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_LAYERED)) return FALSE;
    const QImage* pixels = PixelsOfBitmapHandle(hbmSrc);
    if (pixels == nullptr) return FALSE;
    // Device bitmaps never change once made, so the surface may share the
    // pixels: a fade of a large strip would otherwise copy a whole picture
    // every step and hold it twice.
    const QImage picture = *pixels;
    const int opacity = pblend != nullptr ? pblend->SourceConstantAlpha : 255;
    if (pptDst != nullptr || psize != nullptr) {
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        const int x = pptDst ? pptDst->x : rc.left, y = pptDst ? pptDst->y : rc.top;
        const int cx = psize ? psize->cx : rc.right - rc.left, cy = psize ? psize->cy : rc.bottom - rc.top;
        SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    BOOL ok = FALSE;
    RunOnUiThread([&] {
        auto* surface = dynamic_cast<LayeredSurface*>(detail::WindowWidget(hwnd));
        if (surface == nullptr) return;
        surface->SetPicture(picture, opacity);
        ok = TRUE;
        std::lock_guard<std::mutex> lock(gObserverMutex);
        if (gObserver) gObserver(hwnd, opacity, picture.width(), picture.height());
    });
    return ok;
}

bool LayeredWindowPicture(HWND hwnd, QImage* picture, int* opacity) {
    auto* surface = dynamic_cast<LayeredSurface*>(detail::WindowWidget(hwnd));
    return surface != nullptr && surface->Picture(picture, opacity);
}

}  // namespace platform
