/*
 * Decodes part of a picture on a worker thread of lower priority and hands the result over under a
 * mutex. Starter and worker share ownership of the decode, so either may let go first. One
 * callback, run on the worker, tells both of new rows and of the end.
 */
#include "pipeline/background.h"

#include <utility>

#ifdef _WIN32
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <system_error>
#else
#include <sys/resource.h>

#include <thread>
#endif

namespace vellora {

void give_way_to_the_ui() {
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
    // On Linux a nice value belongs to the thread. Five steps down: about a third of the
    // weight of a normal thread, still a fair share beside a busy drawing program.
    constexpr int kNiceness = 5;
    setpriority(PRIO_PROCESS, 0, kNiceness);
#endif
}

#ifdef _WIN32
namespace {
unsigned __stdcall run_owned_work(void* work) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
    (*owned)();
    return 0;
}
}  // namespace

void run_on_a_thread_of_its_own(std::function<void()> work) {
    // The function goes to the heap because this call may return before the new thread has read
    // it.
    auto* owned = new std::function<void()>(std::move(work));
    const uintptr_t thread = _beginthreadex(nullptr, 0, run_owned_work, owned, 0, nullptr);
    if (thread == 0) {
        delete owned;
        throw std::system_error(errno, std::generic_category(), "a thread of its own");
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}
#else
// A std::thread destroyed while still joinable ends the program, hence the detach.
void run_on_a_thread_of_its_own(std::function<void()> work) { std::thread(std::move(work)).detach(); }
#endif

std::shared_ptr<BackgroundDecode> BackgroundDecode::start(Codec& codec, Picture picture, int reduction,
                                                          Bounds part, std::function<void()> done) {
    auto decode = std::make_shared<BackgroundDecode>(reduction, part);
    // Set before the thread starts, so the worker can read told_ without the lock.
    decode->told_ = done;
    // Nobody waits for the thread: it keeps what it works on alive but the codec.
    run_on_a_thread_of_its_own([&codec, picture = std::move(picture), decode, done = std::move(done)] {
        give_way_to_the_ui();
        std::optional<Image> image =
            codec.decode_picture_part(picture, decode->reduction_, decode->part_, &decode->watch_);
        {
            // Image and flag change under one lock, so whoever sees done_ turn true finds the
            // result already stored.
            std::lock_guard lock(decode->mutex_);
            decode->image_ = std::move(image);
            decode->done_ = true;
        }
        decode->finished_.notify_all();
        // Called with the mutex released, so the callback may itself call done() or take().
        if (done) done();
    });
    return decode;
}

BackgroundDecode::BackgroundDecode(int reduction, Bounds part) : reduction_(reduction), part_(part) {
    watch_.rows_so_far = [this](Image rows) {
        {
            std::lock_guard lock(mutex_);
            // Each report makes a new image instead of changing the last one, so a reader still
            // holding older rows keeps them intact.
            rows_so_far_ = std::make_shared<const Image>(std::move(rows));
            ++rows_told_;
        }
        if (told_) told_();
    };
}

std::shared_ptr<const Image> BackgroundDecode::rows_so_far() {
    std::lock_guard lock(mutex_);
    return rows_so_far_;
}

int BackgroundDecode::rows_told() {
    std::lock_guard lock(mutex_);
    return rows_told_;
}

bool BackgroundDecode::wait_until(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return finished_.wait_until(lock, until, [this] { return done_; });
}

void BackgroundDecode::wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
}

bool BackgroundDecode::done() {
    std::lock_guard lock(mutex_);
    return done_;
}

std::optional<Image> BackgroundDecode::take() {
    std::lock_guard lock(mutex_);
    rows_so_far_.reset();
    // A plain move would leave the optional holding a moved-from image; the exchange empties it,
    // so a second take gives nullopt although done_ stays true.
    return std::exchange(image_, std::nullopt);
}

}  // namespace vellora
