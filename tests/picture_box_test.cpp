// What a picture box decodes, keeps and draws, as every surface carries it out: the sharp part
// of a box larger than the screen, the whole picture within its budget, halves for smaller
// boxes, parts decoded ahead while the user pauses, and pictures made at run time or broken.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "input/key_codes.h"
#include "pipeline/picture_box.h"
#include "platform/screens.h"
#include "support.h"

namespace vellora::testing {
namespace {

// The picture is four times the screen each way, which fixes the reductions expected below: 1 for
// a box at the picture's own size, 4000 / 1000 = 4 for one fitted to the screen.
constexpr PixelSize kSource{4000, 2000};
constexpr PixelSize kScreen{1000, 500};

// Members are built in this order and destroyed in reverse, so the box, which holds on to the
// codec, goes before it. The callback does nothing: these tests fetch decodes themselves, with
// finish_decoding or by polling take_decoded.
struct BoxOnAPicture {
    TempDir dir;
    SystemCodec codec;
    Picture picture = Picture::from_encoded(read_file(make_jpeg(dir.file("a.jpg"), kSource.width, kSource.height)));
    PictureBox box{codec, [] {}};
    BoxOnAPicture() { box.set_picture(picture); }
};

// The box at the picture's own size, its top-left corner on the screen.
BoxView at_own_size() { return {kSource, {0, 0, kScreen.width, kScreen.height}, kScreen, true}; }
// The box fitted inside the screen.
BoxView fitted() { return {{1000, 500}, {0, 0, 1000, 500}, kScreen, true}; }

// Scales the visible part from box pixels to source pixels. At the picture's own size the scale is
// 1 and the result is {0, 0, 1000, 500}; for a box 1000 wide it would be 4. The cast to double
// comes before the division, so a box size that doesn't divide the source keeps its fraction until
// the final truncation.
Bounds shown_in_source(const BoxView& view) {
    const double sx = static_cast<double>(kSource.width) / view.box.width;
    const double sy = static_cast<double>(kSource.height) / view.box.height;
    return {static_cast<int>(view.visible.left * sx), static_cast<int>(view.visible.top * sy),
            static_cast<int>(view.visible.width * sx), static_cast<int>(view.visible.height * sy)};
}

// Walks through two rounds of plan and finish_decoding: the first round brings the sharp part, the
// second the reduced whole, and only then does drawing have both layers to lay over each other.
TEST(PictureBox, ABoxLargerThanTheScreenDecodesThePartOnTheScreenSharpFirstThenTheWholeKeptSmall) {
    BoxOnAPicture b;
    const BoxView view = at_own_size();
    EXPECT_TRUE(b.box.first_paint_waits()) << "nothing to show yet";
    b.box.plan(view);
    const auto first = b.box.sharp_on_its_way();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reduction, 1);
    EXPECT_TRUE(covers(first->part, shown_in_source(view)));
    // Twice the screen is 1,000,000 pixels, against 8,000,000 in the picture: room for some margin
    // around the visible part, but far too little for decoding everything.
    EXPECT_LE(pixels_of({first->part.width, first->part.height}), 2 * pixels_of(kScreen))
        << "the part on the screen, not the picture";
    EXPECT_FALSE(b.box.whole_on_its_way()) << "the sharp part comes first and alone";

    b.box.finish_decoding(view);
    // Planning again with the same view now finds the sharp part kept, so what is still wanted is
    // the whole picture.
    b.box.plan(view);
    const auto whole = b.box.whole_on_its_way();
    ASSERT_TRUE(whole);
    // Kept within half the screen's pixels: an eighth of each side.
    EXPECT_EQ(whole->reduction, 8);
    b.box.finish_decoding(view);

    const BoxDrawing drawing = b.box.drawing(view.box, 0);
    ASSERT_TRUE(drawing.whole && drawing.sharp);
    // 4000 / 8 = 500, so the whole is kept as 500 by 250, or 125,000 pixels, within the 250,000
    // that half the screen allows. A quarter of each side would be 1000 by 500, twice that limit.
    EXPECT_EQ(drawing.whole->image->width, 500);
    EXPECT_EQ(drawing.whole->width, kSource.width) << "stretched over the whole box";
    const Bounds part = b.box.sharp().part;
    // The box has the picture's own size and the reduction is 1, so source, image and box pixels
    // coincide, and the same part can be compared with all three here and in the two checks below.
    EXPECT_EQ(drawing.sharp->image->width, part.width) << "sharp: a pixel of the file for a pixel of the box";
    EXPECT_DOUBLE_EQ(drawing.sharp->left, part.left);
    EXPECT_DOUBLE_EQ(drawing.sharp->width, part.width);
    EXPECT_TRUE(covers(drawing.sharp_covers, view.visible)) << "nothing of the whole picture shows beneath";
}

TEST(PictureBox, ABoxThatFitsTheScreenKeepsTheWholePictureCoveringItAndHalvesForSmallerBoxes) {
    BoxOnAPicture b;
    const BoxView view = fitted();
    // The time given lies far ahead, and finish_decoding follows, so the checks do not depend on
    // how quickly this machine decodes.
    b.box.first_paint(view, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    b.box.finish_decoding(view);
    // 4000 / 4 = 1000, exactly the box's width: the coarsest reduction that still covers it.
    EXPECT_EQ(b.box.whole().reduction, 4);
    // A reduction of 0 stands for nothing kept.
    EXPECT_EQ(b.box.sharp().reduction, 0) << "no sharp part: the whole picture is sharp";
    struct Case {
        PixelSize box;
        int level_width;
    };
    // Each halving gives widths 1000, 500, 250 and 125, and the drawing takes the smallest that is
    // not narrower than the box. For 400 that is 500, since 250 would have to be stretched; for
    // 120 it is 125.
    const Case cases[] = {
        {{1000, 500}, 1000},  // its own level
        {{600, 300}, 1000},   // a half would not cover it
        {{500, 250}, 500},
        {{400, 200}, 500},
        {{120, 60}, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.width);
        const BoxDrawing drawing = b.box.drawing(c.box, 0);
        ASSERT_TRUE(drawing.whole);
        EXPECT_EQ(drawing.whole->image->width, c.level_width);
        EXPECT_FALSE(drawing.sharp);
    }
}

TEST(PictureBox, APausingUserGetsAPartAheadThatReplacesTheKeptOneWithoutARedraw) {
    BoxOnAPicture b;
    const BoxView view = at_own_size();
    // Fills the box with its sharp part and whole picture first, so that a decode started later
    // can only be one made ahead.
    b.box.first_paint(view, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    b.box.finish_decoding(view);
    b.box.drawn_on_screen();
    EXPECT_FALSE(b.box.prepare_next_steps(view, 0)) << "nobody changed the box's size";
    // The same call with the same view was refused a moment ago; this report of a size change is
    // the only thing that differs.
    b.box.resized();
    ASSERT_TRUE(b.box.prepare_next_steps(view, 0));
    const auto ahead = b.box.sharp_on_its_way();
    ASSERT_TRUE(ahead);
    const int reduction = reduction_covering(kSource, view.box);
    EXPECT_TRUE(covers(ahead->part, part_ahead(kSource, view.box, view.visible, reduction)));
    const Bounds kept = b.box.sharp().part;
    // The part ahead must be larger than the kept one, or it would give the next steps nothing
    // that is not already there.
    EXPECT_GT(pixels_of({ahead->part.width, ahead->part.height}), pixels_of({kept.width, kept.height}));

    // take_decoded says whether the screen needs drawing again. Its answers are gathered with |=
    // over every pass, so a single request for a redraw is not lost when a later pass returns
    // false. The loop ends once the decode has been taken and is no longer on its way.
    bool redraw = false;
    while (b.box.sharp_on_its_way()) {
        redraw |= b.box.take_decoded(view);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(redraw) << "the screen shows what it showed";
    EXPECT_EQ(b.box.sharp().part, ahead->part);
    b.box.resized();
    // The result is not looked at; what counts is that no new decode starts, because the part just
    // taken in already reaches far enough.
    b.box.prepare_next_steps(view, 0);
    EXPECT_FALSE(b.box.sharp_on_its_way()) << "what is kept lasts the next steps";
}

// The return value of set_picture tells whether the box already had that picture: false for
// another one, which clears both decodes and what was kept, true when the same one is set again.
// No plan follows the change, so any decode still on its way would belong to the old picture.
TEST(PictureBox, ANewPictureDropsTheDecodesOfTheOldOne) {
    BoxOnAPicture b;
    b.box.plan(at_own_size());
    ASSERT_TRUE(b.box.sharp_on_its_way());
    const Picture other = Picture::from_encoded(read_file(make_jpeg(b.dir.file("b.jpg"), 300, 200)));
    EXPECT_FALSE(b.box.set_picture(other));
    EXPECT_FALSE(b.box.sharp_on_its_way());
    EXPECT_FALSE(b.box.whole_on_its_way());
    EXPECT_EQ(b.box.whole().reduction, 0);
    EXPECT_TRUE(b.box.set_picture(other)) << "the same picture again";
}

// A codec whose decodes of a picture's bytes take a while, counting those that ended.
class SlowCodec : public SystemCodec {
public:
    // Atomic because decodes may end on other threads. It counts a decode that yields no image
    // too, since the increment does not depend on the result.
    std::atomic<int> ended{0};
    std::optional<Image> decode_picture_part(const Picture& picture, int reduction, const Bounds& part,
                                             const DecodeWatch* watch) override {
        // Long enough that a decode is normally still running when its picture is replaced or its
        // box goes, which is the moment the test is about.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::optional<Image> image = SystemCodec::decode_picture_part(picture, reduction, part, watch);
        ++ended;
        return image;
    }
};

// A codec whose decodes tell their first rows and then wait for the test's word.
class TellingCodec : public SystemCodec {
public:
    std::optional<Image> decode_picture_part(const Picture& picture, int reduction, const Bounds& part,
                                             const DecodeWatch* watch) override {
        // The rows are handed over before the lock is taken and before the wait, so the box can
        // show them while the decode itself stands still. Both the watch and its callback may be
        // absent.
        if (watch && watch->rows_so_far) watch->rows_so_far(Image(8, 3, 0xFF00FF00u));
        std::unique_lock lock(mutex_);
        // Waiting on the flag, not on the notification alone, lets a decode that arrives after
        // let_go pass straight through and ignores spurious wake-ups.
        released_.wait(lock, [this] { return let_go_; });
        return SystemCodec::decode_picture_part(picture, reduction, part, watch);
    }
    // The gate stays open once opened, for later decodes as well. It has to be called before the
    // box is destroyed, since the box waits for its decodes to end.
    void let_go() {
        std::lock_guard lock(mutex_);
        let_go_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool let_go_ = false;
};

// With nothing kept yet, the rows a decode has told are drawn where they lie, over the top of
// the part it decodes, until the decode is done.
TEST(PictureBox, TheRowsADecodeHasSoFarShowWhileNothingIsKept) {
    TempDir dir;
    TellingCodec codec;
    std::atomic<int> told{0};
    {
        // The callback may come from a decoding thread, hence the atomic counter. Counter and
        // codec are declared outside this block so that both outlive the box.
        PictureBox box(codec, [&] { ++told; });
        box.set_picture(Picture::from_encoded(read_file(make_jpeg(dir.file("a.jpg"), kSource.width, kSource.height))));
        const BoxView view = at_own_size();
        box.plan(view);
        const auto part = box.sharp_on_its_way();
        ASSERT_TRUE(part);
        while (told == 0) std::this_thread::yield();
        // The wait above ends only when the box has called back, so the rows are there to be
        // taken. Taking them asks for one redraw; with the decode held, nothing new comes for the
        // second call.
        EXPECT_TRUE(box.take_decoded(view));
        EXPECT_FALSE(box.take_decoded(view)) << "told once, drawn anew once";
        const BoxDrawing drawing = box.drawing(view.box, 0);
        ASSERT_TRUE(drawing.sharp);
        EXPECT_EQ(drawing.sharp->image->height, 3);
        EXPECT_EQ(drawing.sharp->left, part->part.left);
        EXPECT_EQ(drawing.sharp->top, part->part.top);
        // Each row told stands for as many source rows as the reduction: here 3 rows times 1, at a
        // box scale of 1.
        EXPECT_EQ(drawing.sharp->height, 3.0 * part->reduction);
        EXPECT_FALSE(drawing.opaque());
        codec.let_go();
        box.finish_decoding(view);
        const BoxDrawing done = box.drawing(view.box, 0);
        ASSERT_TRUE(done.sharp);
        EXPECT_EQ(done.sharp->height, part->part.height) << "the whole part, once decoded";
    }
}

// The codec may go with the box: no decode the box started, dropped or not, outlives it.
TEST(PictureBox, GoesOnlyOnceEveryDecodeItStartedHasEnded) {
    TempDir dir;
    // Declared outside the inner block, so its count can be read after the box's destructor has
    // run. The second set_picture drops the first decode while it is most likely still asleep.
    SlowCodec codec;
    {
        PictureBox box(codec, [] {});
        for (const char* name : {"a.png", "b.png"}) {
            box.set_picture(Picture::from_encoded(read_file(make_png(dir.file(name), 400, 200))));
            box.plan({{400, 200}, {0, 0, 400, 200}, kScreen, true});
            ASSERT_TRUE(box.whole_on_its_way());
        }
    }
    EXPECT_EQ(codec.ended, 2) << "the first picture's decode, dropped, and the second's";
}

// Nothing is planned, so the preview is all there is to draw: 500 wide for the large source, 100
// for the small one. Both are drawn when asked for, though the box is wider than either; the size
// of the source changes only whether the first paint waits.
TEST(PictureBox, APictureWithAPreviewIsDrawnAtOnceUnlessItIsSmall) {
    TempDir dir;
    SystemCodec codec;
    PictureBox box(codec, [] {});
    for (const auto& [source, waits] : {std::pair{PixelSize{4000, 2000}, false}, std::pair{PixelSize{800, 600}, true}}) {
        SCOPED_TRACE(source.width);
        const Picture picture = Picture::from_encoded(
            read_file(make_jpeg(dir.file(std::to_string(source.width) + ".jpg"), source.width, source.height)));
        picture.attach_preview({std::make_shared<const Image>(source.width / 8, source.height / 8), 8});
        box.set_picture(picture);
        EXPECT_EQ(box.first_paint_waits(), waits);
        const BoxDrawing drawing = box.drawing({source.width / 2, source.height / 2}, 0);
        ASSERT_TRUE(drawing.whole) << "the preview";
        EXPECT_EQ(drawing.whole->image->width, source.width / 8);
    }
}

TEST(PictureBox, MadeAndBrokenPicturesDecodeNothing) {
    SystemCodec codec;
    PictureBox box(codec, [] {});
    const Picture made = Picture::from_image(Image(30, 20, 0xFF336699u));
    box.set_picture(made);
    box.plan({{60, 40}, {0, 0, 60, 40}, kScreen, true});
    EXPECT_FALSE(box.first_paint_waits());
    EXPECT_FALSE(box.whole_on_its_way());
    const BoxDrawing drawing = box.drawing({60, 40}, 0);
    ASSERT_TRUE(drawing.whole);
    // Compares the image handles, not the pixels, so an equal copy would fail.
    EXPECT_EQ(drawing.whole->image, made.image()) << "drawn from the picture itself, not a copy";
    EXPECT_TRUE(drawing.opaque());

    // Bytes that are no picture, set after one that could be drawn: the box must start no decode
    // and must not go on showing the earlier picture.
    box.set_picture(Picture::from_encoded(std::string(900, 'x')));
    box.plan({{60, 40}, {0, 0, 60, 40}, kScreen, true});
    EXPECT_FALSE(box.whole_on_its_way());
    EXPECT_FALSE(box.sharp_on_its_way());
    EXPECT_FALSE(box.drawing({60, 40}, 0).whole);
}

// The gradient holds all 256 greys, so a study in n levels has to come down to exactly n values,
// with black and white among them. Multiplying by 0x010101 puts x in each colour byte: x = 128
// gives 0xFF808080.
TEST(PictureBox, AValueStudyIsDrawnFromStudiedLevels) {
    SystemCodec codec;
    PictureBox box(codec, [] {});
    Image gradient(256, 4);
    for (int y = 0; y < gradient.height; ++y)
        for (int x = 0; x < gradient.width; ++x) gradient.row(y)[x] = 0xFF000000u | uint32_t(x) * 0x010101u;
    const Picture made = Picture::from_image(gradient);
    box.set_picture(made);
    for (int levels : {2, 3, 5}) {
        SCOPED_TRACE(levels);
        const BoxDrawing drawing = box.drawing({256, 4}, levels);
        ASSERT_TRUE(drawing.whole);
        // With alpha the same throughout and the three colours equal, the set's numeric order is
        // the order of brightness: the first value is the darkest, the last the lightest.
        std::set<uint32_t> values(drawing.whole->image->pixels.begin(), drawing.whole->image->pixels.end());
        EXPECT_EQ(values.size(), static_cast<size_t>(levels));
        EXPECT_EQ(*values.begin(), 0xFF000000u);
        EXPECT_EQ(*values.rbegin(), 0xFFFFFFFFu);
    }
    EXPECT_EQ(box.drawing({256, 4}, 0).whole->image, made.image()) << "the picture as it is again";
}

// The program's own picture box, as the surfaces carry it out: a picture larger than the screen
// opens at its own size, and what the box keeps sharp is the part on the screen, through a step
// to the next picture of the folder and a magnification that moves the box.
TEST(PictureBox, TheProgramsBoxKeepsThePartOnTheScreenSharpThroughAStepAndAMagnification) {
    TempDir dir;
    make_jpeg(dir.file("a.jpg"), kSource.width, kSource.height);
    make_jpeg(dir.file("b.jpg"), kSource.width, kSource.height);
    Program p;
    p.surface.set_screen_size(kScreen.width, kScreen.height);
    p.start_with(dir.file("a.jpg"));
    // Paints, then compares what the box keeps with what the window's position puts on the screen.
    // A failed ASSERT here leaves only this lambda, and the test goes on to its next step.
    auto expect_sharp_where_shown = [&](const char* what) {
        SCOPED_TRACE(what);
        p.surface.paint();
        const PictureBox* box = p.surface.picture_box(PictureWindow, 图片框1);
        ASSERT_TRUE(box);
        EXPECT_EQ(held_bytes(box->picture()), read_file(p.s.current_path));
        const WindowState& s = p.picture_state();
        const ControlState& c = *s.control(图片框1);
        // The box's pixels on the screen, in the source's pixels.
        const double sx = static_cast<double>(kSource.width) / c.bounds.width;
        const double sy = static_cast<double>(kSource.height) / c.bounds.height;
        // Window and box offsets add up to the box's place on the screen, and a negative sum is
        // the strip cut off. With the window at -200 and the box at 0 in it, left is 200 and right
        // is min(4000, 1000 + 200) = 1200, so 1000 box pixels are visible.
        const int left = std::max(0, -s.bounds.left - c.bounds.left), top = std::max(0, -s.bounds.top - c.bounds.top);
        const int right = std::min(c.bounds.width, kScreen.width - s.bounds.left - c.bounds.left);
        const int bottom = std::min(c.bounds.height, kScreen.height - s.bounds.top - c.bounds.top);
        ASSERT_GT(right, left);
        ASSERT_GT(bottom, top);
        const Bounds shown{static_cast<int>(left * sx), static_cast<int>(top * sy),
                           static_cast<int>((right - left) * sx), static_cast<int>((bottom - top) * sy)};
        EXPECT_EQ(box->sharp().reduction, reduction_covering(kSource, {c.bounds.width, c.bounds.height}));
        EXPECT_TRUE(covers(box->sharp().part, shown));
        EXPECT_GT(box->whole().reduction, box->sharp().reduction) << "the whole picture is kept smaller";
    };
    ASSERT_EQ(p.box().width(), kSource.width) << "at its own size, larger than the screen";
    expect_sharp_where_shown("opened");
    // Without this wait the key could arrive before the neighbour is decoded, and the check after
    // the step would not show that reading ahead had supplied the sharp part.
    p.rt.wait_for_read_ahead();
    p.surface.press_key(PictureWindow, kKeyRight);
    ASSERT_EQ(p.s.current_path, dir.file("b.jpg"));
    {
        const PictureBox* box = p.surface.picture_box(PictureWindow, 图片框1);
        ASSERT_TRUE(box);
        // Looked at before expect_sharp_where_shown asks for a paint and could bring in further
        // decodes.
        EXPECT_EQ(box->sharp().reduction, 1) << "read ahead sharp, for where the box shows it";
        EXPECT_TRUE(covers(box->sharp().part, {0, 0, kScreen.width - p.window().left(), kScreen.height - p.window().top()}));
    }
    expect_sharp_where_shown("the next picture");
    p.surface.press_key(PictureWindow, kKeyPageUp);
    expect_sharp_where_shown("magnified");
}

// The image is 5 by 3, so the odd last column and row have no partner and are left out: the white
// pixels there must not brighten the result, which is 2 by 1.
TEST(PictureBox, HalvingAveragesEachTwoByTwo) {
    Image image(5, 3);
    const uint32_t pixels[] = {
        0xFF000000u, 0xFF040404u, 0xFF102030u, 0xFF102030u, 0xFFFFFFFFu,
        0xFF080808u, 0xFF0C0C0Cu, 0x00102030u, 0x00102030u, 0xFFFFFFFFu,
        0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    };
    std::copy(std::begin(pixels), std::end(pixels), image.pixels.begin());
    const Image half = halved(image);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    // (0x00 + 0x04 + 0x08 + 0x0C) / 4 = 24 / 4 = 6.
    EXPECT_EQ(half.at(0, 0), 0xFF060606u);
    // Alpha is (255 + 255 + 0 + 0) / 4 = 127.5, rounded up to 0x80. The colours are not weighted
    // by alpha; all four are equal and stay as they are.
    EXPECT_EQ(half.at(1, 0), 0x80102030u) << "alpha averaged like the colours";
    // A side of 1 stays 1 instead of halving to 0, so even the smallest picture keeps a pixel to
    // draw.
    const Image one = halved(Image(1, 1, 0xFF123456u));
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(one.at(0, 0), 0xFF123456u);
}

}  // namespace
}  // namespace vellora::testing
