// The smallest Qt Widgets program that shows what the dock shows: one
// 128 x 128 window, painted. lean_bench.py sets the dock's start-up and
// memory against it.
//
//   bare_window once   show, paint once and exit
//   bare_window idle   show, paint, print "painted", then wait on standard
//                      input: "report" prints "memory: rss=KB" (VmRSS of
//                      /proc/self/status, as the dock's "print memory" does),
//                      "quit" or the end of the input exits
//   ... caption        either of them also drawing one line of text under
//                      the square, as a dock draws its icon's caption: what
//                      text costs any program that shows some
#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::to_string(std::stol(line.substr(6)));
    return "0";
}

class BareWindow : public QWidget {
public:
    BareWindow(bool bOnce, bool bCaption) : bOnce_(bOnce), bCaption_(bCaption) { setFixedSize(128, 128); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect().adjusted(8, 8, -8, -8), QColor(90, 110, 140, 160));
        if (bCaption_) {
            p.setPen(Qt::white);
            p.drawText(QRect(0, 100, 128, 28), Qt::AlignCenter, QStringLiteral("Cat and Bird"));
        }
        if (bPainted_) return;
        bPainted_ = true;
        // Quit once the paint has been handed on, not inside it.
        if (bOnce_) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else {
            std::printf("painted\n");
            std::fflush(stdout);
        }
    }

private:
    bool bOnce_;
    bool bCaption_;
    bool bPainted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string szMode = argc > 1 ? argv[1] : "";
    const bool bCaption = argc > 2 && std::strcmp(argv[2], "caption") == 0;
    if ((szMode != "once" && szMode != "idle") || (argc > 2 && !bCaption)) {
        std::fprintf(stderr, "Usage: bare_window once|idle [caption]\n"
                             "  once     show one 128 x 128 window, paint it once and exit\n"
                             "  idle     show it, print 'painted', then read 'report' or 'quit' lines\n"
                             "  caption  also draw a line of text in it\n");
        return 2;
    }
    QApplication app(argc, argv);
    BareWindow window(szMode == "once", bCaption);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(szMode == "idle");
    std::string szPending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        szPending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = szPending.find('\n')) != std::string::npos;) {
            const std::string szLine = szPending.substr(0, end);
            szPending.erase(0, end + 1);
            if (szLine == "report") {
                std::printf("memory: rss=%s\n", ResidentKb().c_str());
                std::fflush(stdout);
            } else if (szLine == "quit") {
                QCoreApplication::quit();
            }
        }
    });
    return app.exec();
}
