// Fetching a picture from the web for the user: what a surface's downloader is asked, what it
// tells while it runs and how it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vellora {

// What a download asks the server for: the kinds of picture the program decodes, and none it
// does not (no AVIF), so that a server that offers several sends one that shows.
inline constexpr char kAcceptedPictures[] = "image/webp,image/png,image/jpeg,image/gif,image/tiff,image/bmp;q=0.9";

struct DownloadLimits {
    int redirects = 5;
    std::chrono::milliseconds connect{10'000};  // until the server's answer begins
    std::chrono::milliseconds whole{60'000};
    uint64_t bytes = uint64_t{256} << 20;       // told by Content-Length or counted as it comes
    uint64_t header_bytes = uint64_t{64} << 10;  // the status line and headers of any one answer
};

enum class DownloadEnd {
    Done,
    NoConnection,      // no network, no such host, connection refused or cut
    Insecure,          // the server's certificate is not trusted
    HttpError,         // the server answered with a status other than success
    TooLarge,
    TimedOut,
    TooManyRedirects,
    BadHeaders,        // an answer's headers are over header_bytes, or cannot be read
    Encoded,           // the bytes come compressed (Content-Encoding), which the request asks not to be
};

struct DownloadResult {
    DownloadEnd end = DownloadEnd::NoConnection;
    int status = 0;     // the HTTP status of the last answer, where one came
    std::string body;   // the bytes as they came, when done
    std::string url;    // where they came from in the end, redirects followed
};

// What a download tells, always on the event loop's thread: progress as bytes arrive (total
// when the server gave one), then its end once.
struct DownloadWatch {
    std::function<void(uint64_t received, std::optional<uint64_t> total)> progress;
    std::function<void(DownloadResult)> done;
};

// A download running off the event loop's thread. Destroying it cancels it: nothing more is told.
class Download {
public:
    virtual ~Download() = default;
};

}  // namespace vellora
