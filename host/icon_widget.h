// One docklet on the dock: its icon, the overlay over it and the label under
// it; mouse input becomes the docklet's entry points.
#pragma once

#include <QTimer>
#include <QWidget>

struct DockletIcon;

class IconWidget : public QWidget {
public:
    static constexpr int kIconSize = 128;

    IconWidget(DockletIcon* icon, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    DockletIcon* icon_;
    QTimer holdTimer_;
    bool held_ = false;
    bool pressed_ = false;
};
