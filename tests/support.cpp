/*
 * Gives the tests their temporary folders, picture files, pixel comparisons and a program they can
 * drive. The picture makers draw one pattern and differ only in format, so a test can work out
 * what a file should show. The expected pixels of reductions and effects are worked out here one
 * by one from the plain rule, to be held against the program's own results. A Program gets its
 * folders and settings before it is built, and its last-file before it starts, and that order must
 * be kept.
 */
#include "support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "effects/pixel_pass.h"
#include "fixtures/pictures.h"
#include "platform/files.h"

namespace vellora::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("vellora-test-" + std::to_string(random()));
        // create_directory gives false when the name is already taken, and the loop then tries
        // another number. Thus the folder is always one made here, which matters because the
        // destructor removes it with all it holds. Other failures throw at once.
        if (fs::create_directory(candidate)) {
            std::u8string utf8 = candidate.u8string();
            path_.assign(utf8.begin(), utf8.end());
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

std::string TempDir::file(const std::string& name) const { return path_ + kPathSeparator + name; }

TempDir::~TempDir() {
    // With an error code remove_all reports a failure instead of throwing it, since an exception
    // leaving a destructor would end the whole test run. A folder that cannot be removed stays
    // behind.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {
// Red grows to the right, green downwards: every pixel's place can be read from its colour.
Image pattern_image(int width, int height) {
    // At width 320, x = 160 gives red 160 * 255 / 319 = 127 and the last column gives 255. The max
    // keeps a side of one pixel from dividing by zero; its only column or row gets 0.
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.row(y)[x] = 0xFF000000u |
                              static_cast<uint32_t>((x * 255) / std::max(width - 1, 1)) << 16 |
                              static_cast<uint32_t>((y * 255) / std::max(height - 1, 1)) << 8 | 90u;
    return image;
}

std::string save(const std::string& path, int width, int height, PictureFormat format) {
    if (!save_picture(path, pattern_image(width, height), format))
        throw std::runtime_error("cannot write fixture " + path);
    return path;
}
}  // namespace

std::string make_jpeg(const std::string& path, int width, int height) {
    return save(path, width, height, PictureFormat::Jpeg);
}
std::string make_bmp(const std::string& path, int width, int height) {
    return save(path, width, height, PictureFormat::Bmp);
}
std::string make_png(const std::string& path, int width, int height) {
    return save(path, width, height, PictureFormat::Png);
}

// Takes the JPEG's bytes, not its path, and gives new bytes with an Exif segment put in. The
// orientation must fit in one byte.
std::string with_orientation(const std::string& jpeg, int orientation) {
    // The lengths are given because the pieces hold zero bytes, at which a plain C string would
    // end.
    const std::string tiff = std::string("II*\0\x08\0\0\0", 8) +        // little-endian, IFD at 8
                             std::string("\x01\0", 2) +                     // one entry:
                             std::string("\x12\x01\x03\0\x01\0\0\0", 8) +   // orientation, a short
                             std::string(1, static_cast<char>(orientation)) + std::string(3, '\0') +
                             std::string(4, '\0');                          // no next IFD
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    // The segment's length counts its own two bytes but not the marker: 6 of "Exif" and 26 of TIFF
    // make 32, so 34 is written, high byte first, although the TIFF part is little-endian.
    const size_t length = body.size() + 2;
    const std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                             static_cast<char>(length & 0xFF) + body;
    // The segment goes right behind the two bytes of the start marker, ahead of every other
    // segment.
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

std::string make_junk(const std::string& path, size_t size) {
    write_file(path, std::string(size, 'x'));
    return path;
}

fs::path as_path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Gives the same bytes whether the picture holds them in memory or reads them from an opened file.
// The buffer takes the size noted in the stamp and is then cut to what was really read.
std::string held_bytes(const Picture& picture) {
    const Picture::OpenedFile* opened = picture.opened_file();
    if (!opened) return std::string(picture.encoded());
    std::string bytes(opened->stamp.size, '\0');
    bytes.resize(opened->file->read_at(0, bytes.data(), bytes.size()));
    return bytes;
}

int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFFu); }

// Colours are weighted by alpha, so transparent pixels do not tint the mean: 0xFFFF0000 beside
// 0x0000FF00 gives 0x80FF0000, half transparent but still pure red. Blocks at the right and bottom
// edges may be smaller, hence the count. The block must hold at least one pixel of the image.
uint32_t block_mean(const Image& whole, int reduction, int x, int y) {
    double alpha = 0, sums[3] = {};
    int count = 0;
    for (int sy = y * reduction; sy < std::min((y + 1) * reduction, whole.height); ++sy)
        for (int sx = x * reduction; sx < std::min((x + 1) * reduction, whole.width); ++sx, ++count) {
            const uint32_t p = whole.at(sx, sy);
            alpha += p >> 24;
            for (int c = 0; c < 3; ++c) sums[c] += (p >> 24) * channel(p, 16 - 8 * c);
        }
    uint32_t mean = static_cast<uint32_t>(std::lround(alpha / count)) << 24;
    // A wholly transparent block has no weight to divide by, so its colour is 0.
    for (int c = 0; c < 3; ++c) mean |= static_cast<uint32_t>(alpha ? std::lround(sums[c] / alpha) : 0) << (16 - 8 * c);
    return mean;
}

::testing::AssertionResult close_to(const Image& a, const Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure() << a.width << "x" << a.height << " against " << b.width << "x" << b.height;
    // Pixels with alpha 0 in both images match whatever their colours, as neither shows. If only
    // one is transparent, all four channels are compared. A difference equal to the tolerance
    // still passes.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int shift : {0, 8, 16, 24})
                if ((a.at(x, y) | b.at(x, y)) >> 24 != 0 &&
                    std::abs(channel(a.at(x, y), shift) - channel(b.at(x, y), shift)) > tolerance)
                    return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << a.at(x, y)
                                                         << " against " << b.at(x, y);
    return ::testing::AssertionSuccess();
}

// The rectangle must lie within the image, as nothing here clips it.
Image cut(const Image& image, int left, int top, int width, int height) {
    Image piece(width, height);
    for (int y = 0; y < height; ++y) std::copy_n(image.row(top + y) + left, width, piece.row(y));
    return piece;
}

::testing::AssertionResult pixels_are(const std::optional<Image>& image, int width, int height,
                                      const std::vector<uint32_t>& want) {
    // The size is settled before any pixel is read, because the wanted colours lie row by row and
    // are found by width: in a picture 3 wide, pixel (1, 2) is entry 7.
    if (!image) return ::testing::AssertionFailure() << "no image";
    if (image->width != width || image->height != height)
        return ::testing::AssertionFailure() << image->width << "x" << image->height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image->at(x, y) != want[static_cast<size_t>(y) * width + x])
                return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << image->at(x, y)
                                                     << " where " << want[static_cast<size_t>(y) * width + x];
    return ::testing::AssertionSuccess();
}

// A file that cannot be opened reads as empty text, just like an empty one; callers that care must
// ask whether it exists.
std::string read_file(const std::string& path) {
    std::ifstream in(as_path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(as_path(path), std::ios::binary | std::ios::trunc);
    out << content;
}

Program::Program() : Program("") {}

Program::Program(const std::string& settings, const std::string& language_asked) {
    rt.set_program_dir(program_dir.path());
    rt.set_config_dir(config_dir.path());
    // Empty settings write no file at all, so the program is built without a settings.ini.
    if (!settings.empty()) write_file(config_dir.file("settings.ini"), settings);
    s.language_asked = language_asked;
    build_program(s);
}

// For tests that need a running program: an exit code during start-up becomes an exception. Those
// that expect it to end call start() and look at the code.
void Program::start_with(const std::string& path) {
    write_file(last_file(), path);
    std::optional<int> ended = start();
    if (ended) throw std::runtime_error("the program ended during start-up");
}

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.left << "," << b.top << " " << b.width << "x" << b.height;
}

Box box_of(Program& p) { return {p.box().left(), p.box().top(), p.box().width(), p.box().height()}; }

Box window_of(Program& p) {
    return {p.window().left(), p.window().top(), p.window().width(), p.window().height()};
}

void choose_in_picture_menu(Program& p, const std::string& caption) {
    // The answer is queued before the click, since the menu opens during the click and takes its
    // answer then.
    p.surface.answer_menu(caption);
    p.surface.right_down(PictureWindow, 图片框1, 5, 5);
}

void choose_in_marker_menu(Program& p, const std::string& caption) {
    p.surface.answer_menu(caption);
    p.surface.right_down(MarkerWindow, kWindowItself, 5, 5);
}

// The flips move pixels whole, alpha included: in a row of 4, x = 0 lands at 3. A kind not listed
// leaves the target all zero.
Image pass_by_rule(const Image& source, int kind) {
    const int w = source.width, h = source.height;
    Image target(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = source.at(x, y);
            switch (kind) {
                case kFlipHorizontal: target.row(y)[w - 1 - x] = p; break;
                case kFlipVertical: target.row(h - 1 - y)[x] = p; break;
                case kFlipBoth: target.row(h - 1 - y)[w - 1 - x] = p; break;
                case kDesaturate: {
                    const uint32_t r = (p >> 16) & 0xFFu, g = (p >> 8) & 0xFFu, b = p & 0xFFu;
                    // The weights add up to 100, so the level never passes 255, and the division
                    // cuts off: 0xFF204060 gives 5792 / 100 = 57, that is 0xFF393939. The result
                    // is opaque whatever the source's alpha.
                    const uint32_t level = (r * 30 + g * 59 + b * 11) / 100;
                    target.row(y)[x] = 0xFF000000u | level << 16 | level << 8 | level;
                    break;
                }
            }
        }
    return target;
}

std::optional<int> Program::start() {
    // As the program starts: the picture is read while the rest starts.
    return exit_code_of([&] {
        read_start_picture_ahead(s);
        start_program(s);
    });
}

}  // namespace vellora::testing
