// Work done in the background, behind what the user sees.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "pipeline/codec.h"
#include "pipeline/image.h"

namespace vellora {

// Nothing a picture box shows may hold the user up for longer than this: a paint waits no
// longer for a decode.
inline constexpr std::chrono::milliseconds kLongestPaintWait{100};

// The calling thread runs at a lower priority from now on: a frame being drawn, or a key being
// handled, never waits behind a decode for a processor.
void give_way_to_the_ui();

// Runs work on a thread of its own, which nobody waits for. On Windows it is a thread of the
// system's own: the Windows build's threads library gives the record of a thread let go once it
// had ended to the next thread made while the ended one is still closing, and that next one may
// then never run: a picture box would wait for its decode for good.
void run_on_a_thread_of_its_own(std::function<void()> work);

// A part of a picture (all of it when empty) decoded at 1/reduction on a thread of its own, which
// gives way to the user interface. Whoever started it takes the decode on their own thread once
// it is done, or drops it: a JPEG's decode then ends at its next row. The codec outlives the
// thread: whoever drops a decode waits for it to end before the codec may go.
class BackgroundDecode {
public:
    // Starts the decode; done is called on the decoding thread when it is over.
    static std::shared_ptr<BackgroundDecode> start(Codec& codec, Picture picture, int reduction,
                                                   Bounds part, std::function<void()> done);
    int reduction() const { return reduction_; }
    const Bounds& part() const { return part_; }
    // Whether it is done, waiting for it until then.
    bool wait_until(std::chrono::steady_clock::time_point until);
    void wait();
    bool done();
    // The decode, once done; nullopt while it runs or when the picture did not decode. Taken once.
    std::optional<Image> take();
    // The rows decoded so far while it runs, from the top, where its decoder tells them;
    // and how many times they were told, so that whoever shows them knows when they grew.
    std::shared_ptr<const Image> rows_so_far();
    int rows_told();
    // Nobody will take it: its decode may end early, with nothing.
    void drop() { watch_.dropped.store(true, std::memory_order_relaxed); }

    BackgroundDecode(int reduction, Bounds part);

private:
    const int reduction_;
    const Bounds part_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    DecodeWatch watch_;
    std::optional<Image> image_;
    std::shared_ptr<const Image> rows_so_far_;
    int rows_told_ = 0;
    std::function<void()> told_;  // that rows were told
};

}  // namespace vellora
