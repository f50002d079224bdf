#include "web/from_browser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "aids/drawing_aids.h"
#include "pipeline/decoders.h"
#include "platform/files.h"
#include "ui/texts.h"
#include "view/brief_line.h"
#include "view/incoming.h"
#include "web/addresses.h"

namespace vellora {

namespace {
constexpr std::chrono::milliseconds kFailureShown{2000};
// The bar shows from the start, so that a fetch waiting for its server is seen to run.
constexpr int kLeastProgress = 20;
// Without a size told, the bar goes half way with this many bytes, and on towards its end.
constexpr uint64_t kHalfWayUntold = uint64_t{2} << 20;

int progress_of(uint64_t received, std::optional<uint64_t> total) {
    const uint64_t part = total && *total > 0 ? std::min<uint64_t>(received * 1000 / *total, 1000)
                                              : received * 1000 / (received + kHalfWayUntold);
    return std::max(kLeastProgress, static_cast<int>(part));
}

void show_progress(AppState& s, int thousandths) {
    s.fetch.progress = thousandths;
    apply_drawing_aids(s);
}

// The bar and the pie go back to a practice session's countdown, or away.
void end_progress(AppState& s) {
    s.fetch.running.reset();
    apply_drawing_aids(s);
}

std::string failure_text(DownloadEnd end, int status) {
    switch (end) {
        case DownloadEnd::Done: break;
        case DownloadEnd::NoConnection: return text(Text::FetchNoConnection);
        case DownloadEnd::Insecure: return text(Text::FetchInsecure);
        case DownloadEnd::HttpError: return text_with(Text::FetchHttpError, {std::to_string(status)});
        case DownloadEnd::TooLarge: return text(Text::FetchTooLarge);
        case DownloadEnd::TimedOut: return text(Text::FetchTimedOut);
        case DownloadEnd::TooManyRedirects: return text(Text::FetchTooManyRedirects);
        case DownloadEnd::BadHeaders: return text(Text::FetchBadHeaders);
        case DownloadEnd::Encoded: return text(Text::FetchEncoded);
    }
    return text(Text::FetchNotAPicture);
}

void tell_failure(AppState& s, const std::string& line) { show_brief_line(s, line, kFailureShown); }

// Kept byte for byte in the cache folder, named by the time and the address's own file name,
// and shown as a picture dropped on the red dot is: the picture window comes back for it.
// A picture of a kind the program knows but does not decode is named, so that the user knows why.
std::string not_a_picture_text(std::string_view bytes) {
    const PictureKind kind = kind_of(bytes.substr(0, kKindBytes));
    if (kind == PictureKind::Avif || kind == PictureKind::Heic)
        return text_with(Text::FetchKindNotShown, {kind_name(kind)});
    return text(Text::FetchNotAPicture);
}

void show_fetched(AppState& s, const std::string& bytes, const std::string& name) {
    if (!s.rt.measure_picture_bytes(bytes)) {
        tell_failure(s, not_a_picture_text(bytes));
        return;
    }
    const std::string extension(picture_extension(bytes));
    std::string ending;
    if (!name.empty())
        ending.append("-").append(with_picture_extension(name, extension));
    else if (!extension.empty())
        ending.append(".").append(extension);
    const std::string path = keep_in_paste_cache(s, bytes, ending);
    if (path.empty()) {
        tell_failure(s, text(Text::FetchNotKept));
        return;
    }
    if (!open_dropped_on_marker(s, {path})) {
        remove_file(path);
        tell_failure(s, text(Text::FetchNotAPicture));
        return;
    }
    keep_newest_pasted(s);
}

void fetched(AppState& s, DownloadResult result) {
    end_progress(s);
    if (result.end != DownloadEnd::Done) {
        tell_failure(s, failure_text(result.end, result.status));
        return;
    }
    show_fetched(s, result.body, saved_name(result.url));
}

static_assert(kOfferedTextBytes == DownloadLimits{}.bytes, "a text offered is weighed against a picture's cap");

// Longer than the cap, a text is refused by its length alone, before anything parses, copies or
// decodes it, whatever it holds: a data: address that long is no picture the program takes.
bool offered_too_long(const OfferedText& offered, uint64_t cap) {
    return offered.too_long || std::max({offered.uri_list.size(), offered.moz_url.size(), offered.html.size(),
                                         offered.plain.size()}) > cap;
}

// "connect,whole" in milliseconds.
void read_test_timeouts(DownloadLimits& limits) {
    const char* set = std::getenv("VELLORA_TEST_DOWNLOAD_TIMEOUTS");
    long long connect = 0, whole = 0;
    if (!set || std::sscanf(set, "%lld,%lld", &connect, &whole) != 2 || connect <= 0 || whole <= 0) return;
    limits.connect = std::chrono::milliseconds(connect);
    limits.whole = std::chrono::milliseconds(whole);
}
}  // namespace

DownloadLimits fetch_limits() {
    DownloadLimits limits;
    read_test_timeouts(limits);
    return limits;
}

void fetch_offered_picture(AppState& s, const OfferedText& offered) {
    const DownloadLimits limits = fetch_limits();
    if (offered_too_long(offered, limits.bytes)) {
        tell_failure(s, text(Text::FetchTooLarge));
        return;
    }
    const std::optional<std::string> address = offered_address(offered);
    if (!address) return;
    if (is_data_address(*address)) {
        const std::optional<std::string> bytes = data_address_bytes(*address);
        if (!bytes) return;
        show_fetched(s, *bytes, "");
        return;
    }
    cancel_fetch(s);
    DownloadWatch watch;
    watch.progress = [&s](uint64_t received, std::optional<uint64_t> total) {
        show_progress(s, progress_of(received, total));
    };
    watch.done = [&s](DownloadResult result) { fetched(s, std::move(result)); };
    s.fetch.running = s.rt.download(*address, limits, std::move(watch));
    show_progress(s, kLeastProgress);
}

bool cancel_fetch(AppState& s) {
    if (!s.fetch.running) return false;
    end_progress(s);
    return true;
}

}  // namespace vellora
