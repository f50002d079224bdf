// Start-up, closing and showing the picture again, and the last-file file.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "input/key_codes.h"
#include "platform/files.h"
#include "support.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kEsc = 27;

std::array<int, 4> bounds_of(WindowProps w) { return {w.left(), w.top(), w.width(), w.height()}; }
std::array<int, 4> bounds_of(ControlProps c) { return {c.left(), c.top(), c.width(), c.height()}; }
std::array<int, 4> bounds_of(const SavedBounds& b) { return {b.left, b.top, b.width, b.height}; }

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(as_path(folder))) {
        std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

TEST(Lifecycle, FirstStartWithoutLastFileShowsDialogAndCancelEndsWithoutWritingIt) {
    Program p;
    std::optional<int> ended = p.start();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0);
    ASSERT_EQ(p.surface.dialogs().size(), 1u);
    EXPECT_EQ(p.surface.dialogs()[0].title, "打开图片");
    EXPECT_EQ(p.surface.dialogs()[0].filter, "图形交换格式(*.jpg)|*.jpg|位图(*.bmp)|*.bmp|所有文件(*.*)|*.*");
    EXPECT_FALSE(std::filesystem::exists(as_path(p.last_file())));
}

TEST(Lifecycle, StartRestoresThePictureNamedInTheLastFile) {
    Program p;
    TempDir pictures;
    std::string path = make_jpeg(pictures.file("p.jpg"), 800, 600);
    p.start_with(path);

    EXPECT_TRUE(p.surface.dialogs().empty());
    EXPECT_EQ(p.window().title(), "Vellora －  原图大小：800  ×600");
    EXPECT_EQ(p.s.current_path, path);
    EXPECT_EQ(p.s.source_width, 800);
    EXPECT_EQ(p.s.source_height, 600);
    EXPECT_FLOAT_EQ(p.s.aspect, 0.75f);
    EXPECT_EQ(p.window().width(), 800);
    EXPECT_EQ(p.window().height(), 600);
    EXPECT_EQ(p.box().width(), 800);
    EXPECT_EQ(p.box().height(), 600);
    EXPECT_FALSE(p.box().picture().empty());
    EXPECT_TRUE(p.s.loaded_picture.same_as(p.box().picture()));
    EXPECT_EQ(p.s.alpha, 255);
    EXPECT_EQ(p.picture_state().shown_opacity(), 255);
    EXPECT_EQ(p.marker().visible(), 0);
    EXPECT_EQ(p.s.folder_list, std::vector<std::string>{path});
    EXPECT_EQ(p.s.folder_index, 1);
}


// The last-file file names something that cannot be shown: the dialog is preset with that text;
// cancelling keeps it as the current path and lists its folder.
TEST(Lifecycle, LastFileNotNamingAPictureOpensTheDialogPresetWithIt) {
    struct Case {
        const char* what;
        std::string (*content)(const TempDir& pictures);
    };
    const Case cases[] = {
        {"path followed by a line end", [](const TempDir& d) { return d.file("other.jpg") + "\n"; }},
        {"deleted picture",
         [](const TempDir& d) {
             std::string path = make_jpeg(d.file("gone.jpg"), 80, 60);
             fs::remove(path);
             return path;
         }},
        {"file that is no picture", [](const TempDir& d) { return make_junk(d.file("notes.txt"), 2000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        TempDir pictures;
        const std::string other = make_jpeg(pictures.file("other.jpg"), 80, 60);
        const std::string content = c.content(pictures);
        p.start_with(content);  // the dialog is cancelled

        ASSERT_EQ(p.surface.dialogs().size(), 1u);
        EXPECT_EQ(p.surface.dialogs()[0].file_name, content);
        ASSERT_TRUE(p.picture_open());
        EXPECT_EQ(p.s.current_path, content);
        EXPECT_TRUE(p.box().picture().empty());
        EXPECT_EQ(p.window().title(), "");
        EXPECT_EQ(p.s.folder_list, std::vector<std::string>{other});
        EXPECT_EQ(p.s.folder_index, 0);

        p.surface.key_down(PictureWindow, kEsc);
        EXPECT_EQ(read_file(p.last_file()), content);  // written back unchanged
    }
}

TEST(Lifecycle, EmptyLastFileOpensTheDialogAndCancelEndsWithoutWriting) {
    Program p;
    write_file(p.last_file(), "");
    std::optional<int> ended = p.start();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0);
    ASSERT_EQ(p.surface.dialogs().size(), 1u);
    EXPECT_EQ(p.surface.dialogs()[0].file_name, "");
    EXPECT_EQ(read_file(p.last_file()), "");
}

// A picture chosen in the start-up dialog is shown at its size, its folder listed once, and the
// window title is left as the window was made.
TEST(Lifecycle, PictureChosenAtStartUpIsShownAndItsFolderListedOnce) {
    struct Case {
        const char* what;
        bool names_deleted_picture;
    };
    const Case cases[] = {{"no last-file file", false}, {"last file names a deleted picture", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        TempDir pictures;
        TempDir elsewhere;
        const std::string chosen = make_jpeg(pictures.file("pick.jpg"), 640, 480);
        const std::string neighbour = make_bmp(pictures.file("zz.bmp"), 80, 60);
        if (c.names_deleted_picture) write_file(p.last_file(), elsewhere.file("gone.jpg"));
        p.surface.answer_dialog(chosen);
        ASSERT_FALSE(p.start().has_value());

        EXPECT_EQ(p.s.current_path, chosen);
        EXPECT_EQ(bounds_of(p.box()), (std::array<int, 4>{0, 0, 640, 480}));
        EXPECT_EQ(p.window().width(), 640);
        EXPECT_EQ(p.window().height(), 480);
        EXPECT_FALSE(p.box().picture().empty());
        EXPECT_EQ(p.window().title(), "");
        EXPECT_EQ(p.s.folder_list, (std::vector<std::string>{chosen, neighbour}));
        EXPECT_EQ(p.s.folder_index, 1);
    }
}

TEST(Lifecycle, EscClosesThePictureAndRemembersPathAndBounds) {
    Program p;
    TempDir pictures;
    TempDir elsewhere;
    const std::string first = make_jpeg(pictures.file("first.jpg"), 800, 600);
    const std::string second = make_jpeg(pictures.file("第二 张.jpg"), 400, 300);
    p.start_with(first);
    p.surface.answer_dialog(second);
    choose_in_picture_menu(p, "打开图片");
    p.surface.drag(PictureWindow, 图片框1, 10, 10, 120, 70);
    p.surface.wheel(PictureWindow, 120);  // 80 narrower
    const std::array<int, 4> before = bounds_of(p.window());
    ASSERT_EQ(before, (std::array<int, 4>{170, 120, 320, 240}));
    // A second name for the old file: an in-place rewrite would change what it reads.
    fs::create_hard_link(as_path(p.last_file()), as_path(elsewhere.file("previous.txt")));

    p.surface.key_down(PictureWindow, kEsc);

    EXPECT_FALSE(p.picture_open());
    EXPECT_EQ(p.marker().visible(), 1);
    EXPECT_EQ(p.s.picture_window_closed, 1);
    EXPECT_EQ(bounds_of(p.s.saved_bounds), before);
    EXPECT_EQ(read_file(p.last_file()), second);
    EXPECT_EQ(read_file(elsewhere.file("previous.txt")), first);
    EXPECT_EQ(names_in(p.program_dir.path()), std::vector<std::string>{"上次文件.txt"});
}

TEST(Lifecycle, ShowingAgainFromTheMarkerRestoresBoundsWithoutRescanningTheFolder) {
    Program p;
    TempDir pictures;
    const std::string first = make_jpeg(pictures.file("a.jpg"), 800, 600);
    make_jpeg(pictures.file("b.jpg"), 400, 300);
    p.start_with(first);
    p.surface.drag(PictureWindow, 图片框1, 10, 10, 120, 70);
    p.surface.wheel(PictureWindow, 120);
    const std::vector<std::string> listed = p.s.folder_list;
    p.surface.key_down(PictureWindow, kEsc);
    make_jpeg(pictures.file("c.jpg"), 80, 60);  // added while the picture is closed

    choose_in_marker_menu(p, "显示图片");

    ASSERT_TRUE(p.picture_open());
    EXPECT_EQ(p.s.picture_window_closed, 0);
    EXPECT_EQ(p.marker().visible(), 0);
    EXPECT_EQ(bounds_of(p.window()), (std::array<int, 4>{170, 120, 720, 540}));
    EXPECT_EQ(bounds_of(p.box()), (std::array<int, 4>{0, 0, 720, 540}));
    EXPECT_EQ(p.s.current_path, first);
    EXPECT_TRUE(p.s.loaded_picture.same_as(p.box().picture()));
    EXPECT_FALSE(p.box().picture().empty());
    EXPECT_EQ(p.window().title(), "Vellora －  原图大小：800  ×600");
    EXPECT_EQ(p.s.folder_list, listed);
    EXPECT_EQ(p.s.folder_index, 1);
}

// A new picture window shows the opacity stored before it was made (opaque for 0); the stored
// value then reads 255.
TEST(Lifecycle, ReopenedWindowAppliesTheOpacityStoredBeforeIt) {
    struct Case {
        int stored;
        int shown;
    };
    const Case cases[] = {{0, 255}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Program p;
        TempDir pictures;
        p.start_with(make_jpeg(pictures.file("a.jpg"), 400, 300));
        p.surface.key_down(PictureWindow, kEsc);
        p.s.alpha = c.stored;  // as a Shift move over the picture left it
        choose_in_marker_menu(p, "显示图片");
        ASSERT_TRUE(p.picture_open());
        EXPECT_EQ(p.picture_state().shown_opacity(), c.shown);
        EXPECT_EQ(p.s.alpha, 255);
    }
}

TEST(Lifecycle, ClosingThePictureRemembersItButQuittingWritesNothing) {
    struct Case {
        const char* caption;
        bool from_marker;
        bool writes;
    };
    const Case cases[] = {{"关闭图片", false, true}, {"完全退出", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Program p;
        TempDir pictures;
        const std::string first = make_jpeg(pictures.file("first.jpg"), 400, 300);
        const std::string second = make_jpeg(pictures.file("第二 张.jpg"), 300, 200);
        p.start_with(first);
        p.surface.answer_dialog(second);
        choose_in_picture_menu(p, "打开图片");
        ASSERT_EQ(p.s.current_path, second);
        if (c.from_marker) p.surface.key_down(PictureWindow, kKeyC);  // click-through: the dot shows

        std::optional<int> ended = exit_code_of([&] {
            c.from_marker ? choose_in_marker_menu(p, c.caption) : choose_in_picture_menu(p, c.caption);
        });

        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, 0);
        EXPECT_EQ(read_file(p.last_file()), c.writes ? second : first);
        EXPECT_TRUE(p.s.current_path.empty());  // the exit routine released the state
        EXPECT_TRUE(p.s.folder_list.empty());
    }
}

TEST(Lifecycle, EscOnTheRedDotDoesNothing) {
    Program p;
    TempDir pictures;
    p.start_with(make_jpeg(pictures.file("a.jpg"), 400, 300));
    p.surface.key_down(PictureWindow, kEsc);
    ASSERT_EQ(p.marker().visible(), 1);

    p.surface.key_down(MarkerWindow, kEsc);

    ASSERT_TRUE(p.rt.exists(MarkerWindow));
    EXPECT_EQ(p.marker().visible(), 1);
    choose_in_marker_menu(p, "显示图片");
    EXPECT_TRUE(p.picture_open());
}

TEST(Lifecycle, EscOnTheHelpWindowClosesOnlyIt) {
    Program p;
    TempDir pictures;
    p.start_with(make_jpeg(pictures.file("a.jpg"), 400, 300));
    p.surface.key_down(PictureWindow, kKeyF2);
    ASSERT_TRUE(p.rt.exists(HelpWindow));

    p.surface.key_down(HelpWindow, kEsc);

    EXPECT_FALSE(p.rt.exists(HelpWindow));
    EXPECT_TRUE(p.picture_open());
    EXPECT_EQ(p.s.picture_window_closed, 0);
}

TEST(Lifecycle, PopupMenusOfferTheirItems) {
    struct Case {
        WindowId owner;
        std::string_view control;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {MarkerWindow, kWindowItself, {"显示图片", "解除穿透", "完全退出"}},
        {PictureWindow, 图片框1,
         {"打开图片", "隐藏图片", "-", "恢复原图", "取消透明", "-", "图像翻转", "水平", "垂直", "对角",
          "去色灰度", "-", "鼠标穿透", "图片避让", "前置后置", "-", "帮助信息", "关闭图片",
          // then the drawing aids and timed practice, after the items above
          "-", "绘画辅助", "网格", "向左旋转", "向右旋转", "锁定位置", "明暗分析", "取色", "步进所有图片", "定时练习",
          "30 秒", "1 分钟", "2 分钟", "5 分钟", "10 分钟", "课堂", "-", "暂停/继续", "结束练习", "语言 Language",
          "中文", "English"}},
    };
    Program p;
    TempDir pictures;
    p.start_with(make_jpeg(pictures.file("a.jpg"), 400, 300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions.front());
        p.surface.right_down(c.owner, c.control, 5, 5);  // dismissed
        ASSERT_FALSE(p.surface.menus().empty());
        EXPECT_EQ(p.surface.menus().back().owner, c.owner);
        EXPECT_EQ(p.surface.menus().back().captions, c.captions);
    }
}

// A picture given to open that cannot be shown, the dialog then cancelled: the window stays empty,
// and the last-file file still names the picture shown last time, also after closing and
// quitting. It is written again once a picture has been shown.
TEST(Lifecycle, RememberedPictureIsKeptUntilAPictureIsShown) {
    TempDir pictures;
    const std::string remembered = make_jpeg(pictures.file("remembered.jpg"), 80, 60);
    const std::string junk = make_junk(pictures.file("broken.jpg"), 2000);
    const std::string chosen = make_jpeg(pictures.file("chosen.jpg"), 40, 30);
    Program p;
    write_file(p.last_file(), remembered);
    p.s.path_to_open = junk;
    ASSERT_EQ(p.start(), std::nullopt);  // the dialog comes up and is cancelled
    ASSERT_EQ(p.surface.dialogs().size(), 1u);
    EXPECT_TRUE(p.box().picture().empty());

    p.surface.key_down(PictureWindow, kEsc);
    EXPECT_EQ(read_file(p.last_file()), remembered);
    choose_in_marker_menu(p, "显示图片");
    EXPECT_EQ(p.s.current_path, remembered);  // the new window restores the remembered one

    p.surface.answer_dialog(chosen);
    choose_in_picture_menu(p, "打开图片");
    EXPECT_EQ(exit_code_of([&] { choose_in_picture_menu(p, "关闭图片"); }), 0);
    EXPECT_EQ(read_file(p.last_file()), chosen);
}

// Where the last-file file cannot be written anywhere (the program's folder and the user's
// folder both lie under a file, which stops root as well), the user is told once on standard
// error where and why, not at every close; the picture shown comes back all the same.
TEST(Lifecycle, LastFileThatCannotBeWrittenIsToldOnceWithWhereAndWhy) {
    TempDir pictures;
    TempDir place;
    const std::string picture = make_jpeg(pictures.file("a.jpg"), 80, 60);
    const std::string blocker = place.file("a file");
    write_file(blocker, "not a folder");
    Program p;
    p.rt.set_program_dir(blocker + "/program");
    p.rt.set_config_dir(blocker + "/config");
    p.s.path_to_open = picture;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(p.start(), std::nullopt);
    p.surface.key_down(PictureWindow, kEsc);
    choose_in_marker_menu(p, "显示图片");
    EXPECT_EQ(p.s.current_path, picture);
    EXPECT_FALSE(p.box().picture().empty());
    p.surface.key_down(PictureWindow, kEsc);
    const std::string told = ::testing::internal::GetCapturedStderr();

    const std::string where = blocker + "/config" + kPathSeparator + "上次文件.txt";
    ASSERT_NE(told.find(where), std::string::npos) << told;
#ifndef _WIN32
    EXPECT_NE(told.find(std::generic_category().message(ENOTDIR)), std::string::npos) << told;
#endif
    EXPECT_EQ(told.find(where), told.rfind(where)) << "told more than once: " << told;
}

// A write killed half-way leaves its file beside the last-file file. Those of processes that no
// longer run are removed at start; those of a running copy of the program, and other files, stay.
TEST(Lifecycle, WritesLeftByAKilledProgramAreRemovedAtStart) {
    TempDir pictures;
    Program p;
    const std::string gone = p.program_dir.file("上次文件.txt.999999999.0.new");
    const std::string running = p.program_dir.file("上次文件.txt." + std::to_string(::getpid()) + ".4.new");
    const std::string others[] = {p.program_dir.file("上次文件.txt.notes.new"),
                                  p.program_dir.file("上次文件.txt.999999999.0.old"),
                                  p.program_dir.file("其他.txt.999999999.0.new")};
    for (const std::string& path : {gone, running, others[0], others[1], others[2]}) write_file(path, "/x.jpg");

    p.start_with(make_jpeg(pictures.file("a.jpg"), 80, 60));

    EXPECT_FALSE(fs::exists(as_path(gone)));
    EXPECT_TRUE(fs::exists(as_path(running)));
    for (const std::string& other : others) EXPECT_TRUE(fs::exists(as_path(other))) << other;
}

}  // namespace
}  // namespace vellora::testing
