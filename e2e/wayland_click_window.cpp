// A Wayland-native window for end-to-end checks under a Wayland compositor: frameless, filled
// with one colour, as large as the screen (or fullscreen), it prints what it gets on standard
// output, one flushed line each:
//   ready WIDTH HEIGHT      once it is on the screen, and "size WIDTH HEIGHT" at each resize
//   active 1|0              when it gains or loses the keyboard
//   click X Y BUTTON        a button press, in the window's own coordinates (Wayland tells a
//                           client nothing else); BUTTON is 1 left, 2 middle, 3 right
//   key CODE                a key press, as Qt's key code (65 for A)
// Usage: QT_QPA_PLATFORM=wayland wayland_click_window [--fullscreen] [RRGGBB]
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {
void say(const char* format, int a, int b = 0, int c = 0) {
    std::printf(format, a, b, c);
    std::fflush(stdout);
}

class ClickWindow : public QWidget {
public:
    explicit ClickWindow(QColor colour) : colour_(colour) {
        setWindowFlag(Qt::FramelessWindowHint);
        setWindowTitle("wayland click window");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), colour_);
        if (!ready_) {
            ready_ = true;
            say("ready %d %d\n", width(), height());
        }
    }
    void resizeEvent(QResizeEvent*) override {
        if (ready_) say("size %d %d\n", width(), height());
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int button = event->button() == Qt::LeftButton    ? 1
                           : event->button() == Qt::MiddleButton ? 2
                           : event->button() == Qt::RightButton  ? 3
                                                                 : 0;
        const QPoint at = event->position().toPoint();
        say("click %d %d %d\n", at.x(), at.y(), button);
    }
    void keyPressEvent(QKeyEvent* event) override { say("key %d\n", event->key()); }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ActivationChange) say("active %d\n", isActiveWindow() ? 1 : 0);
        QWidget::changeEvent(event);
    }

private:
    QColor colour_;
    bool ready_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("vellora-e2e-click-window");
    bool fullscreen = false;
    QColor colour(0x00, 0x80, 0xff);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fullscreen") == 0)
            fullscreen = true;
        else
            colour = QColor(QStringLiteral("#") + QString::fromLatin1(argv[i]));
    }
    ClickWindow window(colour);
    if (fullscreen) {
        window.showFullScreen();
    } else {
        window.resize(QGuiApplication::primaryScreen()->size());
        window.show();
    }
    return app.exec();
}
