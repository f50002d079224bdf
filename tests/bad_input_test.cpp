// Files that must never hang, lose or refuse what they should not: paths that block on opening,
// two copies of the program writing the last-file file, pictures stored bottom row last, and
// files far larger than anything they can hold.
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "input/key_codes.h"
#include "platform/files.h"
#include "support.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;

// A 16 × 16 24-bit BMP stored top row first (negative height): red above, blue below.
std::string make_top_down_bmp(const std::string& path) {
    auto le = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string bmp = "BM";
    const uint32_t pixels = 16 * 16 * 3;
    le(bmp, 54 + pixels, 4);
    le(bmp, 0, 4);
    le(bmp, 54, 4);
    le(bmp, 40, 4);
    le(bmp, 16, 4);
    le(bmp, static_cast<uint32_t>(-16), 4);
    le(bmp, 1, 2);
    le(bmp, 24, 2);
    for (int i = 0; i < 6; ++i) le(bmp, 0, 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) bmp += y < 8 ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\x00", 3);
    write_file(path, bmp);
    return path;
}

TEST(BadInput, TopDownBitmapOpensTheRightWayUp) {
    TempDir d;
    Program p;
    p.start_with(make_top_down_bmp(d.file("top.bmp")));
    EXPECT_EQ(p.s.source_width, 16);
    EXPECT_EQ(p.s.source_height, 16);
    const Image* image = p.rt.decode(p.s.loaded_picture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->at(0, 0), 0xFFFF0000u);   // red on top
    EXPECT_EQ(image->at(0, 15), 0xFF0000FFu);  // blue below
}

#ifndef _WIN32
// A last-file file, a dialog choice or a folder entry naming a FIFO counts as a missing file:
// opening one would wait for a writer that never comes.
TEST(BadInput, PathsThatBlockOnOpeningAreMissingFiles) {
    TempDir d;
    const std::string fifo = d.file("pipe.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string real = make_jpeg(d.file("real.jpg"), 64, 48);

    Program p;
    write_file(p.last_file(), fifo);
    p.surface.answer_dialog(fifo);  // chosen again: asked once more
    p.surface.answer_dialog(real);
    ASSERT_FALSE(p.start().has_value());
    EXPECT_EQ(p.s.current_path, real);
    ASSERT_EQ(p.surface.dialogs().size(), 2u);
    EXPECT_EQ(p.surface.dialogs()[0].file_name, fifo);  // preset with the path that named it
    EXPECT_EQ(p.s.folder_list, std::vector<std::string>{real});
}
#endif

// Two copies of the program in one folder write the last-file file at once: it always holds one
// of the two paths whole, and no temporary is left behind.
TEST(BadInput, TwoWritersNeverMixTheLastFile) {
    TempDir d;
    const std::string target = d.file("上次文件.txt");
    const std::string first = d.file("a-picture-with-a-rather-long-name-written-by-the-first.jpg");
    const std::string second = d.file("b.jpg");
    for (int round = 0; round < 50; ++round) {
        std::thread one([&] { for (int i = 0; i < 20; ++i) write_file_text(target, first); });
        std::thread two([&] { for (int i = 0; i < 20; ++i) write_file_text(target, second); });
        one.join();
        two.join();
        const std::string now = read_file(target);
        ASSERT_TRUE(now == first || now == second) << now;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(as_path(d.path())), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// Where no file can be made beside the target, the write goes into the target itself rather than
// being lost. A target whose name is as long as a name may be leaves no room for the temporary's
// longer name, for any user, root too (a read-only folder would not stop root).
TEST(BadInput, WriteWithNoRoomForATemporaryOverwritesInPlace) {
    TempDir d;
    const std::string target = d.file(std::string(255, 'n'));
    write_file(target, "an older and longer path to a picture.jpg");
    ASSERT_TRUE(write_file_text(target, "/pictures/new.jpg"));
    EXPECT_EQ(read_file(target), "/pictures/new.jpg");
    EXPECT_EQ(std::distance(fs::directory_iterator(as_path(d.path())), fs::directory_iterator()), 1);
}
#endif

// A last-file file far longer than any path names no picture: it is not read, the dialog is not
// preset with it, and cancelling ends the program as on a first start.
TEST(BadInput, LastFileLongerThanAnyPathNamesNoPicture) {
    Program p;
    write_file(p.last_file(), std::string(200 * 1024, 'a'));
    EXPECT_EQ(p.start(), 0);
    ASSERT_EQ(p.surface.dialogs().size(), 1u);
    EXPECT_EQ(p.surface.dialogs()[0].file_name, "");
}

// A picture file larger than any picture a person draws from (sparse here, with a real JPEG
// header) is refused as undecodable without being read.
TEST(BadInput, PictureFileOverTheSizeBoundIsRefused) {
    TempDir d;
    const std::string huge = make_jpeg(d.file("huge.jpg"), 64, 48);
    fs::resize_file(as_path(huge), 600ull * 1024 * 1024);
    const std::string real = make_jpeg(d.file("real.jpg"), 80, 60);
    Program p;
    p.surface.answer_dialog(huge);
    p.surface.answer_dialog(real);
    ASSERT_FALSE(p.start().has_value());
    EXPECT_EQ(p.s.current_path, real);
    EXPECT_EQ(p.surface.dialogs().size(), 2u);
}

// Every kind of bad file, placed between two good pictures (a.jpg, c.jpg) as b: what an arrow
// step from a.jpg does with it, and what choosing it in the open dialog does. Nothing is lost:
// the program keeps running and shows a picture.
enum class Step { Shows, PassesOver };
enum class Chosen { Shows, AsksAgain };

struct BadFile {
    const char* what;
    const char* name;
    void (*make)(const std::string& path);
    Step step;
    Chosen chosen;
};

// A BMP header alone, with the given size and bit count, padded past 500 bytes.
void bmp_header(const std::string& path, int32_t width, int32_t height, uint16_t bits) {
    std::string bmp = "BM";
    auto le = [&bmp](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    le(600, 4), le(0, 4), le(54, 4), le(40, 4), le(static_cast<uint32_t>(width), 4);
    le(static_cast<uint32_t>(height), 4), le(1, 2), le(bits, 2);
    for (int i = 0; i < 6; ++i) le(0, 4);
    bmp.resize(600, '\0');
    write_file(path, bmp);
}

// Bytes that begin as a picture of some kind does, then stop or go wrong, padded past 500 bytes
// so that the folder lists them.
void padded(const std::string& path, std::string bytes) {
    bytes.resize(std::max<size_t>(bytes.size(), 600), '\0');
    write_file(path, bytes);
}

// A PNG's signature and header claiming width × height, and no pixels.
std::string png_header(uint32_t width, uint32_t height) {
    auto be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + be(width) + be(height) + std::string("\x08\x02\0\0\0", 5) +
           std::string(4, '\0');
}

const BadFile kBadFiles[] = {
    {"0 bytes", "b.jpg", [](const std::string& p) { make_junk(p, 0); }, Step::PassesOver, Chosen::AsksAgain},
    {"499 bytes", "b.jpg", [](const std::string& p) { make_junk(p, 499); }, Step::PassesOver, Chosen::AsksAgain},
    {"500 bytes", "b.jpg", [](const std::string& p) { make_junk(p, 500); }, Step::PassesOver, Chosen::AsksAgain},
    {"501 bytes", "b.jpg", [](const std::string& p) { make_junk(p, 501); }, Step::PassesOver, Chosen::AsksAgain},
    {"JPEG cut in half", "b.jpg",
     [](const std::string& p) {
         const std::string bytes = read_file(make_jpeg(p, 300, 200));
         write_file(p, bytes.substr(0, bytes.size() / 2));
     },
     Step::Shows, Chosen::Shows},  // what it holds, the rest grey
    {"JPEG with its Huffman tables overwritten", "b.jpg",
     [](const std::string& p) {
         std::string bytes = read_file(make_jpeg(p, 300, 200));
         for (size_t at = bytes.find("\xFF\xC4"); at != std::string::npos; at = bytes.find("\xFF\xC4", at + 2))
             for (size_t i = at + 5; i < std::min(at + 40, bytes.size()); ++i) bytes[i] = '\x7F';
         write_file(p, bytes);
     },
     Step::PassesOver, Chosen::AsksAgain},
    {"PNG named .jpg", "b.jpg", [](const std::string& p) { make_png(p, 400, 300); }, Step::Shows, Chosen::Shows},
    {"PNG header claiming 65500 x 65500, no pixels", "b.jpg",
     [](const std::string& p) { padded(p, png_header(65500, 65500)); }, Step::PassesOver, Chosen::AsksAgain},
    {"WebP header with nothing after it", "b.jpg",
     [](const std::string& p) { padded(p, std::string("RIFF\x10\x02\0\0WEBPVP8L\x04\x02\0\0\x2f\xff\xff\xff", 25)); },
     Step::PassesOver, Chosen::AsksAgain},
    {"GIF screen with no frame", "b.jpg",
     [](const std::string& p) { padded(p, std::string("GIF89a\x10\0\x10\0\0\0\0\x3b", 14)); }, Step::PassesOver,
     Chosen::AsksAgain},
    {"TIFF whose directory lies past its end", "b.jpg",
     [](const std::string& p) { padded(p, std::string("II*\0\xff\xff\xff\x0f", 8)); }, Step::PassesOver,
     Chosen::AsksAgain},
    {"text named .jpg", "b.jpg", [](const std::string& p) { write_file(p, std::string(900, 'T')); },
     Step::PassesOver, Chosen::AsksAgain},
    {"BMP with bit count 0", "b.bmp", [](const std::string& p) { bmp_header(p, 16, 16, 0); },
     Step::PassesOver, Chosen::AsksAgain},
    {"BMP claiming 65500 x 65500", "b.bmp", [](const std::string& p) { bmp_header(p, 65500, 65500, 24); },
     Step::PassesOver, Chosen::AsksAgain},
    {"folder named b.jpg", "b.jpg", [](const std::string& p) { fs::create_directory(as_path(p)); },
     Step::PassesOver, Chosen::AsksAgain},
#ifndef _WIN32
    {"symbolic link to itself", "b.jpg", [](const std::string& p) { fs::create_symlink(as_path(p), as_path(p)); },
     Step::PassesOver, Chosen::AsksAgain},
    {"dangling symbolic link", "b.jpg",
     [](const std::string& p) { fs::create_symlink(as_path(p + ".gone"), as_path(p)); },
     Step::PassesOver, Chosen::AsksAgain},
#endif
};

TEST(BadInput, EveryKindOfBadFileIsShownPassedOverOrAskedAgain) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.what);
        TempDir d;
        const std::string a = make_jpeg(d.file("a.jpg"), 64, 48);
        const std::string c = make_jpeg(d.file("c.jpg"), 80, 60);
        const std::string b = d.file(bad.name);
        bad.make(b);

        Program stepping;
        stepping.start_with(a);
        stepping.surface.press_key(PictureWindow, kKeyRight);
        EXPECT_EQ(stepping.s.current_path, bad.step == Step::Shows ? b : c);
        EXPECT_TRUE(stepping.picture_open());

        Program choosing;
        choosing.surface.answer_dialog(b);
        choosing.surface.answer_dialog(a);
        ASSERT_FALSE(choosing.start().has_value());
        EXPECT_EQ(choosing.s.current_path, bad.chosen == Chosen::Shows ? b : a);
        EXPECT_EQ(choosing.surface.dialogs().size(), bad.chosen == Chosen::Shows ? 1u : 2u);
    }
}

// Files gone while the program runs: a listed picture deleted, or its whole folder; the step
// finds no file and asks for a picture, preset with the one that went.
TEST(BadInput, PicturesGoneWhileOpenAskForAPicture) {
    for (bool whole_folder : {false, true}) {
        SCOPED_TRACE(whole_folder ? "folder deleted" : "picture deleted");
        TempDir d;
        const std::string folder = d.file("album");
        fs::create_directory(as_path(folder));
        const std::string a = make_jpeg(folder + kPathSeparator + "a.jpg", 64, 48);
        const std::string b = make_jpeg(folder + kPathSeparator + "b.jpg", 80, 60);
        Program p;
        p.start_with(a);
        p.rt.wait_for_read_ahead();  // on Windows a file still open stays listed, though deleted
        if (whole_folder)
            fs::remove_all(as_path(folder));
        else
            fs::remove(as_path(b));
        p.surface.press_key(PictureWindow, kKeyRight);
        ASSERT_EQ(p.surface.dialogs().size(), 1u);
        EXPECT_EQ(p.surface.dialogs()[0].file_name, b);
        EXPECT_TRUE(p.picture_open());
    }
}

}  // namespace
}  // namespace vellora::testing
