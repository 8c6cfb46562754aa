// One docklet on the dock: its icon, the overlay over it and the label under
// it (the widget's tooltip is the docklet's, DockletSetToolTip); mouse input becomes the docklet's entry points, except a press that
// drags the dock and Ctrl + right click, the dock's own menu.
#pragma once

#include <QTimer>
#include <QWidget>

struct DockletIcon;
class DockWindow;

class IconWidget : public QWidget {
public:
    static constexpr int kIconSize = 128;

    IconWidget(DockletIcon* icon, DockWindow* dock);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    DockletIcon* icon_;
    DockWindow* dock_;
    QTimer holdTimer_;
    bool held_ = false;
    bool pressed_ = false;
};
