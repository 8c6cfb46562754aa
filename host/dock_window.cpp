#include "host/dock_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

#include "host/dock.h"
#include "platform/qt_bridge.h"

namespace {
constexpr qreal kPanelRadius = 18;
}

DockWindow::DockWindow(bool menuAllowed)
    // A tool window: no task bar entry of its own for a dock that is always
    // on the desktop anyway.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), menuAllowed_(menuAllowed) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The dock is hardly ever the active window (a click on an icon opens
    // another): its icons' tooltips show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(QStringLiteral("Zandelle Dock"));
}

void DockWindow::paintEvent(QPaintEvent*) {
    // Only the rounded panel is painted; around it the desktop shows through.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient shade(panel.topLeft(), panel.bottomLeft());
    shade.setColorAt(0, QColor(70, 76, 96, 175));
    shade.setColorAt(1, QColor(22, 24, 32, 195));
    p.setBrush(shade);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.drawRoundedRect(panel, kPanelRadius, kPanelRadius);
}

void DockWindow::showEvent(QShowEvent* e) {
    // A dock is part of the desktop, not a task: no task bar entry, no
    // place in a pager. Set each time, since a new window flag makes a new
    // native window.
    platform::KeepOffTaskBars(this);
    QWidget::showEvent(e);
}

QPoint DockWindow::Place() const { return platform::ClientPositionOnScreen(this); }

void DockWindow::PressAt(QPoint global) {
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = global;
    pressWindowPos_ = Place();
}

bool DockWindow::MoveTo(QPoint global) {
    if (!pressed_) return false;
    const QPoint moved = global - pressGlobal_;
    // A hand never holds quite still: a press that moves a little is still
    // a click.
    if (!dragging_ && moved.manhattanLength() <= QApplication::startDragDistance()) return false;
    dragging_ = true;
    moved_ = true;
    move(pressWindowPos_ + moved);
    return true;
}

bool DockWindow::ReleaseAt(QPoint global) {
    if (!pressed_) return false;
    MoveTo(global);
    pressed_ = false;
    const bool dragged = dragging_;
    dragging_ = false;
    return dragged;
}

void DockWindow::SetStayOnTop(bool on) {
    if (StayOnTop() == on) return;
    // A new window flag makes a new native window, hidden, wherever the
    // platform puts it; the dock stays where the user left it.
    const QPoint at = Place();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    move(at);
    if (visible) show();
}

void DockWindow::ShowAbout() {
    const Dock& dock = Dock::Get();
    QMessageBox::about(this, QStringLiteral("About zandelle-dock"),
                       QStringLiteral("zandelle-dock %1\n\nA small dock that shows the Zandelle docklet: a daily "
                                      "comic strip on your desktop.\n\ndocklet: %2")
                           .arg(QString::fromUtf8(kDockVersion),
                                QString::fromStdString(DescribeDocklet(dock.Options().dockletPath))));
}

void DockWindow::ShowMenu(QPoint global) {
    if (!menuAllowed_) return;
    QMenu menu(this);
    QAction* onTop = menu.addAction(QStringLiteral("Stay on top"));
    onTop->setCheckable(true);
    onTop->setChecked(StayOnTop());
    QAction* about = menu.addAction(QStringLiteral("About zandelle-dock"));
    menu.addSeparator();
    QAction* quit = menu.addAction(QStringLiteral("Quit"));
    // Acted on after the menu has closed, so no window changes under it.
    QAction* chosen = menu.exec(global);
    if (chosen == onTop) SetStayOnTop(!StayOnTop());
    else if (chosen == about) ShowAbout();
    // As Ctrl-C: the event loop ends, and the settings are saved after it.
    else if (chosen == quit) QCoreApplication::exit(0);
}

void DockWindow::mousePressEvent(QMouseEvent* e) {
    // The panel around the icons: there is no docklet here, so any right
    // click is the dock's.
    if (e->button() == Qt::LeftButton) PressAt(e->globalPosition().toPoint());
    else if (e->button() == Qt::RightButton) ShowMenu(e->globalPosition().toPoint());
}

void DockWindow::mouseMoveEvent(QMouseEvent* e) { MoveTo(e->globalPosition().toPoint()); }

void DockWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) ReleaseAt(e->globalPosition().toPoint());
}

void DockWindow::contextMenuEvent(QContextMenuEvent* e) {
    // The menu opened on the press already.
    e->accept();
}

void DockWindow::closeEvent(QCloseEvent* e) {
    // Closing the dock (a window manager's close, Alt+F4) quits it, with the
    // settings saved once the loop has ended.
    e->accept();
    QCoreApplication::exit(0);
}
