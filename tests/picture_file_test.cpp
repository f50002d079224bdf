// Reading picture files: the check each one passes, what of its decode is kept, and the picture
// start-up shows, read while the windows are made.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include "pipeline/picture_file.h"
#include "pipeline/picture_levels.h"
#include "pipeline/read_ahead.h"
#include "support.h"

namespace vellora::testing {
namespace {

using namespace std::chrono_literals;

// Just over the size decoded whole when read.
constexpr int kLargeWidth = 2400, kLargeHeight = 1700;
static_assert(int64_t{kLargeWidth} * kLargeHeight > kDecodedWholeAtOnce);

// What a read keeps of its decode: the reduction and the size, none when nothing is kept.
struct Kept {
    int reduction;
    int width, height;
    bool operator==(const Kept&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Kept& k) {
    return out << "1/" << k.reduction << " " << k.width << "x" << k.height;
}
Kept kept_of(const Picture::Preview& preview) {
    if (!preview.image) return {0, 0, 0};
    return {preview.reduction, preview.image->width, preview.image->height};
}
Kept kept_of(const Picture& picture) { return kept_of(picture.preview()); }

// A picture decoded whole for any part of it is checked by that decode when it is small, and
// keeps it. A JPEG stored upright decodes its top rows alone: with Qt its box decodes it while
// the window is shown; WIC decodes every JPEG whole, so there it is kept as before.
TEST(PictureFile, ASmallPictureDecodedWholeAnywayKeepsItOthersAreCheckedByTheirTopRows) {
    TempDir d;
    SystemCodec codec;
    const std::string small = make_jpeg(d.file("small.jpg"), 300, 200);
    const std::string turned = d.file("turned.jpg");
    write_file(turned, with_orientation(read_file(small), 6));
    const struct {
        const char* what;
        std::string path;
        Kept kept;
    } cases[] = {
        {"small JPEG", small, {0, 0, 0}},  // its top decodes alone: its box decodes it
        {"small JPEG stored turned", turned, {1, 200, 300}},
        {"small PNG", make_png(d.file("small.png"), 120, 90), {0, 0, 0}},
        {"small BMP stored bottom row first", make_bmp(d.file("small.bmp"), 120, 90), {1, 120, 90}},
        {"large JPEG", make_jpeg(d.file("large.jpg"), kLargeWidth, kLargeHeight), {0, 0, 0}},
        {"large BMP", make_bmp(d.file("large.bmp"), kLargeWidth, kLargeHeight), {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = read_picture(codec, c.path);
        ASSERT_FALSE(picture.empty());
        EXPECT_EQ(held_bytes(picture), read_file(c.path));
        EXPECT_EQ(kept_of(picture), c.kept);
    }
}

// A JPEG is read from its file by each decode, not held. A file overwritten in place decodes to
// nothing rather than to the other picture. On Linux a save that renames another picture over
// the file, or a delete, leaves it decoding as it was opened; Windows, where the file is not
// held open between reads, gives nothing there too.
TEST(PictureFile, AJpegReadByItsDecodesShowsThePictureOpenedOrNothing) {
#ifdef _WIN32
    constexpr bool kReadsOnWhenGone = false;
#else
    constexpr bool kReadsOnWhenGone = true;
#endif
    TempDir d;
    SystemCodec codec;
    const std::string path = make_jpeg(d.file("a.jpg"), kLargeWidth, kLargeHeight);
    const std::string other = read_file(make_jpeg(d.file("other.jpg"), 300, 200));
    const std::optional<Image> first = codec.decode_part(read_file(path), 8, {});
    ASSERT_TRUE(first);
    const struct {
        const char* change;
        bool decodes;
    } cases[] = {{"renamed over", kReadsOnWhenGone}, {"deleted", kReadsOnWhenGone}, {"overwritten", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        make_jpeg(path, kLargeWidth, kLargeHeight);
        const Picture picture = read_picture(codec, path);
        ASSERT_TRUE(picture.opened_file());
        EXPECT_TRUE(picture.encoded().empty());
        ASSERT_TRUE(codec.decode_picture_part(picture, 8, {}));
        if (std::string(c.change) == "renamed over") {
            write_file(d.file("saved.part"), other);
            std::filesystem::rename(as_path(d.file("saved.part")), as_path(path));
        } else if (std::string(c.change) == "deleted") {
            std::filesystem::remove(as_path(path));
        } else {
            write_file(path, other);
        }
        const std::optional<Image> decoded = codec.decode_picture_part(picture, 8, {});
        ASSERT_EQ(decoded.has_value(), c.decodes);
        if (decoded) {
            EXPECT_EQ(decoded->pixels, first->pixels);
        }
    }
}

// Files with no picture in them are refused, whatever their size and however they are read.
TEST(PictureFile, WhatIsNoPictureIsRefusedAtAnySize) {
    TempDir d;
    SystemCodec codec;
    EXPECT_TRUE(read_picture(codec, make_junk(d.file("junk.jpg"), 5'000'000)).empty());
    EXPECT_TRUE(read_picture(codec, make_junk(d.file("tiny.jpg"), 600)).empty());
    EXPECT_TRUE(read_picture(codec, d.file("missing.jpg")).empty());
    EXPECT_FALSE(decode_for_box(codec, Picture::from_encoded(std::string(5'000'000, 'x')), {}, 400));
}

// Read ahead for a box, a picture is decoded as the box shows it: covering the box, within the
// budget of a whole picture. A decode kept already that is as fine is kept as it is.
TEST(PictureFile, DecodedForABoxCoveringIt) {
    TempDir d;
    SystemCodec codec;
    const Picture picture = open_picture_file(make_jpeg(d.file("a.jpg"), 800, 600));
    const struct {
        int box_width;
        Kept kept;
    } cases[] = {
        {800, {1, 800, 600}},
        {401, {1, 800, 600}},
        {400, {2, 400, 300}},
        {150, {4, 200, 150}},
        {50, {16, 50, 38}},  // past an eighth: reduced further as it decodes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box_width);
        const std::optional<Picture::Preview> decode = decode_for_box(codec, picture, {}, c.box_width);
        ASSERT_TRUE(decode);
        EXPECT_EQ(kept_of(*decode), c.kept);
    }
    const std::optional<Picture::Preview> half = decode_for_box(codec, picture, {}, 400);
    ASSERT_TRUE(half);
    for (int box_width : {400, 150}) {
        const std::optional<Picture::Preview> again = decode_for_box(codec, picture, *half, box_width);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->image, half->image) << box_width;
    }
    EXPECT_EQ(kept_of(*decode_for_box(codec, picture, *half, 800)), (Kept{1, 800, 600}));
}

// The picture read first is read at once, without the wait neighbours get; asking for it while
// it is being read waits for it, and it is handed over once.
TEST(ReadFirst, IsWaitedForAndHandedOverOnce) {
    TempDir d;
    SystemCodec codec;
    ReadAhead ahead(codec);
    const std::string path = make_bmp(d.file("a.bmp"), 300, 200);
    ahead.read_first(path);
    const std::optional<Picture> picture = ahead.take(path);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(kept_of(*picture), (Kept{1, 300, 200}));  // checked whole, so waited for
    ahead.wait_idle();
    EXPECT_TRUE(ahead.ready().empty());  // not read a second time
    EXPECT_FALSE(ahead.take(path).has_value());
}

TEST(ReadFirst, ALargePictureIsReadAsWhenNothingWasReadAhead) {
    TempDir d;
    SystemCodec codec;
    ReadAhead ahead(codec);
    const std::string path = make_jpeg(d.file("large.jpg"), kLargeWidth, kLargeHeight);
    ahead.read_first(path);
    const std::optional<Picture> picture = ahead.take(path);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(kept_of(*picture), (Kept{0, 0, 0}));
    EXPECT_EQ(held_bytes(*picture), read_file(path));
}

// A first read that finds no picture leaves the reader to find that out itself: nothing waits
// for ever, and nothing is handed over.
TEST(ReadFirst, NoPictureIsNotHandedOverAndNothingHangs) {
    TempDir d;
    SystemCodec codec;
    ReadAhead ahead(codec);
    const std::string path = make_junk(d.file("a.jpg"), 900);
    ahead.read_first(path);
    auto taken = std::async(std::launch::async, [&] { return ahead.take(path); });
    ASSERT_EQ(taken.wait_for(60s), std::future_status::ready);  // only a take that never ends waits so long
    EXPECT_FALSE(taken.get().has_value());
}

// Neighbours asked for once the first picture is shown replace it: one never taken is dropped.
TEST(ReadFirst, ANeighbourListDropsAFirstPictureNotTaken) {
    TempDir d;
    SystemCodec codec;
    ReadAhead ahead(codec);
    const std::string first = make_jpeg(d.file("a.jpg"), 300, 200);
    const std::string next = make_jpeg(d.file("b.jpg"), 200, 100);
    ahead.read_first(first);
    ahead.wait_idle();
    ahead.read({next}, 200);
    ahead.wait_idle();
    EXPECT_EQ(ahead.ready(), std::vector<std::string>{next});
    EXPECT_FALSE(ahead.take(first).has_value());
}

// Start-up shows the small picture it read first from the decode that read kept, at the
// picture's own size.
TEST(ReadFirst, StartUpShowsTheSmallPictureItReadWhole) {
    TempDir pictures;
    const std::string path = make_bmp(pictures.file("a.bmp"), 800, 600);
    Program p;
    p.start_with(path);
    const Picture shown = p.box().picture();
    EXPECT_EQ(kept_of(shown), (Kept{1, 800, 600}));
    EXPECT_EQ(held_bytes(shown), read_file(path));
}

#ifndef _WIN32
// Qt's image readers need the application object, which start-up makes while it reads the
// picture's file: the picture is checked only once the codec hears that the application is made,
// and is handed over then, as read.
TEST(ReadFirst, IsCheckedOnlyOnceQtsReadersWork) {
    TempDir d;
    QtCodec codec;
    codec.wait_for_application();
    ReadAhead ahead(codec);
    // A kind only Qt's readers read.
    const std::string path = d.file("a.ppm");
    write_file(path, "P6\n300 200\n255\n" + std::string(300 * 200 * 3, '\x40'));
    ahead.read_first(path);
    auto taken = std::async(std::launch::async, [&] { return ahead.take(path); });
    EXPECT_EQ(taken.wait_for(300ms), std::future_status::timeout);
    codec.application_made();
    ASSERT_EQ(taken.wait_for(60s), std::future_status::ready);
    const std::optional<Picture> picture = taken.get();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(kept_of(*picture), (Kept{1, 300, 200}));
    EXPECT_EQ(held_bytes(*picture), read_file(path));
}
#endif

// A codec whose check of a neighbour waits for the test's word, so that a step can come while
// the neighbour is being read.
class HeldCodec : public SystemCodec {
public:
    bool picture_top_decodes_alone(const Picture& picture) override {
        std::unique_lock lock(mutex_);
        reading_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return let_go_; });
        return SystemCodec::picture_top_decodes_alone(picture);
    }
    void wait_for_a_read() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return reading_; });
    }
    void let_go() {
        std::lock_guard lock(mutex_);
        let_go_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reading_ = false, let_go_ = false;
};

// A step onto a neighbour being read waits for that read and takes it over, checked, before it
// is decoded for the box: its box decodes it.
TEST(ReadAhead, AStepTakesOverANeighbourBeingRead) {
    TempDir d;
    const std::string path = make_jpeg(d.file("a.jpg"), 400, 300);
    HeldCodec codec;
    ReadAhead ahead(codec);
    ahead.read({path}, 400);
    codec.wait_for_a_read();
    auto taken = std::async(std::launch::async, [&] { return ahead.take(path); });
    EXPECT_EQ(taken.wait_for(200ms), std::future_status::timeout);  // still being read
    codec.let_go();
    const std::optional<Picture> picture = taken.get();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(held_bytes(*picture), read_file(path));
    EXPECT_EQ(kept_of(*picture), (Kept{0, 0, 0}));  // checked by its top rows
}

// A neighbour decoded whole for any part of it is checked by its decode for the box: one that
// decodes no further than its header is not handed over, and a step reads it itself.
TEST(ReadAhead, ANeighbourCheckedByItsDecodeThatFailsIsNotHandedOver) {
    TempDir d;
    const std::string good = make_png(d.file("good.png"), 300, 200);
    const std::string cut = d.file("cut.png");
    write_file(cut, read_file(good).substr(0, read_file(good).size() - 40));
    SystemCodec codec;
    ReadAhead ahead(codec);
    ahead.read({cut, good}, 150);
    ahead.wait_idle();
    EXPECT_EQ(ahead.ready(), std::vector<std::string>{good});
    EXPECT_FALSE(ahead.take(cut).has_value());
    const std::optional<Picture> picture = ahead.take(good);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(kept_of(*picture), (Kept{2, 150, 100}));
}

}  // namespace
}  // namespace vellora::testing
