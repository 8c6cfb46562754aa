#include "host/icon_widget.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "host/dock.h"

namespace {
constexpr int kHoldMs = 600;
constexpr int kLabelHeight = 24;

void CallMouse(DockletIcon* icon, PFN_OnMouse fn, QPoint at) {
    if (fn == nullptr || icon->instance == nullptr) return;
    platform::POINT pt{at.x(), at.y()};
    platform::SIZE size{IconWidget::kIconSize, IconWidget::kIconSize};
    fn(icon->instance, &pt, &size);
}
}  // namespace

IconWidget::IconWidget(DockletIcon* icon, QWidget* parent) : QWidget(parent), icon_(icon) {
    setFixedSize(kIconSize + 16, kIconSize + kLabelHeight);
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kHoldMs);
    QObject::connect(&holdTimer_, &QTimer::timeout, [this] {
        held_ = true;
        CallMouse(icon_, Dock::Get().Library().OnLeftButtonHeld, mapFromGlobal(QCursor::pos()));
    });
}

void IconWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect iconRect((width() - kIconSize) / 2, 0, kIconSize, kIconSize);
    if (!icon_->image.isNull()) p.drawImage(iconRect, icon_->image);
    else p.fillRect(iconRect.adjusted(8, 8, -8, -8), QColor(90, 110, 140, 160));
    if (!icon_->overlay.isNull()) p.drawImage(iconRect, icon_->overlay);
    if (!icon_->label.empty()) {
        const QRect labelRect(0, kIconSize, width(), kLabelHeight);
        const QString text = QFontMetrics(font()).elidedText(QString::fromStdString(icon_->label), Qt::ElideRight,
                                                             width() - 8);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(labelRect, Qt::AlignCenter, text);
    }
}

void IconWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        pressed_ = true;
        held_ = false;
        holdTimer_.start();
    } else if (e->button() == Qt::RightButton) {
        CallMouse(icon_, Dock::Get().Library().OnRightButtonClick, e->position().toPoint());
    }
}

void IconWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    holdTimer_.stop();
    if (!held_ && rect().contains(e->position().toPoint()))
        CallMouse(icon_, Dock::Get().Library().OnLeftButtonClick, e->position().toPoint());
}

void IconWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The second press of a double click is not a click of its own.
    pressed_ = false;
    holdTimer_.stop();
    CallMouse(icon_, Dock::Get().Library().OnDoubleClick, e->position().toPoint());
}

void IconWidget::contextMenuEvent(QContextMenuEvent* e) {
    // The right click went to the docklet on the press; the dock's own menu
    // must not open over the docklet's.
    e->accept();
}
