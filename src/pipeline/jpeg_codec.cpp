#include "pipeline/jpeg_codec.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "pipeline/exif.h"
#include "pipeline/picture_levels.h"
#include "platform/files.h"
#include "platform/screens.h"

namespace vellora::jpeg {

namespace {
int ceil_div(int64_t a, int b) { return static_cast<int>((a + b - 1) / b); }

struct ErrorExit {
    jpeg_error_mgr manager;  // first: libjpeg hands back its address
    std::jmp_buf back;
    bool data_ended = false;  // the file ends before its picture does
};

[[noreturn]] void jump_back(j_common_ptr common) {
    std::longjmp(reinterpret_cast<ErrorExit*>(common->err)->back, 1);
}

// A damaged or cut-off file decodes with warnings; they are not the user's business, but one
// that says the data ended (the file, or the scan at a marker with no restart to come) tells
// that every row still to come is grey.
void note_warning(j_common_ptr common, int level) {
    const int code = common->err->msg_code;
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (level < 0 && (code == JWRN_JPEG_EOF || (code == JWRN_HIT_MARKER && info->restart_interval == 0)))
        reinterpret_cast<ErrorExit*>(common->err)->data_ended = true;
}

void keep_quiet(j_common_ptr) {}

// What libjpeg makes of the blocks past the end of a file's data: grey.
constexpr uint32_t kMissingPixel = 0xFF808080u;

// Where a decode reads the JPEG from: bytes in memory, or a file whose first bytes are read
// already, read on a block at a time as the decoder asks for more.
struct Input {
    std::string_view bytes;  // all of them, or the file's first
    const OpenFile* file = nullptr;
    const std::atomic<bool>* dropped = nullptr;  // set: nobody waits for the decode any more
};

bool dropped(const Input& input) { return input.dropped && input.dropped->load(std::memory_order_relaxed); }

// A file as libjpeg's data source, its first bytes given. Past the file's end it gives an
// end-of-image marker, as libjpeg's own sources do, and the decoder warns that the data ended.
struct FileSource {
    jpeg_source_mgr manager{};  // first: libjpeg hands back its address
    const OpenFile* file = nullptr;
    uint64_t offset = 0;
    std::vector<JOCTET> block;  // made when the first bytes are used up

    static constexpr size_t kBlock = 1024 * 1024;
    static constexpr JOCTET kEnd[2] = {0xFF, JPEG_EOI};

    FileSource(const OpenFile& f, std::string_view first) : file(&f), offset(first.size()) {
        manager.next_input_byte = reinterpret_cast<const JOCTET*>(first.data());
        manager.bytes_in_buffer = first.size();
        manager.init_source = [](j_decompress_ptr) {};
        manager.fill_input_buffer = fill;
        manager.skip_input_data = skip;
        manager.resync_to_restart = jpeg_resync_to_restart;
        manager.term_source = [](j_decompress_ptr) {};
    }
    static FileSource& of(j_decompress_ptr info) { return *reinterpret_cast<FileSource*>(info->src); }
    static boolean fill(j_decompress_ptr info) {
        FileSource& source = of(info);
        source.block.resize(kBlock);
        const size_t got = source.file->read_at(source.offset, reinterpret_cast<char*>(source.block.data()), kBlock);
        source.offset += got;
        if (got == 0) {
            WARNMS(info, JWRN_JPEG_EOF);
            source.manager.next_input_byte = kEnd;
            source.manager.bytes_in_buffer = sizeof kEnd;
        } else {
            source.manager.next_input_byte = source.block.data();
            source.manager.bytes_in_buffer = got;
        }
        return TRUE;
    }
    // Skipped data past what is in the block is not read at all.
    static void skip(j_decompress_ptr info, long count) {
        if (count <= 0) return;
        FileSource& source = of(info);
        jpeg_source_mgr& m = source.manager;
        if (static_cast<size_t>(count) <= m.bytes_in_buffer) {
            m.next_input_byte += count;
            m.bytes_in_buffer -= static_cast<size_t>(count);
            return;
        }
        source.offset += static_cast<uint64_t>(count) - m.bytes_in_buffer;
        m.bytes_in_buffer = 0;
        m.next_input_byte = nullptr;
    }
};

// A decompressor whose errors jump back to the setjmp of the function that made it: that
// function declares everything that owns memory before its setjmp, so a jump skips no destructor.
struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorExit error{};

    Decompressor() {
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = jump_back;
        error.manager.emit_message = note_warning;
        error.manager.output_message = keep_quiet;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Made and given its input; true when a header with a frame was read.
    bool read_header(const Input& input) {
        jpeg_create_decompress(&info);
        info.mem->max_memory_to_use = kWorkingMemory;
        if (input.file) {
            file.emplace(*input.file, input.bytes);
            info.src = &file->manager;
        } else {
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(input.bytes.data()),
                         static_cast<unsigned long>(input.bytes.size()));
        }
        return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    }

private:
    std::optional<FileSource> file;
};


bool is_cmyk(const jpeg_decompress_struct& info) {
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// One output pixel from CMYK as Adobe writes it (inverted), as the system's readers show it.
uint32_t from_cmyk(const JSAMPLE* p) {
    const uint32_t k = p[3];
    return 0xFF000000u | (k * p[0] / 255) << 16 | (k * p[1] / 255) << 8 | (k * p[2] / 255);
}

// Converts count pixels of a decoded row into out (BGRA is the runtime's own layout).
void take_row(const JSAMPLE* row, int count, bool cmyk, uint32_t* out) {
    if (!cmyk) {
        std::memcpy(out, row, static_cast<size_t>(count) * 4);
        return;
    }
    for (int x = 0; x < count; ++x, row += 4) out[x] = from_cmyk(row);
}

// Adds count pixels of a decoded row into the sums of the output row, group pixels to each.
void add_row(const JSAMPLE* row, int count, bool cmyk, int group, uint32_t* sums) {
    for (int x = 0; x < count; ++x, row += 4) {
        uint32_t* into = sums + static_cast<size_t>(x / group) * 3;
        const uint32_t pixel = cmyk ? from_cmyk(row) : 0xFF000000u | row[2] << 16 | row[1] << 8 | row[0];
        into[0] += pixel >> 16 & 0xFFu;
        into[1] += pixel >> 8 & 0xFFu;
        into[2] += pixel & 0xFFu;
    }
}

uint32_t mean_of(const uint32_t* sums, uint32_t count) {
    const auto channel = [&](int c) { return (sums[c] + count / 2) / count; };
    return 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
}

// The part of the stored (not turned) picture at 1 / reduction.
std::optional<Image> decode_stored(const Input& input, int reduction, const Bounds& part) {
    Decompressor d;
    std::vector<JSAMPLE> row;
    std::vector<uint32_t> sums;
    Image out;
    if (setjmp(d.error.back)) return std::nullopt;
    if (!d.read_header(input)) return std::nullopt;
    jpeg_decompress_struct& info = d.info;
    const Bounds whole{0, 0, static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    Bounds clip = whole;
    if (part.width > 0 && part.height > 0) {
        const int left = std::max(part.left, 0), top = std::max(part.top, 0);
        clip = {left, top, std::min(right_of(part), whole.width) - left, std::min(bottom_of(part), whole.height) - top};
        if (clip.width <= 0 || clip.height <= 0) return std::nullopt;
    }
    // libjpeg reduces by up to an eighth; a group of its pixels in each side makes one beyond.
    const int by = std::min(reduction, kLargestDecoderReduction), group = std::max(reduction / by, 1);
    const bool cmyk = is_cmyk(info);
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(by);
    jpeg_calc_output_dimensions(&info);
    const int x0 = clip.left / by, y0 = clip.top / by;
    const int x1 = std::min(static_cast<int>(info.output_width), ceil_div(right_of(clip), by));
    const int y1 = std::min(static_cast<int>(info.output_height), ceil_div(bottom_of(clip), by));
    // A part that starts between reduced pixels reaches one further: it keeps the promised size.
    const int out_width = std::min(ceil_div(x1 - x0, group), ceil_div(clip.width, reduction));
    const int out_height = std::min(ceil_div(y1 - y0, group), ceil_div(clip.height, reduction));
    const int used_columns = std::min(x1 - x0, out_width * group), used_rows = std::min(y1 - y0, out_height * group);
    if (out_width <= 0 || out_height <= 0 || int64_t{out_width} * out_height > kMostPixelsDecoded)
        return std::nullopt;

    jpeg_start_decompress(&info);
    JDIMENSION first_column = static_cast<JDIMENSION>(x0), columns = static_cast<JDIMENSION>(x1 - x0);
    if (x0 > 0 || x1 < static_cast<int>(info.output_width)) jpeg_crop_scanline(&info, &first_column, &columns);
    const int skipped_columns = x0 - static_cast<int>(first_column);
    if (y0 > 0) jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(y0));
    row.resize(static_cast<size_t>(columns) * 4);
    out = Image(out_width, out_height);
    sums.resize(static_cast<size_t>(out_width) * 3);
    JSAMPROW rows[1] = {row.data()};
    const JSAMPLE* wanted = row.data() + static_cast<size_t>(skipped_columns) * 4;
    // A file read as its rows are decoded (one sequential scan) whose data has ended: the rows of
    // the blocks decoded last, and those their smoothing reaches, are taken; every row after them
    // is grey, and a header that claims 65500 rows over a few kilobytes costs no more than those.
    const bool decoded_as_read = !info.progressive_mode && info.comps_in_scan == info.num_components && !cmyk;
    const int block_rows = info.max_v_samp_factor * info.min_DCT_scaled_size;
    int rows_after_end = -1;
    for (int y = 0; y < out_height; ++y) {
        if (dropped(input)) {
            jpeg_abort_decompress(&info);
            return std::nullopt;
        }
        if (decoded_as_read && d.error.data_ended && ++rows_after_end > 2 * block_rows / group + 1) {
            for (; y < out_height; ++y) std::fill_n(out.row(y), out_width, kMissingPixel);
            break;
        }
        const int rows_here = std::min(group, used_rows - y * group);
        if (group == 1) {
            jpeg_read_scanlines(&info, rows, 1);
            take_row(wanted, used_columns, cmyk, out.row(y));
            continue;
        }
        std::fill(sums.begin(), sums.end(), 0u);
        for (int i = 0; i < rows_here; ++i) {
            jpeg_read_scanlines(&info, rows, 1);
            add_row(wanted, used_columns, cmyk, group, sums.data());
        }
        uint32_t* line = out.row(y);
        for (int x = 0; x < out_width; ++x) {
            const int columns_here = std::min(group, used_columns - x * group);
            line[x] = mean_of(&sums[static_cast<size_t>(x) * 3], static_cast<uint32_t>(columns_here * rows_here));
        }
    }
    jpeg_abort_decompress(&info);  // the rows below the part are not needed
    return out;
}
}  // namespace

bool is_jpeg(std::string_view bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

namespace {
// The first bytes of a file, where its header and EXIF block are.
std::string file_start(const OpenFile& file) {
    std::string start(static_cast<size_t>(kHeaderBytes), '\0');
    start.resize(file.read_at(0, start.data(), start.size()));
    return start;
}

std::optional<PixelSize> measure_input(const Input& input) {
    if (!is_jpeg(input.bytes)) return std::nullopt;
    Decompressor d;
    if (setjmp(d.error.back)) return std::nullopt;
    if (!d.read_header(input)) return std::nullopt;
    const int width = static_cast<int>(d.info.image_width), height = static_cast<int>(d.info.image_height);
    if (turns_a_quarter(exif_orientation(input.bytes))) return PixelSize{height, width};
    return PixelSize{width, height};
}

// A photo stored turned: all of it at the reduction, stood upright, then the part cut.
std::optional<Image> decode_input(const Input& input, int reduction, const Bounds& part) {
    if (!is_jpeg(input.bytes) || reduction < 1) return std::nullopt;
    const int orientation = exif_orientation(input.bytes);
    if (orientation == 1) return decode_stored(input, reduction, part);
    std::optional<Image> stored = decode_stored(input, reduction, {});
    if (!stored) return std::nullopt;
    return part_of_upright(stand_upright(*stored, orientation), reduction, part);
}
}  // namespace

std::optional<PixelSize> measure(std::string_view bytes) { return measure_input({bytes}); }

std::optional<PixelSize> measure_file(const OpenFile& file) {
    const std::string start = file_start(file);
    return measure_input({start, &file});
}

// Measured from the first bytes alone where they hold the header, as nearly every file's do.
std::optional<PixelSize> measure_file(const std::string& path) {
    const std::string start = read_file_start(path, kHeaderBytes);
    if (std::optional<PixelSize> size = measure(start); size || static_cast<int64_t>(start.size()) < kHeaderBytes)
        return size;
    const std::shared_ptr<const OpenFile> file = OpenFile::open(path);
    return file ? measure_file(*file) : std::nullopt;
}

std::optional<Image> decode_part(std::string_view bytes, int reduction, const Bounds& part,
                                 const std::atomic<bool>* dropped) {
    return decode_input({bytes, nullptr, dropped}, reduction, part);
}

std::optional<Image> decode_file_part(const OpenFile& file, int reduction, const Bounds& part,
                                      const std::atomic<bool>* dropped) {
    const std::string start = file_start(file);
    return decode_input({start, &file, dropped}, reduction, part);
}

bool decodes_top_alone(std::string_view bytes) { return is_jpeg(bytes) && exif_orientation(bytes) == 1; }

bool file_decodes_top_alone(const OpenFile& file) { return decodes_top_alone(file_start(file)); }

}  // namespace vellora::jpeg
