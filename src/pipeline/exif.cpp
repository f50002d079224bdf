/*
 * Finds the orientation number in a JPEG's header or a bare EXIF block and stands pixels upright
 * by it. The JPEG walk steps from segment to segment until it meets an EXIF block, then shares the
 * TIFF directory search with the bare-block entry. Whatever cannot be read gives 1, so callers
 * have no error to handle. The number becomes a mirroring and a count of quarter turns, applied in
 * that order. Cutting a part from an upright picture stands apart from all this and works in
 * reduced pixels.
 */
#include "pipeline/exif.h"

#include <algorithm>
#include <cstdint>

namespace vellora {

namespace {
constexpr uint16_t kOrientationTag = 0x0112;

// Reads TIFF numbers in the block's own byte order, never past its end.
class Tiff {
public:
    explicit Tiff(std::string_view block) : block_(block), little_(block.substr(0, 2) == "II") {}
    // Testing at first keeps the subtraction from wrapping, and no sum is formed that could
    // overflow.
    bool fits(size_t at, size_t size) const { return at <= block_.size() && size <= block_.size() - at; }
    // Checks no bounds itself: call fits, or test the block's size, first. Bytes 12 01 in an "II"
    // block are taken last to first, giving 0x0112.
    uint32_t number(size_t at, size_t size) const {
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            const uint32_t byte = static_cast<unsigned char>(block_[at + (little_ ? size - 1 - i : i)]);
            value = value << 8 | byte;
        }
        return value;
    }

private:
    std::string_view block_;
    bool little_;
};

int orientation_in_tiff(std::string_view block) {
    if (block.size() < 8 || (block.substr(0, 2) != "II" && block.substr(0, 2) != "MM")) return 1;
    const Tiff tiff(block);
    const uint32_t first_directory = tiff.number(4, 4);
    if (!tiff.fits(first_directory, 2)) return 1;
    const uint32_t entries = tiff.number(first_directory, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        // Two bytes of count, then 12 per entry: a directory at 8 has entries at 10, 22 and so on.
        // An overstated count ends at the fits test.
        const size_t entry = first_directory + 2 + 12 * static_cast<size_t>(i);
        if (!tiff.fits(entry, 12)) return 1;
        if (tiff.number(entry, 2) != kOrientationTag) continue;
        // Reading all four bytes of the field would turn a big-endian 6 into 0x00060000.
        const uint32_t value = tiff.number(entry + 8, 2);  // a SHORT, first in its field
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}
}  // namespace

int exif_block_orientation(std::string_view block) {
    if (block.substr(0, 6) == std::string_view("Exif\0\0", 6)) block.remove_prefix(6);
    return orientation_in_tiff(block);
}

// The order matters. For 5, rows "ab" and "cd" mirror to "ba" and "dc", and three clockwise turns
// give "ac" and "bd". Turning before mirroring would give "db" and "ca", which is 7.
UprightSteps upright_steps(int orientation) {
    switch (orientation) {
        case 2: return {true, 0};
        case 3: return {false, 2};
        case 4: return {true, 2};  // upside down, mirrored
        case 5: return {true, 3};  // across the main diagonal
        case 6: return {false, 1};
        case 7: return {true, 1};  // across the other diagonal
        case 8: return {false, 3};
        default: return {};
    }
}

Image stand_upright(const Image& stored, int orientation) {
    const UprightSteps steps = upright_steps(orientation);
    if (!steps.mirrored) return turned(stored, steps.quarter_turns);
    Image mirrored = stored;
    for (int y = 0; y < mirrored.height; ++y) std::reverse(mirrored.row(y), mirrored.row(y) + mirrored.width);
    return turned(mirrored, steps.quarter_turns);
}

std::optional<Image> part_of_upright(Image upright, int reduction, const Bounds& part) {
    if (part.width <= 0 || part.height <= 0) return upright;
    const auto ceil_div = [](int a, int b) { return (a + b - 1) / b; };
    // The part is in source pixels, upright already reduced. At reduction 8, a part from 10 and 20
    // wide starts at column 1 and takes 3 columns.
    const int left = std::max(part.left, 0) / reduction, top = std::max(part.top, 0) / reduction;
    const int width = std::min(ceil_div(part.width, reduction), upright.width - left);
    const int height = std::min(ceil_div(part.height, reduction), upright.height - top);
    if (width <= 0 || height <= 0) return std::nullopt;
    Image piece(width, height);
    for (int y = 0; y < height; ++y) std::copy_n(upright.row(top + y) + left, width, piece.row(y));
    return piece;
}

int exif_orientation(std::string_view jpeg) {
    if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF || static_cast<unsigned char>(jpeg[1]) != 0xD8)
        return 1;
    size_t at = 2;
    // Segments up to the first frame or scan: a marker, a big-endian length, the body.
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[at + 1]);
        // A scan's data has no lengths to step by, and the end marker has none either, so the walk
        // stops.
        if (marker == 0xDA || marker == 0xD9) return 1;
        const size_t length = static_cast<size_t>(static_cast<unsigned char>(jpeg[at + 2])) << 8 |
                              static_cast<unsigned char>(jpeg[at + 3]);
        // The length counts its own two bytes; anything less would wrap the subtraction below.
        if (length < 2) return 1;
        // When the bytes stop inside a segment, substr gives the shorter body that is there.
        const std::string_view body = jpeg.substr(at + 4, length - 2);
        // Other data, such as XMP, also uses this marker, so the name is checked and the walk goes
        // on if it differs.
        if (marker == 0xE1 && body.substr(0, 6) == std::string_view("Exif\0\0", 6))
            return orientation_in_tiff(body.substr(6));
        at += 2 + length;
    }
    return 1;
}

}  // namespace vellora
