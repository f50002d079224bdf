#include "view/incoming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "overlay/click_through.h"
#include "platform/files.h"
#include "ui/names.h"
#include "view/loading.h"

namespace vellora {

namespace {
// The first path that names a file whose header gives a picture size.
std::string first_picture(AppState& s, const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (file_exists(path) && s.rt.picture_file_width(path) > 0 && s.rt.picture_file_height(path) > 0)
            return path;
    return {};
}
}  // namespace

void open_dropped_on_picture(AppState& s, const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (show_chosen_picture(s, path)) return;
}

void open_dropped_on_marker(AppState& s, const std::vector<std::string>& paths) {
    if (s.picture_window_closed == 1) {
        // Reopened on the dropped picture rather than the last one, at the bounds it had when
        // closed; then shown at its own size, as a picture chosen is.
        const std::string dropped = first_picture(s, paths);
        if (dropped.empty()) return;
        s.path_to_open = dropped;
        show_picture(s);
        show_chosen_picture(s, dropped);
        return;
    }
    const bool shown = std::any_of(paths.begin(), paths.end(),
                                   [&](const std::string& path) { return show_chosen_picture(s, path); });
    if (shown && !s.rt.window(PictureWindow).visible()) show_picture(s);
}

namespace {
constexpr std::string_view kPastedPrefix = "pasted-";

// Named by the time it was pasted (UTC, to the millisecond), so that names sort oldest first.
std::string unused_pasted_path(const std::string& folder) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long long millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&seconds));
    char name[64];
    std::snprintf(name, sizeof name, "%s%s-%03lld", kPastedPrefix.data(), stamp, millis);
    std::string path = folder + kPathSeparator + name;
    for (int n = 2; file_exists(path + ".png"); ++n) path = folder + kPathSeparator + name + "-" + std::to_string(n);
    return path + ".png";
}

void keep_newest_pasted(const std::string& folder) {
    FileSearch search;
    std::vector<std::string> pasted;  // oldest first: the search gives names in order
    for (std::string name = search.find_first(folder + kPathSeparator + "*.*"); !name.empty(); name = search.find_next())
        if (name.starts_with(kPastedPrefix)) pasted.push_back(name);
    for (size_t i = 0; i + kPastedKept < pasted.size(); ++i) remove_file(folder + kPathSeparator + pasted[i]);
}
}  // namespace

void paste_picture(AppState& s) {
    const Clipboard clipboard = s.rt.clipboard();
    if (!clipboard.files.empty()) {
        open_dropped_on_picture(s, clipboard.files);
        return;
    }
    if (clipboard.png.empty() || s.rt.cache_dir().empty()) return;
    const std::string folder = s.rt.cache_dir() + kPathSeparator + "pasted";
    if (!make_folders(folder)) return;
    const std::string path = unused_pasted_path(folder);
    if (!write_new_file(path, clipboard.png)) return;
    if (show_chosen_picture(s, path)) keep_newest_pasted(folder);
}

}  // namespace vellora
