// The list of the current picture's folder and stepping through it with the arrow keys.
#include <algorithm>
#include <array>
#include <filesystem>

#include "app/settings.h"
#include "input/key_codes.h"
#include "platform/events.h"
#include "support.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;

void open_through_menu(Program& p, const std::string& path) {
    p.surface.answer_dialog(path);
    p.surface.answer_menu("打开图片");
    p.surface.right_down(PictureWindow, 图片框1, 5, 5);
}

// Three pictures of different sizes, a.jpg, b.jpg and c.jpg, so that the one shown can be told
// from its source size.
struct Album {
    TempDir dir;
    static constexpr int kWidth[] = {300, 400, 200};
    static constexpr int kHeight[] = {200, 100, 300};
    Album() {
        for (int i = 1; i <= 3; ++i) make_jpeg(path(i), kWidth[i - 1], kHeight[i - 1]);
    }
    std::string path(int entry) const { return dir.file(std::string(1, char('a' + entry - 1)) + ".jpg"); }
    std::vector<std::string> all() const { return {path(1), path(2), path(3)}; }
};

TEST(Folder, ListsOnlyLowerCaseJpgAndBmpNamesOverFiveHundredBytes) {
    TempDir d;
    make_junk(d.file("a.jpg"), 600);
    make_junk(d.file("b.BMP"), 900);
    make_junk(d.file("c.bmp"), 400);
    make_junk(d.file("d.jpeg"), 800);
    make_junk(d.file("e.jpg"), 700);
    Program p;
    p.start_with(make_png(d.file("m.png"), 80, 60));
    EXPECT_EQ(p.s.folder_list, (std::vector<std::string>{d.file("a.jpg"), d.file("e.jpg")}));
    EXPECT_EQ(p.s.folder_index, 0);
}

// The items the picture menu shows checked, the menu dismissed.
std::vector<std::string> checked_in_picture_menu(Program& p) {
    p.surface.right_down(PictureWindow, 图片框1, 5, 5);
    return p.surface.menus().back().checked;
}

// Rows in byte order of their names, the order the list must keep under either rule; each rule
// as the settings file asks for it, and 步进所有图片 checked as it says.
TEST(Folder, ListingRulesAndOrder) {
    constexpr int kFolder = -1, kShown = -2;
    struct Entry {
        const char* name;
        int bytes;        // or a folder, or the picture shown
        bool listed;      // by default
        bool listed_all;  // with step_through = all
    };
    const Entry entries[] = {
        {"IMG_0001.JPG", 900, false, true},  // upper-case letters sort before lower-case ones
        {"Z.jpg", 600, true, true},
        {"a.Png", 40, false, true},
        {"album.jpg", kFolder, false, false},
        {"b.jpeg", 800, false, true},
        {"c.jpe", 20, false, true},
        {"d.JFIF", 600, false, true},
        {"e.webp", 600, false, true},
        {"f.gif", 0, false, true},
        {"g.tif", 600, false, true},
        {"h.TIFF", 600, false, true},
        {"i.bmp", 100, false, true},
        {"j.Dib", 600, false, true},
        {"k.jpgx", 900, false, false},
        {"l.txt", 900, false, false},
        {"m.png", kShown, false, true},
        {"notajpg", 600, true, false},  // by default only the last three characters count
        {"p500.jpg", 500, false, true},
        {"p501.jpg", 501, true, true},
#ifndef _WIN32
        {"y.bmp ", 900, false, false},  // a trailing blank (Windows drops it from file names)
#endif
        {"图.bmp", 600, true, true},  // multi-byte names sort last
    };
    struct Rule {
        const char* settings;
        bool all;
    };
    const Rule rules[] = {
        {"", false},  // no settings file: it is made with the default
        {"step_through = jpg bmp\n", false},
        {"step_through = yes\n", false},
        {"step_through = all\n", true},
        {"Step_Through = ALL\n", true},
    };
    TempDir d;
    std::vector<std::string> expected[2];
    for (const Entry& e : entries) {
        if (e.bytes == kFolder)
            fs::create_directory(d.file(e.name));
        else if (e.bytes == kShown)
            make_png(d.file(e.name), 80, 60);
        else
            make_junk(d.file(e.name), static_cast<size_t>(e.bytes));
        if (e.listed) expected[0].push_back(d.file(e.name));
        if (e.listed_all) expected[1].push_back(d.file(e.name));
    }
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.settings);
        Program p(rule.settings);
        p.start_with(d.file("m.png"));
        EXPECT_EQ(p.s.folder_list, expected[rule.all]);
        EXPECT_EQ(checked_in_picture_menu(p), rule.all ? std::vector<std::string>{"步进所有图片"} : std::vector<std::string>{});
    }
}

// 步进所有图片 turns the rule over at once: the folder listed again, the picture shown at its place
// in the new list (none when the rule leaves it out), and the choice kept for the next start.
TEST(Folder, StepThroughAllChosenListsTheFolderAgainAtOnce) {
    TempDir d;
    const std::string png = make_png(d.file("A.PNG"), 300, 200);
    const std::string b = make_jpeg(d.file("b.jpg"), 400, 100);
    const std::string c = make_jpeg(d.file("c.jpg"), 200, 300);
    const std::vector<std::string> every{png, b, c}, jpg_and_bmp{b, c};
    std::string kept_on, kept_off;
    {
        Program p;
        p.start_with(c);
        ASSERT_EQ(p.s.folder_list, jpg_and_bmp);
        ASSERT_EQ(p.s.folder_index, 2);

        choose_in_picture_menu(p, "步进所有图片");
        EXPECT_EQ(p.s.folder_list, every);
        EXPECT_EQ(p.s.folder_index, 3);
        EXPECT_EQ(p.s.current_path, c);
        EXPECT_EQ(checked_in_picture_menu(p), std::vector<std::string>{"步进所有图片"});
        kept_on = read_file(p.config_dir.file("settings.ini"));
        EXPECT_EQ(setting_value(kept_on, "step_through"), "all");
        p.surface.press_key(PictureWindow, kKeyRight);  // round to the first
        EXPECT_EQ(p.s.current_path, png);
        EXPECT_EQ(p.s.source_width, 300);

        choose_in_picture_menu(p, "步进所有图片");
        EXPECT_EQ(p.s.folder_list, jpg_and_bmp);
        EXPECT_EQ(p.s.folder_index, 0);
        EXPECT_TRUE(checked_in_picture_menu(p).empty());
        kept_off = read_file(p.config_dir.file("settings.ini"));
        p.surface.press_key(PictureWindow, kKeyRight);  // from the list's start
        EXPECT_EQ(p.s.current_path, b);
    }
    for (const auto& [kept, listed] : {std::pair{kept_on, every}, std::pair{kept_off, jpg_and_bmp}}) {
        Program next(kept);
        next.start_with(c);
        EXPECT_EQ(next.s.folder_list, listed);
        EXPECT_EQ(next.s.folder_index, static_cast<int32_t>(listed.size()));
    }
}

TEST(Folder, IndexPointsAtTheCurrentPicture) {
    Album album;
    for (int entry = 1; entry <= 3; ++entry) {
        SCOPED_TRACE(entry);
        Program p;
        p.start_with(album.path(entry));
        EXPECT_EQ(p.s.folder_list, album.all());
        EXPECT_EQ(p.s.folder_index, entry);
    }
}

// Works in another folder and goes back to the one before.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// A relative name in the last-file file is taken from the program's folder, so the program finds
// its picture wherever it was started from; the working folder holds other pictures of the name.
TEST(Folder, RelativeLastPathIsTakenFromTheProgramsFolder) {
    Album elsewhere;
    WorkingFolder there(elsewhere.dir.path());
    Program p;
    make_jpeg(p.program_dir.file("a.jpg"), 64, 48);
    make_jpeg(p.program_dir.file("b.jpg"), 90, 30);
    p.start_with("b.jpg");
    EXPECT_EQ(p.s.current_path, p.program_dir.file("b.jpg"));
    EXPECT_EQ(p.s.source_width, 90);
    EXPECT_EQ(p.s.folder_list, (std::vector<std::string>{p.program_dir.file("a.jpg"),
                                                         p.program_dir.file("b.jpg")}));
    EXPECT_EQ(p.s.folder_index, 2);
}

// The picture shown is the listed entry, at the width the window had.
void expect_showing(Program& p, const Album& album, int entry, int width) {
    EXPECT_EQ(p.s.folder_index, entry);
    EXPECT_EQ(p.s.current_path, album.path(entry));
    EXPECT_EQ(p.s.source_width, Album::kWidth[entry - 1]);
    EXPECT_EQ(p.s.source_height, Album::kHeight[entry - 1]);
    EXPECT_EQ(held_bytes(p.s.loaded_picture), read_file(album.path(entry)));
    EXPECT_TRUE(p.box().picture().same_as(p.s.loaded_picture));
    const int height = width * Album::kHeight[entry - 1] / Album::kWidth[entry - 1];
    EXPECT_EQ(p.window().width(), width);
    EXPECT_EQ(p.window().height(), height);
    EXPECT_EQ(p.box().width(), width);
    EXPECT_EQ(p.box().height(), height);
}

TEST(Folder, ArrowsStepAndWrapRound) {
    struct Case {
        int from;
        int key;
        int to;
    };
    const Case cases[] = {{3, kKeyRight, 1}, {1, kKeyLeft, 3}, {2, kKeyRight, 3}, {2, kKeyLeft, 1}};
    Album album;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.key == kKeyLeft ? " Left" : " Right"));
        Program p;
        p.start_with(album.path(c.from));
        p.surface.press_key(PictureWindow, c.key);
        expect_showing(p, album, c.to, Album::kWidth[c.from - 1]);
        EXPECT_TRUE(p.surface.dialogs().empty());
    }
}

// The folder is listed once the picture is on the screen, not before; a step that comes first
// lists it itself.
TEST(Folder, ListedAfterThePictureIsOnTheScreen) {
    Album album;
    {
        Program p;
        p.surface.hold_paints(true);
        p.start_with(album.path(1));
        EXPECT_TRUE(p.s.folder_list.empty());
        EXPECT_EQ(p.box().width(), Album::kWidth[0]);
        p.surface.paint();
        EXPECT_EQ(p.s.folder_list, album.all());
        EXPECT_EQ(p.s.folder_index, 1);
    }
    {
        Program p;
        p.surface.hold_paints(true);
        p.start_with(album.path(1));
        p.surface.press_key(PictureWindow, kKeyRight);
        expect_showing(p, album, 2, Album::kWidth[0]);
        p.surface.paint();  // listed already: the step stands
        expect_showing(p, album, 2, Album::kWidth[0]);
        EXPECT_EQ(p.s.folder_list, album.all());
    }
}

#ifndef _WIN32
// A Linux file name is bytes and need not be valid UTF-8: such a picture is listed, shown and
// restored at the next start like any other, and so is the last-file file in a folder so named.
TEST(Folder, NamesThatAreNotUtf8) {
    const std::string latin1 = "caf\xe9.jpg", broken = "\xff\xfe.jpg";
    TempDir d;
    make_jpeg(d.file("a.jpg"), 300, 200);
    fs::rename(make_jpeg(d.file("tmp1.jpg"), 400, 100), d.file(latin1));
    fs::rename(make_jpeg(d.file("tmp2.jpg"), 200, 300), d.file(broken));
    const std::string program_folder = d.file("pro\xe9");
    fs::create_directory(program_folder);
    write_file(program_folder + "/上次文件.txt", d.file(latin1));
    Program p;
    p.rt.set_program_dir(program_folder);
    ASSERT_FALSE(p.start());
    EXPECT_EQ(p.s.source_width, 400);
    EXPECT_EQ(p.s.folder_list, (std::vector<std::string>{d.file("a.jpg"), d.file(latin1), d.file(broken)}));
    p.surface.press_key(PictureWindow, kKeyRight);
    EXPECT_EQ(p.s.current_path, d.file(broken));
    EXPECT_EQ(p.s.source_width, 200);
    EXPECT_TRUE(p.surface.dialogs().empty());
    write_last_file(p.s);
    EXPECT_EQ(read_file(program_folder + "/上次文件.txt"), d.file(broken));
}
#endif

TEST(Folder, ModifiersDoNotChangeAStep) {
    Album album;
    for (int modifiers : {kCtrl, kShift, kAlt, kCtrl + kShift + kAlt}) {
        SCOPED_TRACE(modifiers);
        Program p;
        p.start_with(album.path(2));
        p.surface.press_key(PictureWindow, kKeyLeft, modifiers);
        expect_showing(p, album, 1, 400);
        p.surface.press_key(PictureWindow, kKeyRight, modifiers);
        expect_showing(p, album, 2, 400);
    }
}

TEST(Folder, ArrowsDoNothingWithFewerThanTwoEntries) {
    struct Case {
        const char* what;
        bool listed_picture;
        const char* start;
    };
    const Case cases[] = {
        {"only the current picture listed", true, "a.jpg"},
        {"one entry that is not the current picture", true, "m.png"},
        {"nothing listed", false, "m.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        if (c.listed_picture) make_jpeg(d.file("a.jpg"), 300, 200);
        make_png(d.file("m.png"), 80, 60);
        Program p;
        p.start_with(d.file(c.start));
        const std::vector<std::string> listed = p.s.folder_list;
        const int32_t index = p.s.folder_index;
        const Picture shown = p.box().picture();

        for (int key : {kKeyLeft, kKeyRight}) p.surface.press_key(PictureWindow, key);

        EXPECT_EQ(p.s.current_path, d.file(c.start));
        EXPECT_EQ(p.s.folder_list, listed);
        EXPECT_EQ(p.s.folder_index, index);
        EXPECT_TRUE(p.box().picture().same_as(shown));
        EXPECT_TRUE(p.surface.dialogs().empty());
    }
}

// A picture opened from another folder and not listed there: steps start from the new list's
// ends, whatever position the old list had.
TEST(Folder, PictureMissingFromANewListStepsFromItsEnds) {
    struct Case {
        int key;
        int to;
    };
    const Case cases[] = {{kKeyRight, 1}, {kKeyLeft, 3}};
    Album old_folder;
    Album album;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key == kKeyLeft ? "Left" : "Right");
        Program p;
        p.start_with(old_folder.path(2));
        open_through_menu(p, make_png(album.dir.file("m.png"), 300, 150));
        ASSERT_EQ(p.s.folder_list, album.all());
        EXPECT_EQ(p.s.folder_index, 0);
        p.surface.press_key(PictureWindow, c.key);
        expect_showing(p, album, c.to, 300);
    }
}

TEST(Folder, MagnifiedPictureIsNeverSwitched) {
    struct Case {
        const char* what;
        void (*magnify)(Program& p);
    };
    const Case cases[] = {
        {"Page Down", [](Program& p) { p.surface.key_down(PictureWindow, kKeyPageDown); }},
        {"Alt move", [](Program& p) { p.surface.mouse_move(PictureWindow, 图片框1, 60, 40, kAlt); }},
    };
    Album album;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        p.start_with(album.path(2));
        c.magnify(p);
        ASSERT_GT(p.box().width(), p.window().width());
        for (int i = 0; i < 4; ++i) {
            p.surface.press_key(PictureWindow, kKeyLeft);
            p.surface.press_key(PictureWindow, kKeyRight, kCtrl);
        }
        EXPECT_EQ(p.s.current_path, album.path(2));
        EXPECT_EQ(p.s.folder_index, 2);
        EXPECT_EQ(p.s.source_width, 400);
        EXPECT_TRUE(p.surface.dialogs().empty());
    }
}

TEST(Folder, SwitchedPictureTakesTheFittedWidth) {
    TempDir d;
    make_jpeg(d.file("a.jpg"), 800, 600);
    const std::string next = make_jpeg(d.file("b.jpg"), 1000, 700);
    Program p;
    p.start_with(d.file("a.jpg"));
    p.surface.mouse_move(PictureWindow, 图片框1, 200, 10, kCtrl);  // window 300 wide
    ASSERT_EQ(p.s.fit_width, 300);

    p.surface.press_key(PictureWindow, kKeyRight);

    EXPECT_EQ(p.s.current_path, next);
    EXPECT_EQ(p.s.source_width, 1000);
    EXPECT_EQ(p.s.source_height, 700);
    EXPECT_EQ(p.box().left(), 0);
    EXPECT_EQ(p.box().top(), 0);
    EXPECT_EQ(p.box().width(), 300);
    EXPECT_EQ(p.box().height(), 210);  // 300 × 700 / 1000, from the picture's exact sides
    EXPECT_EQ(p.window().width(), 300);
    EXPECT_EQ(p.window().height(), 210);
    EXPECT_EQ(p.window().title(), "Vellora －  原图大小：800  ×600");
}

TEST(Folder, StepKeepsEffectKindAndOpacity) {
    Album album;
    Program p;
    p.start_with(album.path(1));
    p.surface.mouse_move(PictureWindow, 图片框1, 150, 10, kShift);  // stored opacity 147
    p.s.effect_kind = 1;  // as a horizontal flip leaves it
    const int32_t alpha = p.s.alpha;
    ASSERT_NE(alpha, 255);

    p.surface.press_key(PictureWindow, kKeyRight);

    expect_showing(p, album, 2, 300);
    EXPECT_EQ(p.s.effect_kind, 1);
    EXPECT_EQ(p.s.alpha, alpha);
    EXPECT_EQ(p.picture_state().shown_opacity(), alpha);
}

TEST(Folder, DeletedListedFileOpensTheDialogPresetWithIt) {
    Album album;
    Program p;
    p.start_with(album.path(1));
    const Picture shown = p.box().picture();
    const std::array<int, 2> size{p.window().width(), p.window().height()};
    p.rt.wait_for_read_ahead();  // on Windows a file still open stays listed, though deleted
    fs::remove(album.path(2));

    p.surface.press_key(PictureWindow, kKeyRight);  // the dialog is cancelled

    ASSERT_EQ(p.surface.dialogs().size(), 1u);
    EXPECT_EQ(p.surface.dialogs()[0].file_name, album.path(2));
    EXPECT_EQ(p.s.current_path, album.path(2));
    EXPECT_EQ(p.s.folder_index, 2);
    EXPECT_TRUE(p.box().picture().same_as(shown));
    EXPECT_EQ((std::array<int, 2>{p.window().width(), p.window().height()}), size);
}

// A listed file that holds no usable picture is passed over in the direction of the step; when
// no other entry can be shown the step ends where it began.
TEST(Folder, ListedFileWithoutUsablePictureIsPassedOver) {
    enum Kind { Real, Junk, Unfinished };
    struct Case {
        const char* what;
        Kind kinds[3];
        int from;
        int key;
        int to;
    };
    const Case cases[] = {
        {"junk passed going right", {Real, Junk, Real}, 1, kKeyRight, 3},
        {"junk passed going left", {Real, Junk, Real}, 3, kKeyLeft, 1},
        {"picture without its end passed", {Real, Unfinished, Real}, 1, kKeyRight, 3},
        {"passed while wrapping round", {Real, Real, Junk}, 2, kKeyRight, 1},
        {"nothing else usable", {Real, Junk, Unfinished}, 1, kKeyLeft, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Album album;
        for (int entry = 1; entry <= 3; ++entry) {
            const std::string path = album.path(entry);
            if (c.kinds[entry - 1] == Junk) make_junk(path, 2000);
            if (c.kinds[entry - 1] == Unfinished) {  // its size is readable, its pixels are not
                make_png(path, 300, 200);
                const std::string bytes = read_file(path);
                write_file(path, bytes.substr(0, bytes.size() - 40));
            }
        }
        Program p;
        p.start_with(album.path(c.from));
        ASSERT_EQ(p.s.folder_list, album.all());

        p.surface.press_key(PictureWindow, c.key);

        expect_showing(p, album, c.to, Album::kWidth[c.from - 1]);
        EXPECT_TRUE(p.surface.dialogs().empty());
    }
}


TEST(Folder, StepWithNoUsableEntryLeavesEverythingAsItWas) {
    TempDir d;
    make_junk(d.file("a.jpg"), 2000);
    make_junk(d.file("b.jpg"), 2000);
    const std::string current = make_png(d.file("m.png"), 300, 200);  // shown, not listed
    for (int key : {kKeyRight, kKeyLeft}) {
        SCOPED_TRACE(key == kKeyLeft ? "Left" : "Right");
        Program p;
        p.start_with(current);
        ASSERT_EQ(p.s.folder_list.size(), 2u);
        const Picture shown = p.box().picture();
        const std::array<int, 2> size{p.window().width(), p.window().height()};

        p.surface.press_key(PictureWindow, key);

        EXPECT_EQ(p.s.folder_index, 0);
        EXPECT_EQ(p.s.current_path, current);
        EXPECT_EQ(p.s.source_width, 300);
        EXPECT_TRUE(p.box().picture().same_as(shown));
        EXPECT_TRUE(p.s.loaded_picture.same_as(shown));
        EXPECT_EQ((std::array<int, 2>{p.window().width(), p.window().height()}), size);
        EXPECT_TRUE(p.surface.dialogs().empty());
    }
}

// The neighbours of the picture shown are read ahead; a step asks for the new neighbours and
// drops what is no longer next to it.
TEST(FolderReadAhead, NeighboursAreReadAheadAndAStepMovesOn) {
    Album album;
    Program p;
    p.start_with(album.path(2));
    p.rt.wait_for_read_ahead();
    using Paths = std::vector<std::string>;
    EXPECT_EQ(p.rt.read_ahead_state().wanted(), (Paths{album.path(3), album.path(1)}));
    EXPECT_EQ(p.rt.read_ahead_state().ready(), (Paths{album.path(3), album.path(1)}));

    p.surface.press_key(PictureWindow, kKeyRight);  // to c.jpg, read ahead: taken
    EXPECT_EQ(p.s.current_path, album.path(3));
    EXPECT_EQ(p.s.source_width, Album::kWidth[2]);
    EXPECT_EQ(p.rt.read_ahead_state().wanted(), (Paths{album.path(1), album.path(2)}));
    p.rt.wait_for_read_ahead();
    EXPECT_EQ(p.rt.read_ahead_state().ready(), (Paths{album.path(1), album.path(2)}));
}

// The new neighbours are asked for once the step is on the screen: reading them does not compete
// with the step's own frame.
TEST(FolderReadAhead, AStepAsksForItsNeighboursOnceItIsPainted) {
    Album album;
    Program p;
    p.start_with(album.path(2));
    using Paths = std::vector<std::string>;
    p.surface.hold_paints(true);
    p.surface.press_key(PictureWindow, kKeyRight);
    ASSERT_EQ(p.s.current_path, album.path(3));
    EXPECT_EQ(p.rt.read_ahead_state().wanted(), (Paths{album.path(3), album.path(1)}));
    p.surface.paint();
    EXPECT_EQ(p.rt.read_ahead_state().wanted(), (Paths{album.path(1), album.path(2)}));
}

// A picture changed on disk after it was read ahead is read again: the step shows the file as
// it is now.
TEST(FolderReadAhead, FileChangedSinceItWasReadIsReadAgain) {
    Album album;
    Program p;
    p.start_with(album.path(1));
    p.rt.wait_for_read_ahead();
    make_bmp(album.path(2), 120, 40);  // another size, another format, under the same name
    p.surface.press_key(PictureWindow, kKeyRight);
    ASSERT_EQ(p.s.current_path, album.path(2));
    EXPECT_EQ(p.s.source_width, 120);
    EXPECT_EQ(p.s.source_height, 40);
    EXPECT_EQ(read_file(album.path(2)), held_bytes(p.s.loaded_picture));
}

// The JPEG's bytes with its width and height swapped in its frame header: another picture in a
// file of exactly the same size.
std::string with_sides_swapped(std::string jpeg) {
    for (size_t at = 2; at + 9 < jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            std::swap_ranges(jpeg.begin() + static_cast<long>(at + 5), jpeg.begin() + static_cast<long>(at + 7),
                             jpeg.begin() + static_cast<long>(at + 7));
            return jpeg;
        }
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A neighbour replaced after it was read ahead by a file of the same size and the same time of
// last writing, as `cp -p` (the same file rewritten) and `rsync -t` (a new file renamed over it)
// leave it, is read again: the step shows the new picture, not the old one stretched.
TEST(FolderReadAhead, FileReplacedWithTheSameSizeAndTimeIsReadAgain) {
    for (const bool renamed_over : {false, true}) {
        SCOPED_TRACE(renamed_over ? "rsync -t" : "cp -p");
        Album album;
        Program p;
        p.start_with(album.path(1));
        p.rt.wait_for_read_ahead();
        ASSERT_EQ(p.rt.read_ahead_state().ready(), (std::vector<std::string>{album.path(2), album.path(3)}));
        const std::string replacement = with_sides_swapped(read_file(album.path(2)));
        const auto written = std::filesystem::last_write_time(as_path(album.path(2)));
        const std::string target = renamed_over ? album.path(2) + ".part" : album.path(2);
        write_file(target, replacement);
        std::filesystem::last_write_time(as_path(target), written);
        if (renamed_over) std::filesystem::rename(as_path(target), as_path(album.path(2)));
        ASSERT_EQ(std::filesystem::last_write_time(as_path(album.path(2))), written);

        p.surface.press_key(PictureWindow, kKeyRight);
        ASSERT_EQ(p.s.current_path, album.path(2));
        EXPECT_EQ(p.s.source_width, Album::kHeight[1]);
        EXPECT_EQ(p.s.source_height, Album::kWidth[1]);
        EXPECT_EQ(held_bytes(p.s.loaded_picture), replacement);
    }
}

}  // namespace
}  // namespace vellora::testing
