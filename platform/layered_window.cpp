// The widget of a layered window: a frameless, translucent tool window that
// paints the picture it was last given at its constant opacity, and turns
// the mouse into the window's messages.
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <mutex>

#include "platform/qt_bridge.h"
#include "platform/ui_thread.h"
#include "platform/window_internal.h"
#include "platform/windows.h"

namespace platform {

namespace {

class LayeredSurface : public QWidget {
public:
    explicit LayeredSurface(HWND hwnd)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), hwnd_(hwnd) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose, false);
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
        if (e->button() == Qt::LeftButton) Send(WM_LBUTTONDOWN, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) Send(WM_MOUSEMOVE, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) Send(WM_LBUTTONUP, e);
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
        const LPARAM l = static_cast<LPARAM>((static_cast<DWORD>(at.y() & 0xFFFF) << 16) | (at.x() & 0xFFFF));
        SendMessageW(hwnd_, msg, msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN ? 1 : 0, l);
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
