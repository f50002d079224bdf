#include "support.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vellora::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vellora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {
QImage pattern_image(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / std::max(width - 1, 1), (y * 255) / std::max(height - 1, 1), 90));
    return image;
}

std::string save(const std::string& path, int width, int height, const char* format) {
    if (!pattern_image(width, height).save(QString::fromStdString(path), format))
        throw std::runtime_error("cannot write fixture " + path);
    return path;
}
}  // namespace

std::string make_jpeg(const std::string& path, int width, int height) { return save(path, width, height, "JPG"); }
std::string make_bmp(const std::string& path, int width, int height) { return save(path, width, height, "BMP"); }
std::string make_png(const std::string& path, int width, int height) { return save(path, width, height, "PNG"); }

std::string make_junk(const std::string& path, size_t size) {
    write_file(path, std::string(size, 'x'));
    return path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

Program::Program() {
    rt.set_program_dir(program_dir.path());
    build_program(s);
}

void Program::start_with(const std::string& path) {
    write_file(last_file(), path);
    std::optional<int> ended = start();
    if (ended) throw std::runtime_error("the program ended during start-up");
}

std::optional<int> Program::start() {
    return exit_code_of([&] { start_program(s); });
}

}  // namespace vellora::testing
