// Vellora on the desktop: the Qt surface over the runtime, the program's handlers over it.
#include <QApplication>
#include <QDir>

#include "app/app_state.h"
#include "app/lifecycle.h"
#include "platform/qt/qt_codec.h"
#include "platform/qt/qt_surface.h"
#include "ui/wiring.h"

int main(int argc, char** argv) {
    // Positioning and stacking frameless windows needs X11; Wayland forbids both.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    vellora::QtCodec codec;
    vellora::QtSurface surface(codec);
    vellora::Runtime runtime(surface, codec);
    runtime.set_program_dir(QDir::toNativeSeparators(QApplication::applicationDirPath()).toStdString());
    static vellora::AppState state(runtime);
    vellora::build_program(state);
    vellora::start_program(state);
    runtime.run_message_loop();
    runtime.exit_program(0);
}
