// A whole program on the in-memory surface, with a temporary program folder and the fixture
// pictures the tests make.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/lifecycle.h"
#include "platform/memory/memory_surface.h"
#ifdef _WIN32
#include "platform/win32/wic_codec.h"
#else
#include "platform/qt/qt_codec.h"
#endif
#include "platform/runtime.h"
#include "ui/names.h"
#include "ui/wiring.h"

namespace vellora::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Fixture pictures of a given pixel size, with distinct colours so that scaling and mirroring
// can be seen. Returns the path.
std::string make_jpeg(const std::string& path, int width, int height);
std::string make_bmp(const std::string& path, int width, int height);
std::string make_png(const std::string& path, int width, int height);
// The JPEG's bytes with an EXIF block saying how it is to be turned to stand upright (1 to 8).
std::string with_orientation(const std::string& jpeg, int orientation);
// A file of exactly size bytes that is no picture.
std::string make_junk(const std::string& path, size_t size);
std::string read_file(const std::string& path);
// The encoded bytes a picture holds: its own, or its JPEG file's as it was opened (a file since
// deleted or renamed over still reads so); empty for an image made at run time.
std::string held_bytes(const Picture& picture);
// A UTF-8 path as the file system library wants it (on Windows a narrow string means ANSI).
std::filesystem::path as_path(const std::string& utf8);
void write_file(const std::string& path, const std::string& content);

// Pixels as decoder tests hold them against each other. A channel of 0xAARRGGBB: shift 0 for
// blue, 8 green, 16 red, 24 alpha.
int channel(uint32_t pixel, int shift);
// The mean of the block of the whole decode that pixel (x, y) of the reduction stands for, each
// colour weighted by its alpha.
uint32_t block_mean(const Image& whole, int reduction, int x, int y);
// Every channel of a and b within tolerance, at each pixel that is not wholly transparent in both.
::testing::AssertionResult close_to(const Image& a, const Image& b, int tolerance);
// The image is width × height with exactly these pixels, top row first.
::testing::AssertionResult pixels_are(const std::optional<Image>& image, int width, int height,
                                      const std::vector<uint32_t>& want);
// The part of the image, width × height from (left, top).
Image cut(const Image& image, int left, int top, int width, int height);

// The program on the in-memory surface, not yet started.
#ifdef _WIN32
using SystemCodec = WicCodec;
#else
using SystemCodec = QtCodec;
#endif

struct Program {
    SystemCodec codec;
    MemorySurface surface{codec};
    Runtime rt{surface, codec};
    AppState s{rt};
    TempDir program_dir;
    TempDir config_dir;  // the user's folder, for a program folder that cannot be written

    Program();
    // Built as the program is for a user whose settings file holds this, with the language given
    // on the command line (empty for none).
    explicit Program(const std::string& settings, const std::string& language_asked = "");
    std::string last_file() const { return program_dir.file("上次文件.txt"); }
    // Writes the last-file file naming path, then starts; the start must not end the program.
    void start_with(const std::string& path);
    // Starts; returns the exit code when the program ended during start-up.
    std::optional<int> start();

    WindowProps window() { return rt.window(PictureWindow); }
    ControlProps box() { return rt.control(PictureWindow, 图片框1); }
    WindowProps marker() { return rt.window(MarkerWindow); }
    bool picture_open() const { return rt.exists(PictureWindow); }
    const WindowState& picture_state() const { return *rt.state(PictureWindow); }
};

// The program started on an 800 × 600 JPEG, a.jpg alone in its folder: window and picture box
// 800 × 600 at 50, 50.
struct StartedOn800x600 {
    TempDir pictures;
    std::string path = make_jpeg(pictures.file("a.jpg"), 800, 600);
    Program p;
    StartedOn800x600() { p.start_with(path); }
};

// Bounds that print themselves in test failures.
struct Box {
    int left, top, width, height;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b);
Box box_of(Program& p);     // the picture box
Box window_of(Program& p);  // the picture window

// Chooses an item of the picture's popup menu, or of the red dot's, as the user does.
void choose_in_picture_menu(Program& p, const std::string& caption);
void choose_in_marker_menu(Program& p, const std::string& caption);

// The effect pass as the per-pixel rule states it: read (x, y), write the mirrored position or
// the grey of the same position.
Image pass_by_rule(const Image& source, int kind);

// Runs f and gives the exit code if the program ended inside it.
template <typename F>
std::optional<int> exit_code_of(F&& f) {
    try {
        f();
    } catch (const ProgramEnded& ended) {
        return ended.code;
    }
    return std::nullopt;
}

}  // namespace vellora::testing
