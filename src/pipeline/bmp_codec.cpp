#include "pipeline/bmp_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>

#include "pipeline/picture_levels.h"
#include "pipeline/reduced_rows.h"
#include "platform/files.h"
#include "platform/screens.h"

namespace vellora::bmp {

namespace {
constexpr size_t kFileHeader = 14;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

uint32_t u8(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }
uint32_t u16(std::string_view b, size_t at) { return u8(b, at) | u8(b, at + 1) << 8; }
uint32_t u32(std::string_view b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// One channel of a pixel, picked out by its mask and stretched to 8 bits.
struct Mask {
    uint32_t bits = 0;
    int shift = 0;
    uint32_t top = 0;  // the largest value under the mask

    explicit Mask(uint32_t mask = 0) : bits(mask), shift(mask ? std::countr_zero(mask) : 0), top(mask >> shift) {}
    uint32_t of(uint32_t pixel) const {
        if (!top) return 0;
        return static_cast<uint32_t>((uint64_t{(pixel & bits) >> shift} * 255 + top / 2) / top);
    }
};

struct Header {
    int width = 0;
    int height = 0;  // rows, whichever way they are stored
    bool top_down = false;
    int bits = 0;    // a pixel's
    uint32_t compression = kRgb;
    Mask red, green, blue, alpha;
    size_t palette_at = 0;
    int palette_entry = 4;  // bytes; 3 after OS/2's first header
    int palette_size = 0;   // the entries the header gives room for
    size_t pixels_at = 0;
    int64_t stride = 0;     // the bytes a stored row takes

    bool runs() const { return compression == kRle8 || compression == kRle4; }
};

bool is_palette_depth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }
bool is_masked_depth(int bits) { return bits == 16 || bits == 32; }

// The compression goes with the depth; runs are stored bottom-up only.
bool compression_fits(const Header& h) {
    switch (h.compression) {
        case kRgb: return is_palette_depth(h.bits) || is_masked_depth(h.bits) || h.bits == 24;
        case kRle8: return h.bits == 8 && !h.top_down;
        case kRle4: return h.bits == 4 && !h.top_down;
        case kBitfields:
        case kAlphaBitfields: return is_masked_depth(h.bits);
        default: return false;  // JPEG or PNG inside, or OS/2's Huffman and 24-bit runs
    }
}

// The masks, read where the header or the bytes after it keep them; without them, 5 bits a
// channel for 16-bit pixels and 8 for 32, opaque. Sets where the palette begins.
bool read_masks(std::string_view b, uint32_t header_size, Header& h) {
    size_t after = kFileHeader + header_size;
    const uint32_t depth_bits = h.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
        const bool inside = header_size >= 52;
        const int count = header_size >= 56 || (!inside && h.compression == kAlphaBitfields) ? 4 : 3;
        const size_t at = inside ? kFileHeader + 40 : after;
        if (!inside) after += static_cast<size_t>(count) * 4;
        if (b.size() < after) return false;
        h.red = Mask(u32(b, at) & depth_bits);
        h.green = Mask(u32(b, at + 4) & depth_bits);
        h.blue = Mask(u32(b, at + 8) & depth_bits);
        if (count == 4) h.alpha = Mask(u32(b, at + 12) & depth_bits);
    } else if (h.bits == 16) {
        h.red = Mask(0x7C00u), h.green = Mask(0x03E0u), h.blue = Mask(0x001Fu);
    } else if (h.bits == 32) {
        h.red = Mask(0xFF0000u), h.green = Mask(0xFF00u), h.blue = Mask(0xFFu);
    }
    h.palette_at = after;
    return true;
}

// The file header, then one of: OS/2's 12 bytes (16-bit sides, 3-byte palette entries),
// BITMAPINFOHEADER (40) and its successors V2 (52, the masks inside), V3 (56, an alpha mask too),
// V4 (108) and V5 (124), or OS/2 2.x's (16 to 64 bytes, a field past its end reading as 0).
std::optional<Header> read_header(std::string_view b) {
    if (!is_bmp(b) || b.size() < kFileHeader + 4) return std::nullopt;
    const uint32_t size = u32(b, kFileHeader);
    const bool core = size == 12, windows = size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
    const bool os2 = !windows && size >= 16 && size <= 64;
    if ((!core && !windows && !os2) || b.size() < kFileHeader + size) return std::nullopt;
    const auto field = [&](size_t at, size_t width) -> uint32_t {
        if (at + width > kFileHeader + size) return 0;
        return width == 2 ? u16(b, at) : u32(b, at);
    };
    Header h;
    int64_t width = 0, height = 0;
    if (core) {
        width = u16(b, 18), height = u16(b, 20), h.bits = static_cast<int>(u16(b, 24));
        h.palette_entry = 3;
    } else {
        width = static_cast<int32_t>(field(18, 4)), height = static_cast<int32_t>(field(22, 4));
        h.bits = static_cast<int>(field(28, 2));
        h.compression = field(30, 4);
        if (os2 && h.compression > kRle4) return std::nullopt;  // its 3 and 4 are Huffman and 24-bit runs
    }
    h.top_down = height < 0;
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || height > INT_MAX || !compression_fits(h) || !read_masks(b, size, h))
        return std::nullopt;
    h.width = static_cast<int>(width), h.height = static_cast<int>(height);
    h.pixels_at = u32(b, 10);
    if (h.pixels_at < h.palette_at) return std::nullopt;  // the pixels would begin inside the headers
    if (is_palette_depth(h.bits)) {
        const int64_t most = int64_t{1} << h.bits, used = core ? 0 : field(46, 4);
        const int64_t room = static_cast<int64_t>(h.pixels_at - h.palette_at) / h.palette_entry;
        h.palette_size = static_cast<int>(std::min({used ? used : most, most, room}));
    }
    h.stride = (width * h.bits + 31) / 32 * 4;
    return h;
}

// What turns a stored row's bytes into pixels.
struct Colours {
    int bits = 0;
    Mask red, green, blue, alpha;
    bool plain = false;  // 8 bits a channel where a 32-bit pixel keeps them already
    // An index past the palette, or past the bytes, is black.
    std::array<uint32_t, 256> palette;

    uint32_t masked(uint32_t v) const {
        const uint32_t a = alpha.top ? alpha.of(v) : 0xFFu;
        return a << 24 | red.of(v) << 16 | green.of(v) << 8 | blue.of(v);
    }
};

// Whether the alpha mask finds anything but 0 in any pixel the file holds.
bool alpha_in_use(std::string_view b, const Header& h) {
    const size_t size = static_cast<size_t>(h.bits / 8);
    const size_t used = static_cast<size_t>(h.width) * size;
    for (int64_t row = 0; row < h.height; ++row) {
        const uint64_t start = h.pixels_at + static_cast<uint64_t>(row * h.stride);
        if (start >= b.size()) break;
        const std::string_view bytes = b.substr(start, used);
        for (size_t i = 0; i + size <= bytes.size(); i += size)
            if ((size == 2 ? u16(bytes, i) : u32(bytes, i)) & h.alpha.bits) return true;
    }
    return false;
}

Colours colours_of(std::string_view b, const Header& h) {
    Colours c;
    c.bits = h.bits;
    c.red = h.red, c.green = h.green, c.blue = h.blue;
    // BI_RGB's 32-bit pixels are opaque, the fourth byte unused, as browsers show them. An alpha
    // mask counts; but where it finds 0 in every pixel, the writer meant no transparency, and
    // the picture shows opaque, as Chrome shows it, rather than not at all.
    if (h.alpha.top && alpha_in_use(b, h)) c.alpha = h.alpha;
    c.plain = h.bits == 32 && c.red.bits == 0xFF0000u && c.green.bits == 0xFF00u && c.blue.bits == 0xFFu &&
              (!c.alpha.top || c.alpha.bits == 0xFF000000u);
    c.palette.fill(0xFF000000u);
    for (int i = 0; i < h.palette_size; ++i) {  // all before the pixels, so within the file
        const size_t at = h.palette_at + static_cast<size_t>(i) * h.palette_entry;
        c.palette[static_cast<size_t>(i)] = 0xFF000000u | u8(b, at + 2) << 16 | u8(b, at + 1) << 8 | u8(b, at);
    }
    return c;
}

// Pixels first to first + count of a stored row into out; gives how many of them the row's
// bytes hold.
int take_row(const Colours& c, std::string_view row, int first, int count, uint32_t* out) {
    const int64_t held = static_cast<int64_t>(row.size()) * 8 / c.bits;
    const int n = static_cast<int>(std::clamp<int64_t>(held - first, 0, count));
    const auto* p = reinterpret_cast<const unsigned char*>(row.data());
    switch (c.bits) {
        case 24:
            for (int i = 0; i < n; ++i, ++out) {
                const unsigned char* q = p + static_cast<size_t>(first + i) * 3;
                *out = 0xFF000000u | uint32_t{q[2]} << 16 | uint32_t{q[1]} << 8 | q[0];
            }
            break;
        case 16:
            for (int i = 0; i < n; ++i) out[i] = c.masked(u16(row, static_cast<size_t>(first + i) * 2));
            break;
        case 32:
            for (int i = 0; i < n; ++i) {
                const uint32_t v = u32(row, static_cast<size_t>(first + i) * 4);
                out[i] = c.plain ? (c.alpha.top ? v : v | 0xFF000000u) : c.masked(v);
            }
            break;
        default: {
            const int per_byte = 8 / c.bits;
            const uint32_t index_mask = (1u << c.bits) - 1;
            for (int i = 0; i < n; ++i) {
                const int x = first + i;
                const int shift = 8 - c.bits * (x % per_byte + 1);
                out[i] = c.palette[p[x / per_byte] >> shift & index_mask];
            }
        }
    }
    return n;
}

// Rows stored whole, each at its own place: only the part's are read, and of those only the
// ones the file holds, a stretch of pixels at a time; the rows past its end stay transparent.
void decode_rows(std::string_view b, const Header& h, const Colours& c, const Bounds& clip, ReducedRows& rows) {
    const int64_t held = static_cast<int64_t>((b.size() - h.pixels_at + h.stride - 1) / h.stride);
    const int64_t first = h.top_down ? 0 : h.height - held, end = h.top_down ? held : h.height;
    std::array<uint32_t, 1024> stretch;
    for (int y = static_cast<int>(std::max<int64_t>(clip.top, first)); y < std::min<int64_t>(bottom_of(clip), end); ++y) {
        const int64_t stored = h.top_down ? y : h.height - 1 - y;
        const uint64_t start = h.pixels_at + static_cast<uint64_t>(stored * h.stride);
        const std::string_view row = b.substr(start, static_cast<size_t>(h.stride));
        for (int x = 0; x < clip.width; x += static_cast<int>(stretch.size())) {
            const int count = std::min(clip.width - x, static_cast<int>(stretch.size()));
            const int taken = take_row(c, row, clip.left + x, count, stretch.data());
            rows.add(y - clip.top, x, stretch.data(), taken);
            if (taken < count) break;  // the file ends inside this row
        }
    }
}

// Where runs are painted: a row of the picture, bottom row first, and a column in it. Only the
// part's pixels are kept; a run past the row's end is cut there, as browsers cut it.
class RunPainter {
public:
    RunPainter(const Header& h, const Bounds& clip, ReducedRows& rows) : h_(h), clip_(clip), rows_(rows) {}

    bool in_picture() const { return stored_ < h_.height; }
    // count more pixels fit in this row.
    bool fits(int count) const { return x_ + count <= h_.width; }
    // count pixels, first and second taking turns.
    void paint(int count, uint32_t first, uint32_t second) {
        const int end = static_cast<int>(std::min<int64_t>(int64_t{x_} + count, h_.width));
        const int y = h_.height - 1 - stored_;
        const int from = std::max(x_, clip_.left), to = std::min(end, right_of(clip_));
        if (y >= clip_.top && y < bottom_of(clip_) && from < to) {
            if ((from - x_) % 2) std::swap(first, second);
            rows_.add_run(y - clip_.top, from - clip_.left, to - from, first, second);
        }
        x_ = end;
    }
    void move_right(int count) { x_ = std::min(x_ + count, h_.width); }
    // rows up, the column kept or back at the row's start.
    void move_up(int rows, bool to_start) {
        stored_ += rows;
        if (to_start) x_ = 0;
    }

private:
    const Header& h_;
    const Bounds& clip_;
    ReducedRows& rows_;
    int stored_ = 0;  // the stored row, 0 at the bottom
    int x_ = 0;
};

// Runs of 8 or 4-bit indexes, bottom row first: each a count and an index (two, for 4 bits, taking
// turns), or an escape: the row's end, the picture's end, a move right and up, or a count of
// indexes given one by one, padded to 16 bits. Indexes given one by one that would pass the
// row's end are bad data: the decode stops before them, keeping what is painted, as Firefox and
// Chrome stop. Pixels no run paints stay transparent black, as they show them; so do the rows
// after the bytes end.
void decode_runs(std::string_view b, const Header& h, const Colours& c, const Bounds& clip, ReducedRows& rows) {
    const bool four = h.compression == kRle4;
    const auto colour = [&](uint32_t index) { return c.palette[index]; };
    RunPainter painter(h, clip, rows);
    size_t at = h.pixels_at;
    while (painter.in_picture() && at + 2 <= b.size()) {
        const uint32_t count = u8(b, at), code = u8(b, at + 1);
        at += 2;
        if (count > 0) {
            painter.paint(static_cast<int>(count), colour(four ? code >> 4 : code), colour(four ? code & 15 : code));
        } else if (code == 0) {
            painter.move_up(1, true);
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (at + 2 > b.size()) break;
            painter.move_right(static_cast<int>(u8(b, at)));
            painter.move_up(static_cast<int>(u8(b, at + 1)), false);
            at += 2;
        } else {
            if (!painter.fits(static_cast<int>(code))) break;
            const size_t bytes = four ? (code + 1) / 2 : code;
            for (uint32_t i = 0; i < code; ++i) {
                const size_t byte_at = at + (four ? i / 2 : i);
                if (byte_at >= b.size()) break;
                const uint32_t byte = u8(b, byte_at);
                const uint32_t pixel = colour(!four ? byte : i % 2 ? byte & 15 : byte >> 4);
                painter.paint(1, pixel, pixel);
            }
            at += bytes + bytes % 2;
        }
    }
}

// The file reaches its first pixel: a whole one of stored rows, or the first code of runs. One
// that ends before it (inside its palette, or where its pixels should begin) gives nothing of the
// picture to show.
bool holds_a_pixel(std::string_view b, const Header& h) {
    const size_t first = h.runs() ? 2 : static_cast<size_t>((h.bits + 7) / 8);
    return b.size() > h.pixels_at && b.size() - h.pixels_at >= first;
}

}  // namespace

bool is_bmp(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

std::optional<PixelSize> measure(std::string_view bytes) {
    const std::optional<Header> h = read_header(bytes);
    if (!h) return std::nullopt;
    return PixelSize{h->width, h->height};
}

std::optional<PixelSize> measure_file(const std::string& path) { return measure(read_file_start(path, kHeaderBytes)); }

std::optional<Image> decode_part(std::string_view bytes, int reduction, const Bounds& part) {
    const std::optional<Header> h = read_header(bytes);
    if (!h || !holds_a_pixel(bytes, *h) || reduction < 1 || int64_t{h->width} * h->height > kMostPixelsDecoded)
        return std::nullopt;
    const Bounds clip = part_within(part, {h->width, h->height});
    if (clip.width <= 0 || clip.height <= 0) return std::nullopt;
    // What the decode holds is the reducer's: a very wide picture's row of sums may weigh more
    // than its result, and the two must stay within what a decode of its pixels whole would take.
    if (ReducedRows::bytes_held(clip.width, clip.height, reduction) > kMostPixelsDecoded * 4) return std::nullopt;
    const Colours colours = colours_of(bytes, *h);
    ReducedRows rows(clip.width, clip.height, reduction);
    if (h->runs())
        decode_runs(bytes, *h, colours, clip, rows);
    else
        decode_rows(bytes, *h, colours, clip, rows);
    return rows.finished();
}

bool decodes_top_alone(std::string_view bytes) {
    const std::optional<Header> h = read_header(bytes);
    return h && h->top_down;
}

}  // namespace vellora::bmp
