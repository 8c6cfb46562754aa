#include "host/icon_widget.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "host/dock.h"
#include "host/dock_window.h"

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

IconWidget::IconWidget(DockletIcon* icon, DockWindow* dock) : QWidget(dock), icon_(icon), dock_(dock) {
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
    // The images are drawn from their full size into the 128-point square:
    // the painter knows the screen's pixel ratio, so a 256-pixel icon stays
    // sharp on a screen of two pixels a point.
    const QRectF iconRect((width() - kIconSize) / 2.0, 0, kIconSize, kIconSize);
    if (!icon_->image.isNull()) p.drawImage(iconRect, icon_->image);
    else p.fillRect(iconRect.adjusted(8, 8, -8, -8), QColor(90, 110, 140, 160));
    if (!icon_->overlay.isNull()) p.drawImage(iconRect, icon_->overlay);
    if (!icon_->label.empty()) {
        // White on a dark pill reads on a light desktop and a dark one alike.
        const QFontMetrics metrics(font());
        const QString text =
            metrics.elidedText(QString::fromStdString(icon_->label), Qt::ElideRight, width() - 16);
        const QRectF labelRect(0, kIconSize, width(), kLabelHeight);
        QRectF pill(0, 0, metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
        pill.moveCenter(labelRect.center());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setPen(Qt::white);
        p.drawText(labelRect, Qt::AlignCenter, text);
    }
}

void IconWidget::mousePressEvent(QMouseEvent* e) {
    const QPoint global = e->globalPosition().toPoint();
    if (e->button() == Qt::LeftButton) {
        pressed_ = true;
        held_ = false;
        holdTimer_.start();
        dock_->PressAt(global);
    } else if (e->button() == Qt::RightButton) {
        if (e->modifiers() & Qt::ControlModifier) dock_->ShowMenu(global);
        else CallMouse(icon_, Dock::Get().Library().OnRightButtonClick, e->position().toPoint());
    }
}

void IconWidget::mouseMoveEvent(QMouseEvent* e) {
    // A press that drags the dock is no long press either.
    if (pressed_ && dock_->MoveTo(e->globalPosition().toPoint())) holdTimer_.stop();
}

void IconWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    holdTimer_.stop();
    const bool dragged = dock_->ReleaseAt(e->globalPosition().toPoint());
    if (!held_ && !dragged && rect().contains(e->position().toPoint()))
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
    // The right click went to the docklet (or the dock's menu) on the press;
    // no second menu may open over it.
    e->accept();
}
