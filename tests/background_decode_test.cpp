// Decodes in the background: the decode that comes back, the call that says it is done, and a
// decode dropped before it is done.
#include <atomic>
#include <chrono>
#include <thread>

#include "pipeline/background.h"
#include "support.h"

namespace vellora::testing {
namespace {

using namespace std::chrono_literals;

// The decoding thread gives way to the user interface: on a loaded machine it may wait long for a
// processor. A test waits for what it says until this deadline, which only a fault reaches.
constexpr auto kPatience = 60s;

template <typename Condition>
bool wait_for(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(BackgroundDecode, HandsOverTheDecodeAtItsReductionOnceAndSaysWhenItIsDone) {
    TempDir d;
    SystemCodec codec;
    const Picture picture = Picture::from_encoded(read_file(make_jpeg(d.file("a.jpg"), 400, 300)));
    std::atomic<int> calls{0};
    auto decode = BackgroundDecode::start(codec, picture, 2, {}, [&calls] { ++calls; });
    EXPECT_EQ(decode->reduction(), 2);
    ASSERT_TRUE(decode->wait_until(std::chrono::steady_clock::now() + kPatience));
    EXPECT_TRUE(decode->done());
    std::optional<Image> image = decode->take();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 200);
    EXPECT_EQ(image->height, 150);
    const std::optional<Image> whole = codec.decode_picture_part(picture, 2, {});
    ASSERT_TRUE(whole);
    EXPECT_EQ(image->pixels, whole->pixels);
    EXPECT_FALSE(decode->take());  // taken once
    EXPECT_TRUE(wait_for([&calls] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
}

TEST(BackgroundDecode, WhatDoesNotDecodeComesBackAsNothing) {
    SystemCodec codec;
    auto decode = BackgroundDecode::start(codec, Picture::from_encoded(std::string(900, 'x')), 1, {}, {});
    decode->wait();
    EXPECT_TRUE(decode->done());
    EXPECT_FALSE(decode->take());
}

// Dropped while it runs, a decode finishes on its own and says so; nothing waits for it.
TEST(BackgroundDecode, ADecodeDroppedUnfinishedStillEnds) {
    TempDir d;
    SystemCodec codec;
    const Picture picture = Picture::from_encoded(read_file(make_jpeg(d.file("a.jpg"), 1600, 1200)));
    std::atomic<bool> ended{false};
    BackgroundDecode::start(codec, picture, 1, {}, [&ended] { ended = true; }).reset();
    EXPECT_TRUE(wait_for([&ended] { return ended.load(); }));
}

}  // namespace
}  // namespace vellora::testing
