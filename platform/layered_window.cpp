// The widget of a layered window: a frameless, translucent tool window that
// paints the picture it was last given at its constant opacity, and turns
// the mouse, the wheel and the keyboard into the window's messages.
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>

#include "platform/bands_internal.h"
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

// What a layered window shows: written by whichever thread updates the
// window, read by the UI thread when it paints. It outlives the widget for
// a thread that updates the window as it goes.
struct LayeredState {
    std::mutex mutex;
    QImage picture;
    std::shared_ptr<DibPixels> dib;  // while picture shows a DIB section's pixels
    int opacity = 0;
    bool hasPicture = false;
    QRect changed;             // in the picture's pixels, since the last flush
    bool flushPosted = false;  // a flush is on its way to the UI thread
};

std::mutex gStatesMutex;
std::map<HWND, std::shared_ptr<LayeredState>> gStates;

std::shared_ptr<LayeredState> StateOf(HWND hwnd) {
    std::lock_guard<std::mutex> lock(gStatesMutex);
    auto it = gStates.find(hwnd);
    return it != gStates.end() ? it->second : nullptr;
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
        sincePaint_.start();
        later_.setSingleShot(true);
        connect(&later_, &QTimer::timeout, this, [this] {
            update(pending_);
            pending_ = QRegion();
        });
        std::lock_guard<std::mutex> lock(gStatesMutex);
        gStates[hwnd_] = state_;
    }
    ~LayeredSurface() override {
        std::lock_guard<std::mutex> lock(gStatesMutex);
        gStates.erase(hwnd_);
    }

    // Paints what changed since the last flush: now on request, else when
    // the event loop comes to it.
    void Flush(bool now) {
        QRect changed;
        bool shared = false;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            changed = state_->changed;
            state_->changed = QRect();
            state_->flushPosted = false;
            shared = state_->dib != nullptr;
        }
        if (changed.isEmpty()) return;
        // Device pixels to the widget's own, rounded outwards.
        const qreal ratio = devicePixelRatioF();
        const QRect area = QRectF(changed.x() / ratio, changed.y() / ratio, changed.width() / ratio,
                                  changed.height() / ratio)
                               .toAlignedRect();
        if (now) {
            repaint(area);
        } else if (!shared) {
            update(pending_.united(area));
            pending_ = QRegion();
            later_.stop();
        } else {
            // A worker's steps into a shared buffer come faster than a
            // screen shows them: painted at most once a screen refresh,
            // each time the latest step, and the drawing of the next step
            // never waits for the painting of one nobody would see.
            pending_ |= area;
            if (later_.isActive()) return;
            const qreal hz = screen() != nullptr && screen()->refreshRate() > 0 ? screen()->refreshRate() : 60;
            const qint64 wait = static_cast<qint64>(1000 / hz) - sincePaint_.elapsed();
            if (wait > 0) {
                later_.start(static_cast<int>(wait));
            } else {
                update(pending_);
                pending_ = QRegion();
            }
        }
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        sincePaint_.restart();
        // In device pixels, the picture's own: one of its pixels to one of
        // the screen's, whatever the device pixel ratio.
        const qreal ratio = devicePixelRatioF();
        const QRect area = QRectF(e->rect().x() * ratio, e->rect().y() * ratio, e->rect().width() * ratio,
                                  e->rect().height() * ratio)
                               .toAlignedRect();
        std::lock_guard<std::mutex> lock(state_->mutex);
        std::unique_lock<std::mutex> pixels;
        if (state_->dib != nullptr) pixels = std::unique_lock<std::mutex>(state_->dib->mutex);
        const QImage& picture = state_->picture;
        const int opacity = state_->opacity;
        const QRect shown = area.intersected(picture.rect());
        auto paint = [&](QPainter& p) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            if (opacity == 255 && shown == area) {
                // Every pixel of the area replaced: a plain copy.
                p.drawImage(shown.topLeft(), picture, shown);
                return;
            }
            p.fillRect(area, Qt::transparent);
            if (opacity == 0 || shown.isEmpty()) return;
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setOpacity(opacity / 255.0);
            p.drawImage(shown.topLeft(), picture, shown);
        };
        // A large area straight into the window's own pixels, on several
        // threads (a fade step of a large strip is most of the window); only
        // for a rectangle: a painter clips to any other region, outside
        // which nothing reaches the screen until the next paint.
        QBackingStore* store = backingStore();
        auto* surface = store != nullptr ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
        if (surface != nullptr && surface->depth() == 32 && e->region().rectCount() == 1 &&
            surface->rect().contains(area) && detail::PaintInBands(*surface, area, paint))
            return;
        QPainter p(this);
        p.scale(1 / ratio, 1 / ratio);
        paint(p);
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
    const std::shared_ptr<LayeredState> state_ = std::make_shared<LayeredState>();
    // Painting a shared buffer at most once a screen refresh (UI thread).
    QElapsedTimer sincePaint_;
    QTimer later_;
    QRegion pending_;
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

BOOL UpdateLayeredWindowIndirect(HWND hwnd, const UPDATELAYEREDWINDOWINFO* info) {
    if (info == nullptr || info->cbSize != sizeof(UPDATELAYEREDWINDOWINFO)) return FALSE;
    if (!(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_LAYERED)) return FALSE;
    const QImage* pixels = PixelsOfBitmapHandle(info->hbmSrc);
    if (pixels == nullptr) return FALSE;
    const std::shared_ptr<LayeredState> state = StateOf(hwnd);
    if (state == nullptr) return FALSE;
    const int opacity = info->pblend != nullptr ? info->pblend->SourceConstantAlpha : 255;
    if (info->pptDst != nullptr || info->psize != nullptr) {
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        const int x = info->pptDst ? info->pptDst->x : rc.left, y = info->pptDst ? info->pptDst->y : rc.top;
        const int cx = info->psize ? info->psize->cx : rc.right - rc.left;
        const int cy = info->psize ? info->psize->cy : rc.bottom - rc.top;
        if (x != rc.left || y != rc.top || cx != rc.right - rc.left || cy != rc.bottom - rc.top)
            SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    bool post = false;
    {
        // The window shares the pixels: device bitmaps never change once
        // made, and a DIB section's are guarded while drawn on and while
        // painted. A fade of a large strip would otherwise copy a whole
        // picture every step.
        std::lock_guard<std::mutex> lock(state->mutex);
        const QRect all(QPoint(0, 0), pixels->size().expandedTo(state->picture.size()));
        QRect changed = all;
        if (info->prcDirty != nullptr && state->hasPicture && pixels->size() == state->picture.size())
            changed = QRect(QPoint(info->prcDirty->left, info->prcDirty->top),
                            QPoint(info->prcDirty->right - 1, info->prcDirty->bottom - 1))
                          .intersected(all);
        state->picture = *pixels;
        state->dib = DibOfBitmapHandle(info->hbmSrc);
        state->opacity = opacity;
        state->hasPicture = true;
        state->changed |= changed;
        post = !state->flushPosted;
        state->flushPosted = true;
    }
    {
        std::lock_guard<std::mutex> lock(gObserverMutex);
        if (gObserver) gObserver(hwnd, opacity, pixels->width(), pixels->height());
    }
    // On the UI thread painted at once (a fade it runs itself shows each of
    // its steps). As on Windows, an update from another thread does not
    // wait for the window's thread: the event loop paints it, once for
    // every update that came meanwhile.
    auto flush = [hwnd](bool now) {
        if (auto* surface = dynamic_cast<LayeredSurface*>(detail::WindowWidget(hwnd))) surface->Flush(now);
    };
    if (IsUiThread()) flush(true);
    else if (post && !PostToUiThread([flush] { flush(false); })) return FALSE;
    return TRUE;
}

BOOL UpdateLayeredWindow(HWND hwnd, void* hdcDst, const POINT* pptDst, const SIZE* psize, HBITMAP hbmSrc,
                         const POINT* pptSrc, COLORREF crKey, const BLENDFUNCTION* pblend, DWORD dwFlags) {
    const UPDATELAYEREDWINDOWINFO info{sizeof(UPDATELAYEREDWINDOWINFO), hdcDst, pptDst, psize, hbmSrc, pptSrc,
                                       crKey, pblend, dwFlags, nullptr};
    return UpdateLayeredWindowIndirect(hwnd, &info);
}

bool LayeredWindowPicture(HWND hwnd, QImage* picture, int* opacity) {
    const std::shared_ptr<LayeredState> state = StateOf(hwnd);
    if (state == nullptr) return false;
    qreal ratio = 1;
    RunOnUiThread([&] {
        if (QWidget* surface = detail::WindowWidget(hwnd)) ratio = surface->devicePixelRatioF();
    });
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->hasPicture) return false;
    if (picture) {
        if (state->dib != nullptr) {
            std::lock_guard<std::mutex> pixels(state->dib->mutex);
            *picture = state->picture.copy();
        } else {
            *picture = state->picture;
        }
        if (ratio != picture->devicePixelRatio()) picture->setDevicePixelRatio(ratio);
    }
    if (opacity) *opacity = state->opacity;
    return true;
}

const void* LayeredWindowPixels(HWND hwnd) {
    const std::shared_ptr<LayeredState> state = StateOf(hwnd);
    if (state == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->hasPicture ? static_cast<const void*>(state->picture.constBits()) : nullptr;
}

}  // namespace platform
