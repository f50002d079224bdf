/*
 * Fetches one picture address over WinHTTP on a background thread and reports to the
 * user-interface thread through window messages. start makes a job shared by both threads, sets
 * two timers on the news window and starts fetch, which blocks in WinHTTP calls. fetch writes its
 * progress into the job under the mutex and posts only the download's number; deliver looks the
 * number up, takes the news out of the job and calls the watch's callbacks. Whichever comes first,
 * the thread's result or a deadline, ends the download. Destroying the handle cancels the job, and
 * messages still queued for it are then ignored.
 */
#include "platform/win32/win_download.h"

#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <mutex>
#include <optional>
#include <string_view>

#include "pipeline/background.h"
#include "platform/win32/utf.h"

namespace vellora {

// What a download's thread and the user-interface thread share.
struct DownloadJob {
    // Stands outside the mutex so that the reading loop can test it on each pass without locking.
    std::atomic<bool> cancelled{false};
    std::mutex mutex;  // guards what follows
    uint64_t received = 0;
    std::optional<uint64_t> total;
    // Set with each chunk and cleared by deliver, so several chunks read before the window gets
    // round to its messages make one progress report.
    bool progress_news = false;
    bool answered = false;  // the server's answer has begun
    // Filled by the thread or by a deadline, whichever finds it empty first, and emptied again by
    // deliver.
    std::optional<DownloadResult> result;
};

namespace {
// The most one read asks for, so a large body comes in steps with the cancel and deadline checks
// between them.
constexpr DWORD kChunk = 256 * 1024;

// Closes a WinHTTP handle when it goes.
struct Handle {
    HINTERNET h = nullptr;
    explicit Handle(HINTERNET handle) : h(handle) {}
    ~Handle() {
        if (h) WinHttpCloseHandle(h);
    }
    // A copy would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    explicit operator bool() const { return h != nullptr; }
};

DownloadEnd end_of_error(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT: return DownloadEnd::TimedOut;
        case ERROR_WINHTTP_REDIRECT_FAILED: return DownloadEnd::TooManyRedirects;
        case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return DownloadEnd::BadHeaders;
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: return DownloadEnd::Insecure;
        // Failures with no end of their own, such as a name that does not resolve or a refused
        // connection, count as no connection.
        default: return DownloadEnd::NoConnection;
    }
}

std::optional<DWORD> query_number(HINTERNET request, DWORD what) {
    DWORD value = 0, size = sizeof(value);
    if (!WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &value, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    return value;
}

// The status line and headers of the last answer, in characters; WinHTTP keeps them whole.
uint64_t header_length(HINTERNET request) {
    // Called without a buffer, the query fails but leaves the size it needs, in bytes, in size;
    // that is all that is wanted here.
    DWORD size = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    return size / sizeof(wchar_t);
}

// The answer's bytes come compressed: a Content-Encoding other than identity.
bool encoded(HINTERNET request) {
    wchar_t coding[64];
    DWORD size = sizeof(coding);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX, coding, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER;  // longer than any coding but a list of them
    // On success size holds the bytes written without the terminating null, so dividing gives the
    // characters.
    std::wstring_view told(coding, size / sizeof(wchar_t));
    while (!told.empty() && told.front() == L' ') told.remove_prefix(1);
    while (!told.empty() && told.back() == L' ') told.remove_suffix(1);
    constexpr std::wstring_view kIdentity = L"identity";
    // The sizes are compared first so that a list such as "identity, gzip" does not pass on its
    // beginning; case is ignored, and an empty value counts as not encoded.
    return !told.empty() && !(told.size() == kIdentity.size() && _wcsnicmp(told.data(), kIdentity.data(), told.size()) == 0);
}

std::optional<uint64_t> content_length(HINTERNET request) {
    // Read as text because the numeric query fills a 32-bit DWORD, which cannot hold lengths of 4
    // GiB and more.
    wchar_t text[32];
    DWORD size = sizeof(text);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long long length = wcstoull(text, &end, 10);
    // If no digits were read, end stays at text and the length is unknown. A number too large for
    // 64 bits becomes the largest value, which the caller's limit then judges.
    return end != text ? std::optional<uint64_t>(length) : std::nullopt;
}

// A redirect's address as an absolute one: some tell the Location as the server wrote it.
std::string absolute_address(const std::string& location, const std::string& from) {
    if (location.find("://") != std::string::npos) return location;
    const size_t host = from.find("://");
    if (host == std::string::npos) return location;
    // The search starts behind the "://", so the slash found is the one that begins the path;
    // without one, origin is the whole of from.
    const size_t path = from.find('/', host + 3);
    const std::string origin = from.substr(0, path);
    // Only the scheme and its colon are kept: with "https" host is 5, and the first 6 characters
    // are "https:".
    if (location.starts_with("//")) return from.substr(0, host + 1) + location;
    if (location.starts_with('/')) return origin + location;
    // A relative location replaces what follows the last slash: z.png told from /x/y.png becomes
    // /x/z.png.
    const std::string folder = path == std::string::npos ? origin + "/" : from.substr(0, from.rfind('/') + 1);
    return folder + location;
}

// Where each redirect leads, told while the request is sent: the address the bytes come from in
// the end. (Asking the request for its address afterwards is not answered everywhere.)
void CALLBACK on_redirect(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
    if (status != WINHTTP_CALLBACK_STATUS_REDIRECT || !context || !information) return;
    const auto* url = static_cast<const wchar_t*>(information);
    // The context is fetch's where, which serves as both base and result, so a relative redirect
    // is resolved against the one before it.
    std::string& where = *reinterpret_cast<std::string*>(context);
    where = absolute_address(narrow(std::wstring_view(url, wcsnlen(url, length))), where);
}

// The whole download, on its own thread; the result, or nothing once cancelled.
DownloadResult fetch(const std::string& address, const DownloadLimits& limits, DownloadJob& job, HWND news,
                     UINT message, WPARAM number) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limits.whole;
    const auto failed = [](DownloadEnd how, int status = 0) { return DownloadResult{how, status, {}, {}}; };
    // The error is read while the return value is made, before the Handle destructors run and
    // could change it.
    const auto last_error = [&] { return failed(end_of_error(GetLastError())); };

    const std::wstring url = widen(address);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // A length of -1 asks for a pointer into url instead of a copy, so url has to outlive parts.
    // The user name and password are not asked for.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return failed(DownloadEnd::NoConnection);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The user name and password an address may carry are never sent nor kept.
    // The fragment stays with the browser.
    std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    extra = extra.substr(0, extra.find(L'#'));
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) + extra;

    Handle session(WinHttpOpen(L"Vellora", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return last_error();
    const int connect = static_cast<int>(limits.connect.count());
    // These limit single steps: resolving, connecting, sending and receiving. The time for the
    // whole download is kept by deadline and by the window's timers.
    WinHttpSetTimeouts(session.h, connect, connect, connect, connect);
    Handle connection(WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
    if (!connection) return last_error();
    Handle request(WinHttpOpenRequest(connection.h, L"GET", path.empty() ? L"/" : path.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return last_error();
    DWORD redirects = static_cast<DWORD>(limits.redirects);
    WinHttpSetOption(request.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof(redirects));
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
    DWORD header_bytes = static_cast<DWORD>(limits.header_bytes);
    WinHttpSetOption(request.h, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &header_bytes, sizeof(header_bytes));
    std::string where = address;
    // Set before sending, since redirects are followed inside the calls below.
    WinHttpSetStatusCallback(request.h, on_redirect, WINHTTP_CALLBACK_FLAG_REDIRECT, 0);
    // The bytes as they are, never compressed, of a kind the program decodes.
    const std::wstring headers = L"Accept-Encoding: identity\r\nAccept: " + widen(kAcceptedPictures) + L"\r\n";
    if (!WinHttpSendRequest(request.h, headers.c_str(), static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                            reinterpret_cast<DWORD_PTR>(&where)) ||
        !WinHttpReceiveResponse(request.h, nullptr))
        return last_error();
    // where is declared after request and so is destroyed before it; the callback that writes to
    // it is taken off first.
    WinHttpSetStatusCallback(request.h, nullptr, 0, 0);
    // Where WinHTTP lets a longer block of headers through (some versions do), it is measured.
    if (header_length(request.h) > limits.header_bytes) return failed(DownloadEnd::BadHeaders);

    {
        const std::lock_guard lock(job.mutex);
        // Told before the status is looked at: an error status is an answer too, and the first
        // deadline no longer applies.
        job.answered = true;
    }
    const int status = static_cast<int>(query_number(request.h, WINHTTP_QUERY_STATUS_CODE).value_or(0));
    // A redirect still seen here is one WinHTTP did not follow; it ends like
    // ERROR_WINHTTP_REDIRECT_FAILED.
    if (status >= 300 && status < 400) return failed(DownloadEnd::TooManyRedirects, status);
    if (status < 200 || status >= 300) return failed(DownloadEnd::HttpError, status);
    if (encoded(request.h)) return failed(DownloadEnd::Encoded, status);
    const std::optional<uint64_t> total = content_length(request.h);
    // Refuses a body announced as too large before reading it; one without a length is caught by
    // the check in the loop.
    if (total && *total > limits.bytes) return failed(DownloadEnd::TooLarge, status);

    std::string body;
    for (;;) {
        // The empty result goes nowhere: start drops it when the job is cancelled.
        if (job.cancelled) return {};
        if (Clock::now() > deadline) return failed(DownloadEnd::TimedOut, status);
        DWORD available = 0;
        // Waits for data; success with 0 available means the body has ended.
        if (!WinHttpQueryDataAvailable(request.h, &available)) return last_error();
        if (available == 0) break;
        const size_t at = body.size();
        const DWORD wanted = std::min(available, kChunk);
        // Checked before the body grows. With a limit of 1000 and 900 read, 200 more make 1100 and
        // end the download; exactly 1000 is allowed.
        if (at + wanted > limits.bytes) return failed(DownloadEnd::TooLarge, status);
        body.resize(at + wanted);
        DWORD read = 0;
        if (!WinHttpReadData(request.h, body.data() + at, wanted, &read)) return last_error();
        // A read may bring less than was asked for; the unused tail is cut so the next chunk
        // follows directly.
        body.resize(at + read);
        {
            const std::lock_guard lock(job.mutex);
            job.received = body.size();
            job.total = total;
            job.progress_news = true;
        }
        PostMessageW(news, message, number, 0);
    }
    if (total && body.size() != *total) return failed(DownloadEnd::NoConnection, status);  // cut short
    return {DownloadEnd::Done, status, std::move(body), where};
}
}  // namespace

// The handle the program holds: cancelling marks the job, whose thread then ends by itself.
class WinDownloads::Running final : public Download {
public:
    Running(WinDownloads& owner, unsigned number, std::shared_ptr<DownloadJob> job, DownloadWatch watch)
        : owner_(owner), number_(number), job_(std::move(job)), watch_(std::move(watch)) {
        // The map holds a plain pointer, which the destructor removes, so the owner has to outlive
        // this handle.
        owner_.running_[number_] = this;
    }
    ~Running() override {
        job_->cancelled = true;
        KillTimer(owner_.news_, answer_timer(number_));
        KillTimer(owner_.news_, whole_timer(number_));
        owner_.running_.erase(number_);
    }
    // A deadline passed: without the server's answer by the first, or an end by the second, the
    // download ends timed out here, whatever the system's own timeouts still wait for.
    void deadline(bool whole) {
        {
            const std::lock_guard lock(job_->mutex);
            // A result already in the job wins, even if its message is still on the way.
            if (job_->result || (!whole && job_->answered)) return;
            job_->result = DownloadResult{DownloadEnd::TimedOut, 0, {}, {}};
        }
        // Stops the thread at its next check; the job itself lives on through the thread's shared
        // pointer.
        job_->cancelled = true;
        deliver();
    }
    void deliver() {
        uint64_t received = 0;
        std::optional<uint64_t> total;
        bool progress = false;
        std::optional<DownloadResult> result;
        {
            // News is taken under the lock and told after it, so the callbacks neither hold up the
            // thread nor run with the mutex locked.
            const std::lock_guard lock(job_->mutex);
            std::swap(progress, job_->progress_news);
            received = job_->received;
            total = job_->total;
            result.swap(job_->result);
        }
        if (progress && watch_.progress) watch_.progress(received, total);
        if (!result) return;
        // Moved to a local because the call may destroy this object and watch_ with it. Clearing
        // watch_ also means done is called once at most: a whole deadline passing after the end
        // finds no callback.
        const std::function<void(DownloadResult)> done = std::move(watch_.done);
        watch_ = {};
        if (done) done(std::move(*result));  // which may destroy this
    }

private:
    WinDownloads& owner_;
    unsigned number_;
    std::shared_ptr<DownloadJob> job_;
    DownloadWatch watch_;
};

std::unique_ptr<Download> WinDownloads::start(const std::string& url, const DownloadLimits& limits,
                                              DownloadWatch watch) {
    const unsigned number = next_++;
    auto job = std::make_shared<DownloadJob>();
    auto running = std::make_unique<Running>(*this, number, job, std::move(watch));
    SetTimer(news_, answer_timer(number), static_cast<UINT>(limits.connect.count()), nullptr);
    SetTimer(news_, whole_timer(number), static_cast<UINT>(limits.whole.count()), nullptr);
    // The thread gets copies and a share of the job, and touches neither this object nor the
    // handle, either of which may go first.
    run_on_a_thread_of_its_own([url, limits, job, news = news_, message = message_, number] {
        DownloadResult result = fetch(url, limits, *job, news, message, number);
        if (job->cancelled) return;
        {
            const std::lock_guard lock(job->mutex);
            if (!job->result) job->result = std::move(result);  // unless a deadline came first
        }
        PostMessageW(news, message, number, 0);
    });
    return running;
}

void WinDownloads::deliver(WPARAM number) {
    const auto found = running_.find(static_cast<unsigned>(number));
    // A number no longer in the map belongs to a handle already destroyed, and its message is
    // dropped.
    if (found != running_.end()) found->second->deliver();
}

bool WinDownloads::timer(WPARAM id) {
    if (id < kFirstTimer) return false;
    // Window timers repeat until killed; a deadline is to pass once.
    KillTimer(news_, id);
    // Two timer ids belong to each download: offsets 6 and 7 both give number 3, the even one for
    // the answer and the odd one for the whole.
    const auto found = running_.find(static_cast<unsigned>((id - kFirstTimer) / 2));
    if (found != running_.end()) found->second->deadline((id - kFirstTimer) % 2 == 1);
    return true;
}

}  // namespace vellora
