// Pictures given to the program from outside: on the command line, dropped on the picture or on
// the red dot, and pasted from the clipboard.
#include <filesystem>

#include <webp/encode.h>

#include "app/command_line.h"
#include "input/key_codes.h"
#include "platform/events.h"
#include "platform/files.h"
#include "support.h"
#include "view/incoming.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;

// Runs a table of argument lists. An option wins over a picture name beside it and leaves the path
// empty, a second name is refused, a name after "--" is taken as it stands, and a lone "-" counts
// as a name.
TEST(CommandLine, ArgumentsAndWhatTheyAskFor) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string path;
    };
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"a.jpg"}, Action::Run, "a.jpg"},
        {{"--help"}, Action::PrintHelp, ""},
        {{"-h"}, Action::PrintHelp, ""},
        {{"a.jpg", "--version"}, Action::PrintVersion, ""},
        {{"--bogus"}, Action::Refuse, ""},
        {{"-x"}, Action::Refuse, ""},
        {{"a.jpg", "b.jpg"}, Action::Refuse, ""},
        {{"--", "-x.jpg"}, Action::Run, "-x.jpg"},  // a name that starts with a dash
        {{"-"}, Action::Run, "-"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read_command_line(c.args);
        // front() on an empty vector is undefined, so the row without arguments gets a label of
        // its own.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.path, c.path);
        // Holds both ways: a refusal must carry an error text, and any other action must carry
        // none.
        EXPECT_EQ(line.error.empty(), c.action != Action::Refuse);
    }
    EXPECT_NE(help_text().find("Usage: vellora [PICTURE]"), std::string::npos);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(version_text().rfind("Vellora ", 0), 0u);
}

// Three pictures: the last one shown (a), one given to the program (b, in another folder with
// c), and a file that is no picture.
struct Given {
    // The folders come before the strings because members are initialised in the order of
    // declaration and each string is made inside one of them.
    TempDir one, two;
    std::string a = make_jpeg(one.file("a.jpg"), 300, 200);
    std::string b = make_jpeg(two.file("b.jpg"), 400, 100);
    std::string c = make_jpeg(two.file("c.jpg"), 200, 300);
    // Named like a JPEG, so only its contents show that it is no picture. Folder lists go by the
    // name and do include it.
    std::string junk = make_junk(two.file("notes.jpg"), 900);
};

TEST(OpenWith, GivenPictureIsShownInsteadOfTheLastOne) {
    Given g;
    Program p;
    // Both paths are in place before the start, so the given picture has to win over the
    // remembered one.
    write_file(p.last_file(), g.a);
    p.s.path_to_open = g.b;
    ASSERT_FALSE(p.start());
    EXPECT_EQ(p.s.current_path, g.b);
    EXPECT_EQ(box_of(p), (Box{0, 0, 400, 100}));
    EXPECT_EQ(p.s.folder_list, (std::vector<std::string>{g.b, g.c, g.junk}));
    EXPECT_TRUE(p.surface.dialogs().empty());
    // Leaving with X writes the last-picture file, which must now name b instead of a.
    EXPECT_EQ(exit_code_of([&] { p.surface.press_key(PictureWindow, kKeyX); }), 0);
    EXPECT_EQ(read_file(p.last_file()), g.b);
}

TEST(OpenWith, GivenPathWithoutAPictureAsksPresetToIt) {
    Given g;
    // Two ways for a path to hold no picture: a file that does not decode, and a file that does
    // not exist.
    for (const std::string& given : {g.junk, g.two.file("missing.jpg")}) {
        SCOPED_TRACE(given);
        Program p;
        write_file(p.last_file(), g.a);
        p.s.path_to_open = given;
        // Set before the start, since the dialog is asked while the program starts.
        p.surface.answer_dialog(g.c);
        ASSERT_FALSE(p.start());
        ASSERT_EQ(p.surface.dialogs().size(), 1u);
        EXPECT_EQ(p.surface.dialogs()[0].file_name, given);
        EXPECT_EQ(p.s.current_path, g.c);
    }
}

TEST(Drop, OnThePictureTheFirstPictureAmongTheFilesIsShownAsIfChosen) {
    Given g;
    Program p;
    p.start_with(g.a);
    // Moved off 255 so that the reset made by the drop can be seen.
    p.s.alpha = 100;
    // The junk and the missing file are passed over and c is taken, although b comes before it in
    // the folder: the order of the drop decides.
    p.rt.user_drop(PictureWindow, {.files = {g.junk, g.two.file("gone.jpg"), g.c, g.b}});
    EXPECT_EQ(p.s.current_path, g.c);
    EXPECT_EQ(box_of(p), (Box{0, 0, 200, 300}));
    EXPECT_EQ(p.s.alpha, 255);
    EXPECT_EQ(p.s.folder_list, (std::vector<std::string>{g.b, g.c, g.junk}));
    // The index counts from 1: c is the second of the three files.
    EXPECT_EQ(p.s.folder_index, 2);
    EXPECT_TRUE(p.surface.dialogs().empty());
}

TEST(Drop, NothingThatIsAPictureChangesNothing) {
    Given g;
    Program p;
    p.start_with(g.a);
    const Box before = window_of(p);
    // The second entry is the folder holding b and c; a dropped folder is not searched for
    // pictures.
    p.rt.user_drop(PictureWindow, {.files = {g.junk, g.two.path()}});
    EXPECT_EQ(p.s.current_path, g.a);
    EXPECT_EQ(window_of(p), before);
    EXPECT_TRUE(p.surface.dialogs().empty());
}

constexpr int kEsc = 27;

TEST(Drop, OnTheRedDotTheDroppedPictureIsShown) {
    Given g;
    // Two ways to be left with only the red dot; the drop must bring the picture window back from
    // either.
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed with Esc" : "hidden");
        Program p;
        p.start_with(g.a);
        if (closed)
            p.surface.key_down(PictureWindow, kEsc);
        else
            choose_in_picture_menu(p, "隐藏图片");
        // Makes sure the dot is up first, so that its absence after the drop means something.
        ASSERT_TRUE(p.marker().visible());
        p.rt.user_drop(MarkerWindow, {.files = {g.junk, g.b}});
        ASSERT_TRUE(p.picture_open());
        EXPECT_TRUE(p.window().visible());
        EXPECT_FALSE(p.marker().visible());
        EXPECT_EQ(p.s.current_path, g.b);
        EXPECT_EQ(box_of(p).width, 400);
        EXPECT_EQ(window_of(p), (Box{50, 50, 400, 100})) << "where it was, at the dropped picture's own size";
    }
}

TEST(Drop, OnTheRedDotWithNoPictureTheClosedPictureStaysClosed) {
    Given g;
    Program p;
    p.start_with(g.a);
    p.surface.key_down(PictureWindow, kEsc);
    p.rt.user_drop(MarkerWindow, {.files = {g.junk}});
    EXPECT_FALSE(p.picture_open());
    EXPECT_TRUE(p.marker().visible());
}

// A started program showing picture a, with its cache in a folder of its own. The cache folder is
// set before the start, and the pictures are declared before the program that shows them.
struct Pasting {
    Given g;
    Program p;
    std::string cache;
    Pasting() {
        cache = p.config_dir.file("cache");
        p.rt.set_cache_dir(cache);
        p.start_with(g.a);
    }
    // Only names the folder. Tests look for its absence to show that nothing was stored.
    std::string pasted_folder() const { return cache + kPathSeparator + "pasted"; }
    std::string pasted(const std::string& name) const { return pasted_folder() + kPathSeparator + name; }
};

TEST(Paste, CopiedFileIsShownAsIfChosen) {
    Pasting t;
    t.p.surface.set_clipboard({.files = {t.g.junk, t.g.b}});
    t.p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    EXPECT_EQ(t.p.s.current_path, t.g.b);
    // A copied file is shown from where it lies, so no copy goes into the cache.
    EXPECT_FALSE(fs::exists(t.pasted_folder()));
}

TEST(Paste, PictureDataIsKeptAsAPngAndShown) {
    Pasting t;
    // The source lies outside the cache, so the path shown afterwards can only be that of the kept
    // copy.
    TempDir source;
    const std::string png = read_file(make_png(source.file("copied.png"), 60, 40));
    t.p.surface.set_clipboard({.picture = png});
    t.p.surface.press_key(PictureWindow, kKeyV);  // V alone is no paste
    EXPECT_EQ(t.p.s.current_path, t.g.a);
    t.p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    ASSERT_EQ(t.p.s.current_path.rfind(t.pasted("pasted-"), 0), 0u) << t.p.s.current_path;
    EXPECT_EQ(t.p.s.current_path.substr(t.p.s.current_path.size() - 4), ".png");
    EXPECT_EQ(read_file(t.p.s.current_path), png);
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 60, 40}));
    EXPECT_TRUE(t.p.s.folder_list.empty());  // the folder list keeps to JPEG and BMP
    // A pasted picture is remembered as the last one like any other, by its path in the cache.
    write_last_file(t.p.s);
    EXPECT_EQ(read_file(t.p.last_file()), t.p.s.current_path);
}

// Picture data of a kind the pipeline decodes is kept byte for byte under its own extension.
TEST(Paste, PictureDataOfAnotherKindIsKeptAsItCameAndShown) {
    Pasting t;
    // 30 × 20 pixels of 4 bytes make 2400 bytes; the encoder below is given a row length of 30 × 4
    // = 120.
    std::vector<uint8_t> bgra(static_cast<size_t>(30 * 20 * 4), 0x80);
    uint8_t* encoded = nullptr;
    // The encoder allocates the output and returns 0 on failure. The bytes are copied into a
    // string before WebPFree releases them.
    const size_t size = WebPEncodeLosslessBGRA(bgra.data(), 30, 20, 30 * 4, &encoded);
    ASSERT_GT(size, 0u);
    const std::string webp(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);
    t.p.surface.set_clipboard({.picture = webp});
    t.p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    ASSERT_EQ(t.p.s.current_path.rfind(t.pasted("pasted-"), 0), 0u) << t.p.s.current_path;
    EXPECT_EQ(t.p.s.current_path.substr(t.p.s.current_path.size() - 5), ".webp");
    EXPECT_EQ(read_file(t.p.s.current_path), webp);
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 30, 20}));
}

TEST(Paste, OnlyTheNewestPastedPicturesAreKept) {
    Pasting t;
    fs::create_directories(t.pasted_folder());
    // Sixty names numbered 100 to 159, three digits each so that they sort in number order, and
    // dated to sort before a picture pasted now.
    for (int i = 0; i < 60; ++i) make_junk(t.pasted("pasted-20000101-000000-" + std::to_string(100 + i) + ".png"), 600);
    make_junk(t.pasted("keep-me.txt"), 10);
    TempDir source;
    t.p.surface.set_clipboard({.picture = read_file(make_png(source.file("copied.png"), 30, 20))});
    t.p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    // Counts by prefix, which leaves keep-me.txt out. The new picture is among those counted, so
    // it takes one of the kPastedKept places.
    size_t pasted = 0;
    for (const auto& entry : fs::directory_iterator(t.pasted_folder()))
        if (entry.path().filename().string().rfind("pasted-", 0) == 0) ++pasted;
    EXPECT_EQ(pasted, kPastedKept);
    EXPECT_TRUE(fs::exists(t.p.s.current_path));
    EXPECT_FALSE(fs::exists(as_path(t.pasted("pasted-20000101-000000-100.png"))));  // the oldest went
    EXPECT_TRUE(fs::exists(as_path(t.pasted("keep-me.txt"))));
}

TEST(Paste, ThePruningTakesOnlyRegularFilesNamedAsTheCacheNamesThem) {
    enum class Kind { File, Link, Folder };
    struct Case {
        std::string name;
        Kind kind;
    };
    // Each sorts before every picture pasted, so a pruning that took it would take it first.
    const Case cases[] = {
        {"pasted-0000-by-hand.jpg", Kind::File},
        {"pasted-2000010-000000-000.png", Kind::File},  // a digit short
        {"pasted-20000101-000000-000x.png", Kind::File},
#ifndef _WIN32
        {"pasted-0001-link.jpg", Kind::Link},
        {"pasted-20000101-000000-001-link.jpg", Kind::Link},
#endif
        {"pasted-x", Kind::Folder},
        {"pasted-20000101-000000-002", Kind::Folder},
    };
    Pasting t;
    fs::create_directories(t.pasted_folder());
    for (const Case& c : cases) {
        if (c.kind == Kind::File) make_junk(t.pasted(c.name), 100);
        // The link points to b, outside the cache, so the test can also tell whether the pruning
        // touched what a link leads to.
        if (c.kind == Kind::Link) fs::create_symlink(as_path(t.g.b), as_path(t.pasted(c.name)));
        if (c.kind == Kind::Folder) fs::create_directory(as_path(t.pasted(c.name)));
    }
    TempDir source;
    t.p.surface.set_clipboard({.picture = read_file(make_png(source.file("copied.png"), 30, 20))});
    std::vector<std::string> pasted;
    // One paste more than are kept, so exactly one has to go. If the files made by hand counted
    // towards the limit, more pastes than the first would be missing below.
    for (size_t i = 0; i < kPastedKept + 1; ++i) {
        t.p.surface.press_key(PictureWindow, kKeyV, kCtrl);
        pasted.push_back(t.p.s.current_path);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // symlink_status looks at the link itself, where status would report the file behind it.
        // An entry that was removed gives not_found and fails the comparison too.
        const fs::file_status left = fs::symlink_status(as_path(t.pasted(c.name)));
        EXPECT_EQ(left.type(), c.kind == Kind::File   ? fs::file_type::regular
                               : c.kind == Kind::Link ? fs::file_type::symlink
                                                      : fs::file_type::directory);
    }
    EXPECT_TRUE(fs::exists(as_path(t.g.b))) << "a link's picture";
    EXPECT_FALSE(fs::exists(as_path(pasted.front()))) << "the oldest paste went";
    // Each paste needs a path of its own: if a later one reused the first path, this check and the
    // one above could not both hold.
    for (size_t i = 1; i < pasted.size(); ++i) EXPECT_TRUE(fs::exists(as_path(pasted[i]))) << pasted[i];
}

TEST(Paste, EmptyClipboardChangesNothing) {
    Pasting t;
    t.p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    EXPECT_EQ(t.p.s.current_path, t.g.a);
    // With nothing to paste, not even the folder is created.
    EXPECT_FALSE(fs::exists(t.pasted_folder()));
}

}  // namespace
}  // namespace vellora::testing
