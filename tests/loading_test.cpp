// Opening a picture through the dialog, files that hold no usable picture, and bringing back the
// picture as loaded.
#include <array>
#include <filesystem>

#include "input/key_codes.h"
#include "support.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;

// The order left, top, width, height is what every four-number expectation in these tests relies
// on; the overload for controls keeps the same order.
std::array<int, 4> bounds_of(WindowProps w) { return {w.left(), w.top(), w.width(), w.height()}; }
std::array<int, 4> bounds_of(ControlProps c) { return {c.left(), c.top(), c.width(), c.height()}; }

// Files that the dialog can return but that hold no picture the program can show.
struct BadFile {
    // Names the case in failure messages through SCOPED_TRACE.
    const char* what;
    // Writes the file into folder and returns its path. A plain function pointer is enough because
    // the lambdas below capture nothing.
    std::string (*make)(const std::string& folder);
};

const BadFile kBadFiles[] = {
    {"junk bytes", [](const std::string& d) { return make_junk(d + "/junk.jpg", 4000); }},
    {"JPEG cut inside its header",
     [](const std::string& d) {
         std::string path = make_jpeg(d + "/cut.jpg", 300, 200);
         // read_file has returned the whole content before write_file replaces the file, so
         // reading and writing the same path do not collide.
         write_file(path, read_file(path).substr(0, 200));
         return path;
     }},
    {"PNG cut in half (size readable, pixels not)",
     [](const std::string& d) {
         std::string path = make_png(d + "/half.png", 300, 200);
         std::string bytes = read_file(path);
         // A PNG states its width and height in the first chunk, so the front half still measures
         // as 300 × 200 while the pixel data breaks off.
         write_file(path, bytes.substr(0, bytes.size() / 2));
         return path;
     }},
    {"bitmap of zero width",
     [](const std::string& d) {
         std::string path = make_bmp(d + "/flat.bmp", 300, 200);
         std::string bytes = read_file(path);
         // The width follows the 14-byte file header and the 4-byte size field, hence offset 18.
         // Four bytes replace four, so everything after them stays in place.
         bytes.replace(18, 4, std::string(4, '\0'));  // biWidth
         write_file(path, bytes);
         return path;
     }},
};

// What a user could see or the program remembers about the current picture.
struct Seen {
    std::string current_path;
    int source_width, source_height;
    float aspect;
    std::array<int, 4> window, box;
    // Both pictures are noted by identity, as bare pointers that own nothing; they are only
    // compared, never followed.
    const void* shown;
    const void* loaded;
    std::vector<std::string> folder_list;
    int folder_index, effect_kind, alpha, opacity;
    std::string title;
};

// The values fill Seen by position, so a new field needs its value at the same place here, and a
// line in expect_same, or it goes unchecked.
Seen seen(Program& p) {
    return {p.s.current_path,
            p.s.source_width,
            p.s.source_height,
            p.s.aspect,
            bounds_of(p.window()),
            bounds_of(p.box()),
            p.box().picture().identity(),
            p.s.loaded_picture.identity(),
            p.s.folder_list,
            p.s.folder_index,
            p.s.effect_kind,
            p.s.alpha,
            p.picture_state().shown_opacity(),
            p.window().title()};
}

// Compares field by field with EXPECT, so one run reports every field that differs. The float is
// compared exactly because an untouched value has no rounding to forgive.
void expect_same(const Seen& a, const Seen& b) {
    EXPECT_EQ(a.current_path, b.current_path);
    EXPECT_EQ(a.source_width, b.source_width);
    EXPECT_EQ(a.source_height, b.source_height);
    EXPECT_EQ(a.aspect, b.aspect);
    EXPECT_EQ(a.window, b.window);
    EXPECT_EQ(a.box, b.box);
    EXPECT_EQ(a.shown, b.shown);
    EXPECT_EQ(a.loaded, b.loaded);
    EXPECT_EQ(a.folder_list, b.folder_list);
    EXPECT_EQ(a.folder_index, b.folder_index);
    EXPECT_EQ(a.effect_kind, b.effect_kind);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.title, b.title);
}

// The program showing an 800 × 600 picture restored at start-up.
class Loading : public ::testing::Test {
protected:
    void SetUp() override {
        first = make_jpeg(here.file("first.jpg"), 800, 600);
        p.start_with(first);
    }

    // Answers the open dialog with path; a dialog shown again after it is cancelled.
    void open(const std::optional<std::string>& path) {
        // The answer has to be queued before the menu opens the dialog. Answers are used in order,
        // so a test that calls answer_dialog first and open second gives its own answer to the
        // first dialog and this one to the second.
        p.surface.answer_dialog(path);
        choose_in_picture_menu(p, "打开图片");
    }
    // Leaves the view in a state that a load would visibly change: magnified, a stored opacity
    // of 100, an effect named.
    void disturb() {
        p.surface.key_down(PictureWindow, kKeyPageDown);
        // At 251 the share is 80.006, cut to 80, and 20 more make 100; at 250 it would be 79.69
        // and end at 99.
        p.surface.mouse_move(PictureWindow, 图片框1, 251, 0, kShift);  // 251 / 800 of 255, + 20
        p.s.effect_kind = 3;  // as a diagonal flip leaves it
        ASSERT_EQ(p.s.alpha, 100);
    }

    Program p;
    TempDir here;
    // Kept apart from here so that the folder list after a load holds only the pictures made for
    // the test, not first.jpg.
    TempDir there;
    std::string first;
};

TEST_F(Loading, OpenedPictureIsShownAtItsOwnSizeAndItsFolderListed) {
    const std::string neighbour = make_jpeg(there.file("b.jpg"), 80, 60);
    const std::string chosen = make_jpeg(there.file("new.jpg"), 640, 480);
    // Without this the box, the stored opacity and the effect would already have their reset
    // values, and the checks below could not tell a reset from no action.
    disturb();

    open(chosen);

    ASSERT_EQ(p.surface.dialogs().size(), 1u);
    EXPECT_EQ(p.surface.dialogs()[0].file_name, first);
    EXPECT_EQ(p.s.current_path, chosen);
    EXPECT_EQ(p.s.source_width, 640);
    EXPECT_EQ(p.s.source_height, 480);
    // 480 / 640 is exactly representable in a float, so exact equality holds.
    EXPECT_EQ(p.s.aspect, 0.75f);
    EXPECT_EQ(bounds_of(p.box()), (std::array<int, 4>{0, 0, 640, 480}));
    EXPECT_EQ(bounds_of(p.window()), (std::array<int, 4>{50, 50, 640, 480}));
    EXPECT_TRUE(p.s.loaded_picture.same_as(p.box().picture()));
    EXPECT_EQ(held_bytes(p.s.loaded_picture), read_file(chosen));
    EXPECT_EQ(p.s.alpha, 255);
    EXPECT_EQ(p.picture_state().shown_opacity(), 100);  // stored, not applied
    EXPECT_EQ(p.s.effect_kind, 0);
    EXPECT_EQ(p.s.folder_list, (std::vector<std::string>{neighbour, chosen}));
    // Positions count from 1: b.jpg comes before new.jpg, so the chosen picture is number 2.
    EXPECT_EQ(p.s.folder_index, 2);
    EXPECT_EQ(p.window().title(), "Vellora －  原图大小：800  ×600");
}

// At its own width a picture is its own height, whatever its proportions come to in 32 bits
// (0.7 and 504 / 345 each fall short of a row there).
TEST_F(Loading, FittedHeightAtItsOwnWidthIsItsOwnHeight) {
    struct Case {
        int width, height, fitted_height;
    };
    // 0.75 is exact in 32 bits, which makes the first case the plain one. 0.7 is stored as about
    // 0.69999999, so its exact product with 1000 lies just under 700 and would be cut to 699.
    const Case cases[] = {{640, 480, 480}, {1000, 700, 700}, {345, 504, 504}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path =
            make_jpeg(there.file(std::to_string(c.width) + ".jpg"), c.width, c.height);
        open(path);
        // Stops here if the load failed, since the sizes below would then be those of the previous
        // picture.
        ASSERT_EQ(p.s.current_path, path);
        EXPECT_EQ(bounds_of(p.box()), (std::array<int, 4>{0, 0, c.width, c.fitted_height}));
        EXPECT_EQ(p.window().width(), c.width);
        EXPECT_EQ(p.window().height(), c.fitted_height);
    }
}

TEST_F(Loading, CancellingTheDialogChangesNothing) {
    disturb();
    const Seen before = seen(p);
    open(std::nullopt);
    // One dialog only: a cancel, unlike an empty name, is not followed by a second question.
    EXPECT_EQ(p.surface.dialogs().size(), 1u);
    expect_same(seen(p), before);
}

TEST_F(Loading, EmptyNameClearsThePathAndAsksAgain) {
    const std::string chosen = make_jpeg(there.file("new.jpg"), 640, 480);
    p.surface.answer_dialog("");
    open(chosen);
    ASSERT_EQ(p.surface.dialogs().size(), 2u);
    // The second dialog is preset with the path as the empty name left it, whereas after an
    // unusable file it is preset with the current picture.
    EXPECT_EQ(p.surface.dialogs()[1].file_name, "");
    EXPECT_EQ(p.s.current_path, chosen);
    EXPECT_EQ(p.window().width(), 640);
}

TEST_F(Loading, EmptyNameThenCancelEndsTheProgram) {
    // A value other than 0, so that the check after the end shows the effect was cleared although
    // no picture was loaded.
    p.s.effect_kind = 3;
    p.surface.answer_dialog("");
    std::optional<int> ended = exit_code_of([&] { open(std::nullopt); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0);
    EXPECT_EQ(p.surface.dialogs().size(), 2u);
    EXPECT_EQ(p.s.effect_kind, 0);
    // The emptied path does not reach the last-file file, which still names the picture from
    // start-up.
    EXPECT_EQ(read_file(p.last_file()), first);
}

// A chosen file that holds no usable picture: nothing changes and the dialog comes back, preset
// with the current picture; cancelling it then is an ordinary cancel.
TEST_F(Loading, FileWithoutUsablePictureAsksAgainAndChangesNothing) {
    disturb();
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.what);
        // The dialogs of all cases add up in one program, so each pass counts from here: the first
        // goes from 0 to 2, the next from 2 to 4.
        const size_t dialogs = p.surface.dialogs().size();
        const Seen before = seen(p);
        p.surface.answer_dialog(bad.make(there.path()));
        open(std::nullopt);
        ASSERT_EQ(p.surface.dialogs().size(), dialogs + 2);
        EXPECT_EQ(p.surface.dialogs()[dialogs + 1].file_name, first);
        expect_same(seen(p), before);
    }
}

TEST(LoadingAtStartUp, FileWithoutUsablePictureAsksAgain) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.what);
        TempDir pictures;
        const std::string path = bad.make(pictures.path());
        const std::string good = make_jpeg(pictures.file("good.jpg"), 640, 480);
        {
            Program p;
            p.surface.answer_dialog(path);
            std::optional<int> ended = p.start();  // the second dialog is cancelled
            // Here the cancel ends the program with code 0, because no picture is open to return
            // to; in the fixture test above the same cancel leaves the current picture standing.
            ASSERT_TRUE(ended.has_value());
            EXPECT_EQ(*ended, 0);
            EXPECT_EQ(p.surface.dialogs().size(), 2u);
            EXPECT_FALSE(fs::exists(as_path(p.last_file())));
        }
        {
            // A fresh program, so the dialog count starts at zero again and nothing carries over
            // from the run that ended.
            Program p;
            p.surface.answer_dialog(path);
            p.surface.answer_dialog(good);
            ASSERT_FALSE(p.start().has_value());
            EXPECT_EQ(p.surface.dialogs().size(), 2u);
            EXPECT_EQ(p.s.current_path, good);
            EXPECT_EQ(p.s.source_width, 640);
            EXPECT_EQ(bounds_of(p.box()), (std::array<int, 4>{0, 0, 640, 480}));
        }
    }
}

TEST_F(Loading, RestoreBringsBackTheSourceSizeAfterZoomAndPan) {
    struct Case {
        const char* what;
        bool narrowed;
    };
    // In the first case the window already has the width to restore, so the box must be fitted
    // without a change of window size; in the second the wheel has taken the window from 800 to
    // 720 and it must widen again.
    const Case cases[] = {{"window still at the source width", false}, {"window narrowed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.narrowed) p.surface.wheel(PictureWindow, 120);
        p.surface.key_down(PictureWindow, kKeyPageDown);
        p.surface.key_down(PictureWindow, kKeyPageDown);
        p.surface.key_down(PictureWindow, kKeyRight);
        p.surface.key_down(PictureWindow, kKeyDown);
        p.surface.key_down(PictureWindow, kKey0 + 5);  // shown at 125, stored 255
        // Makes sure the keys really moved the box, or the restore would have nothing to undo.
        ASSERT_NE(bounds_of(p.box()), (std::array<int, 4>{0, 0, 800, 600}));

        choose_in_picture_menu(p, "恢复原图");

        EXPECT_EQ(bounds_of(p.box()), (std::array<int, 4>{0, 0, 800, 600}));
        EXPECT_EQ(p.window().width(), 800);
        EXPECT_EQ(p.window().height(), 600);
        EXPECT_TRUE(p.box().picture().same_as(p.s.loaded_picture));
        EXPECT_EQ(p.picture_state().shown_opacity(), 255);
    }
}

TEST_F(Loading, RestoreKeepsTheSourceWidthWhenTheFileCanNoLongerBeMeasured) {
    struct Case {
        const char* what;
        void (*spoil)(const std::string& path);
    };
    const Case cases[] = {
        {"deleted", [](const std::string& path) { fs::remove(path); }},
        {"overwritten with junk", [](const std::string& path) { make_junk(path, 4000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case deleted or overwrote the file, so each pass starts by writing it
        // again.
        make_jpeg(first, 800, 600);
        p.surface.wheel(PictureWindow, 120);
        p.surface.key_down(PictureWindow, kKeyPageDown);
        // Spoiled only after the picture was loaded: the restore cannot measure the file and has
        // to come back to 800 × 600 from what the program still holds.
        c.spoil(first);

        choose_in_picture_menu(p, "恢复原图");

        EXPECT_EQ(bounds_of(p.box()), (std::array<int, 4>{0, 0, 800, 600}));
        EXPECT_EQ(p.window().width(), 800);
        EXPECT_EQ(p.window().height(), 600);
        EXPECT_TRUE(p.box().picture().same_as(p.s.loaded_picture));
    }
}

}  // namespace
}  // namespace vellora::testing

namespace vellora::testing {
namespace {

// A picture of the window's own size raises no size change; it is fitted all the same.
TEST_F(Loading, PictureOfTheWindowsOwnSizeIsStillFittedAndPutBackAtTheCorner) {
    p.surface.key_down(PictureWindow, kKeyPageDown);
    // One Page Down adds 50 to the width and moves the box by half of that: 800 becomes 850 at
    // -25, and 850 × 0.75 = 637.5 is cut to 637.
    ASSERT_EQ(box_of(p), (Box{-25, -25, 850, 637}));
    open(make_jpeg(there.file("same.jpg"), 800, 600));
    EXPECT_EQ(box_of(p), (Box{0, 0, 800, 600}));
    EXPECT_EQ(window_of(p), (Box{50, 50, 800, 600}));
    EXPECT_EQ(p.s.fit_width, 800);
}

TEST(LoadingAtStartUp, PictureOfTheFirstWindowsSizeIsFittedSoStepsKeepItsWidth) {
    TempDir folder;
    Program p;
    // The second picture in the folder gives the Right key something to step to.
    make_jpeg(folder.file("b.jpg"), 400, 300);
    p.start_with(make_jpeg(folder.file("a.jpg"), 345, 504));
    EXPECT_EQ(window_of(p), (Box{50, 50, 345, 504}));
    EXPECT_EQ(p.s.fit_width, 345);
    p.surface.key_down(PictureWindow, kKeyRight);
    // The step keeps the width of 345 and takes the height from the new picture's proportions: 345
    // × 300 / 400 = 258.75, cut to 258.
    EXPECT_EQ(window_of(p), (Box{50, 50, 345, 258}));
}

}  // namespace
}  // namespace vellora::testing
