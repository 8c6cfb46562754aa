// The dock's window: a frameless, translucent panel with the icons on it,
// moved by dragging it anywhere (an icon included), with a small menu of its
// own on Ctrl + right click.
#pragma once

#include <QPoint>
#include <QWidget>

class DockWindow : public QWidget {
public:
    // menuAllowed: false under a script, where nobody could answer the menu.
    explicit DockWindow(bool menuAllowed);

    // A left press on the dock, its moves and its release, in global
    // coordinates. Once the pointer has gone further than the platform's
    // drag distance the press moves the window and is no click any more.
    void PressAt(QPoint global);
    bool MoveTo(QPoint global);     // true while the press is a drag
    bool ReleaseAt(QPoint global);  // true when the press was a drag

    void ShowMenu(QPoint global);
    void ShowAbout();
    bool StayOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    void SetStayOnTop(bool on);
    // Where the window really stands on the screen (not where Qt last heard
    // it was), and whether the user ever moved it.
    QPoint Place() const;
    bool Moved() const { return moved_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool menuAllowed_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool moved_ = false;
    QPoint pressGlobal_;
    QPoint pressWindowPos_;
};
