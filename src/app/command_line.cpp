/*
 * Turns the arguments into one decision, reading them from left to right. The first one that asks
 * for a text or cannot be accepted decides at once, and those after it are not looked at;
 * otherwise the default action Run is returned with the path found, if there was one.
 */
#include "app/command_line.h"

namespace vellora {

namespace {
// A lone "-" is one character long, so it counts as a picture path.
bool is_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }
}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    bool options_end = false;
    for (const std::string& arg : args) {
        // From here on a dash is part of a name: "-- -h" gives the path "-h".
        if (!options_end && arg == "--") {
            options_end = true;
        } else if (!options_end && (arg == "--help" || arg == "-h")) {
            return {CommandLine::Action::PrintHelp, {}, {}};
        } else if (!options_end && arg == "--version") {
            return {CommandLine::Action::PrintVersion, {}, {}};
        } else if (!options_end && is_option(arg)) {
            return {CommandLine::Action::Refuse, {}, "unknown option " + arg + " (try --help)"};
        } else if (!line.path.empty()) {
            // An empty argument leaves the path empty, so a picture may still follow it.
            return {CommandLine::Action::Refuse, {}, "one picture at a time (try --help)"};
        } else {
            line.path = arg;
        }
    }
    return line;
}

std::string help_text() {
    return "Usage: vellora [PICTURE]\n"
           "Shows a reference picture in a window that floats above other programs.\n"
           "With PICTURE, shows that picture; without, the one shown last.\n"
           "\n"
           "  -h, --help     show this text and exit\n"
           "      --version  show the version and exit\n";
}

std::string version_text() { return std::string("Vellora ") + VELLORA_VERSION + "\n"; }

}  // namespace vellora
