// What the program was started with: nothing (the last picture), a picture to show (open-with,
// a file manager, a terminal), the language to show, or a request for the usage or version text.
#pragma once

#include <string>
#include <vector>

namespace vellora {

struct CommandLine {
    enum class Action { Run, PrintHelp, PrintVersion, Refuse };
    Action action = Action::Run;
    std::string path;   // Run: the picture to show instead of the last one; empty for none
    std::string error;  // Refuse: one line saying why
    std::string language = {};  // Run: the language chosen with --lang; empty for the one kept
};

// The arguments after the program's name.
CommandLine read_command_line(const std::vector<std::string>& args);

std::string help_text();
std::string version_text();

// Exit codes of a start that shows nothing.
inline constexpr int kPrintedExitCode = 0;
inline constexpr int kUsageExitCode = 2;

}  // namespace vellora
