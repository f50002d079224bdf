/*
 * Turns the program's arguments into a CommandLine and builds the texts printed for help and
 * version. The arguments are read once from left to right, and the first one that settles the
 * matter returns at once, so later ones go unread: `a.png b.png --help` is refused at `b.png`.
 * Refusals and the help text list the language codes from the same table that checks them.
 */
#include "app/command_line.h"

#include "ui/texts.h"

namespace vellora {

namespace {
// A lone `-` or an empty argument is no option and falls through to the picture's path.
bool is_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

std::string language_codes() {
    std::string codes;
    for (const Language& l : languages()) codes += (codes.empty() ? "" : ", ") + std::string(l.code);
    return codes;
}
}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    bool options_end = false;
    bool language_next = false;
    for (const std::string& arg : args) {
        if (language_next || (!options_end && arg.starts_with("--lang="))) {
            // `--lang=` is 7 characters long, so `--lang=en` leaves `en`. After a bare `--lang`
            // the next argument is the code whatever it looks like: `--lang --help` is refused as
            // a language.
            const std::string code = language_next ? arg : arg.substr(7);
            language_next = false;
            if (!language_of(code))
                return {CommandLine::Action::Refuse, {}, "no language " + code + " (one of " + language_codes() + ")"};
            // A repeated `--lang` replaces the earlier choice.
            line.language = code;
        } else if (!options_end && arg == "--lang") {
            language_next = true;
        } else if (!options_end && arg == "--") {
            // From here on even `-x.png` or a second `--` is taken as a path.
            options_end = true;
        } else if (!options_end && (arg == "--help" || arg == "-h")) {
            return {CommandLine::Action::PrintHelp, {}, {}};
        } else if (!options_end && arg == "--version") {
            return {CommandLine::Action::PrintVersion, {}, {}};
        } else if (!options_end && is_option(arg)) {
            return {CommandLine::Action::Refuse, {}, "unknown option " + arg + " (try --help)"};
        } else if (!line.path.empty()) {
            return {CommandLine::Action::Refuse, {}, "one picture at a time (try --help)"};
        } else {
            line.path = arg;
        }
    }
    if (language_next) return {CommandLine::Action::Refuse, {}, "--lang needs a language (one of " + language_codes() + ")"};
    return line;
}

std::string help_text() {
    return "Usage: vellora [PICTURE]\n"
           "Shows a reference picture in a window that floats above other programs.\n"
           "With PICTURE, shows that picture; without, the one shown last.\n"
           "\n"
           "  --lang CODE    show the interface in this language from now on: " + language_codes() + "\n"
           "  -h, --help     show this text and exit\n"
           "      --version  show the version and exit\n";
}

std::string version_text() { return std::string("Vellora ") + VELLORA_VERSION + "\n"; }

}  // namespace vellora
