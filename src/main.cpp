// Vellora on the desktop: the Qt surface over the runtime, the program's handlers over it.
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSettings>

#include <cstdio>
#include <filesystem>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/lifecycle.h"
#include "platform/files.h"
#include "platform/qt/qt_codec.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/session.h"
#include "ui/wiring.h"

namespace {
constexpr double kBaseDpi = 96.0;

#ifdef NDEBUG
// Decoders warn about the files they read (a JPEG cut short, a colour profile skipped) and Qt
// about its surroundings; none of it is the user's business. Tests and debug builds keep them.
void keep_serious_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
#endif

// One picture pixel must be one device pixel, so Qt works in device pixels; the scale the user
// asked Qt for (QT_SCALE_FACTOR) goes to the texts alone. Read before the application exists.
double take_user_scale() {
    bool ok = false;
    const double user = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    return ok && user > 0 ? user : 1.0;
}

// How much larger than at 96 dpi texts show: the desktop's font dpi (Xft.dpi) times the user's
// scale. Fonts given in points follow the dpi by themselves; the user's scale is added here.
double text_scale(double user_scale) {
    if (user_scale != 1.0) {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * user_scale);
        QApplication::setFont(font);
    }
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    return std::max(1.0, dpi / kBaseDpi) * user_scale;
}
// What Qt keeps for the program (the open dialog's folders visited and its history) stays in
// the program's own folder, not in a file every Qt program shares: a private folder's name is
// the user's and this program's business alone. With no folder of its own, Qt keeps nothing.
void keep_qt_settings_in(const std::string& config_dir) {
    const QString folder = config_dir.empty() ? QStringLiteral("/dev/null/vellora")
                                              : QFile::decodeName(QByteArray::fromStdString(config_dir));
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

// The folder the program file is in, as the file system's bytes (a folder name need not be
// valid UTF-8); the folder of the name it was started by where the system does not tell.
std::string program_folder(const char* started_as) {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && program.has_parent_path()) return program.parent_path().native();
    return std::filesystem::absolute(started_as).parent_path().native();
}
}  // namespace

int main(int argc, char** argv) {
    const vellora::CommandLine line = vellora::read_command_line({argv + 1, argv + argc});
    switch (line.action) {
        case vellora::CommandLine::Action::PrintHelp:
            std::fputs(vellora::help_text().c_str(), stdout);
            return vellora::kPrintedExitCode;
        case vellora::CommandLine::Action::PrintVersion:
            std::fputs(vellora::version_text().c_str(), stdout);
            return vellora::kPrintedExitCode;
        case vellora::CommandLine::Action::Refuse:
            std::fprintf(stderr, "vellora: %s\n", line.error.c_str());
            return vellora::kUsageExitCode;
        case vellora::CommandLine::Action::Run: break;
    }
#ifdef NDEBUG
    qInstallMessageHandler(keep_serious_messages);
#endif
    // Positioning and stacking frameless windows needs X11; Wayland forbids both.
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!vellora::x_display_reachable()) {
        // In a Wayland session the X display is XWayland's, which the desktop starts itself.
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            std::fprintf(stderr,
                         "vellora: this Wayland session runs no XWayland (DISPLAY=%s), and Vellora "
                         "shows its windows through it; install the xwayland package (Debian: sudo "
                         "apt install xwayland) or turn XWayland on in the desktop's settings, then "
                         "log out and in again\n",
                         qgetenv("DISPLAY").constData());
            return 1;
        }
        std::fprintf(stderr,
                     "vellora: no X display to show the picture on (DISPLAY=%s); start it from a "
                     "desktop session, or set DISPLAY to a running X server, e.g. DISPLAY=:0\n",
                     qgetenv("DISPLAY").constData());
        return 1;
    }
    const double user_scale = take_user_scale();

    vellora::QtCodec codec;
    vellora::QtSurface surface(codec);
    vellora::Runtime runtime(surface, codec);
    runtime.set_program_dir(program_folder(argv[0]));
    runtime.set_config_dir(vellora::user_config_dir());
    keep_qt_settings_in(runtime.config_dir());
    runtime.set_cache_dir(vellora::user_cache_dir());
    static vellora::AppState state(runtime);
    if (!line.path.empty()) state.path_to_open = std::filesystem::absolute(line.path).native();
    state.language_asked = line.language;

    // The picture's file is read while Qt starts, and checked once Qt's image readers work: they
    // need the application.
    codec.wait_for_application();
    vellora::read_start_picture_ahead(state);
    QApplication app(argc, argv);
    codec.application_made();
    QApplication::setQuitOnLastWindowClosed(false);
    vellora::join_session_bus_ahead();
    surface.set_text_scale(text_scale(user_scale));
    vellora::build_program(state);
    vellora::end_session_on_signals_and_display_loss(runtime);
    vellora::start_program(state);
    runtime.run_message_loop();
    runtime.exit_program(0);
}
