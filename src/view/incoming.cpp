#include "view/incoming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "overlay/click_through.h"
#include "platform/files.h"
#include "ui/names.h"
#include "view/loading.h"
#include "web/addresses.h"
#include "web/from_browser.h"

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

bool open_dropped_on_picture(AppState& s, const std::vector<std::string>& paths) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) { return show_chosen_picture(s, path); });
}

bool open_dropped_on_marker(AppState& s, const std::vector<std::string>& paths) {
    if (s.picture_window_closed == 1) {
        // Reopened on the dropped picture rather than the last one, where it was when closed and
        // at once at the picture's own size: a window resized while the window manager still
        // places it may be placed anew, away from where it was. Then shown as a picture chosen is.
        const std::string dropped = first_picture(s, paths);
        if (dropped.empty()) return false;
        s.path_to_open = dropped;
        s.saved_bounds.width = s.rt.picture_file_width(dropped);
        s.saved_bounds.height = s.rt.picture_file_height(dropped);
        show_picture(s);
        show_chosen_picture(s, dropped);
        return true;
    }
    const bool shown = open_dropped_on_picture(s, paths);
    if (shown && !s.rt.window(PictureWindow).visible()) show_picture(s);
    return shown;
}

namespace {
constexpr std::string_view kPastedPrefix = "pasted-";
// The time a kept picture's name gives after the prefix, # for a digit.
constexpr std::string_view kPastedStamp = "########-######-###";

// "pasted-", the time (UTC, to the millisecond) and the ending.
std::string pasted_name(std::chrono::system_clock::time_point at, const std::string& ending) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(at);
    const long long millis = duration_cast<milliseconds>(at.time_since_epoch()).count() % 1000;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&seconds));
    char name[64];
    std::snprintf(name, sizeof name, "%s%s-%03lld", kPastedPrefix.data(), stamp, millis);
    return name + ending;
}

// Named by the time it was kept, a millisecond later while that name is taken, so that names
// sort oldest first.
std::string unused_pasted_path(const std::string& folder, const std::string& ending) {
    auto at = std::chrono::system_clock::now();
    std::string path = folder + kPathSeparator + pasted_name(at, ending);
    while (path_taken(path)) {
        at += std::chrono::milliseconds(1);
        path = folder + kPathSeparator + pasted_name(at, ending);
    }
    return path;
}

// A name the cache folder gives what it keeps: the prefix, the time, then nothing, or the
// ending's dot or dash. Names made by hand are the user's.
bool is_pasted_name(std::string_view name) {
    if (!name.starts_with(kPastedPrefix)) return false;
    name.remove_prefix(kPastedPrefix.size());
    if (name.size() < kPastedStamp.size()) return false;
    for (size_t i = 0; i < kPastedStamp.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kPastedStamp[i] == '#' ? !digit : name[i] != kPastedStamp[i]) return false;
    }
    const std::string_view ending = name.substr(kPastedStamp.size());
    return ending.empty() || ending.front() == '.' || ending.front() == '-';
}

std::string paste_folder(const AppState& s) {
    return s.rt.cache_dir().empty() ? std::string() : s.rt.cache_dir() + kPathSeparator + "pasted";
}
}  // namespace

std::string keep_in_paste_cache(AppState& s, std::string_view bytes, const std::string& ending) {
    const std::string folder = paste_folder(s);
    if (folder.empty() || !make_folders(folder)) return {};
    // Another copy of the program may take the name between the look and the write.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string path = unused_pasted_path(folder, ending);
        if (write_new_file(path, bytes)) return path;
        if (!path_taken(path)) break;
    }
    return {};
}

void keep_newest_pasted(AppState& s) {
    const std::string folder = paste_folder(s);
    FileSearch search;
    std::vector<std::string> pasted;  // oldest first: the search gives names in order
    for (std::string name = search.find_first(folder + kPathSeparator + "*.*"); !name.empty(); name = search.find_next())
        if (is_pasted_name(name) && plain_file(folder + kPathSeparator + name)) pasted.push_back(name);
    for (size_t i = 0; i + kPastedKept < pasted.size(); ++i) remove_file(folder + kPathSeparator + pasted[i]);
}

void take_transfer(AppState& s, WindowId on, const Transfer& transfer) {
    if (!transfer.files.empty()) {
        if (on == MarkerWindow)
            open_dropped_on_marker(s, transfer.files);
        else
            open_dropped_on_picture(s, transfer.files);
        return;
    }
    if (transfer.picture.empty()) {
        fetch_offered_picture(s, transfer.text);
        return;
    }
    std::string ending(".");
    ending += picture_extension(transfer.picture);
    const std::string path = keep_in_paste_cache(s, transfer.picture, ending);
    if (path.empty()) return;
    const bool shown = on == MarkerWindow ? open_dropped_on_marker(s, {path}) : show_chosen_picture(s, path);
    if (shown) keep_newest_pasted(s);
}

void paste_picture(AppState& s) { take_transfer(s, PictureWindow, s.rt.clipboard()); }

}  // namespace vellora
