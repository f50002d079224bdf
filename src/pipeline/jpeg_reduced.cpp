/*
 * Decodes a JPEG at an eighth through libjpeg, then averages square groups of those eighths into
 * the output pixels. Decoded rows come one at a time into a single buffer, are summed per output
 * column, and become one output row when their group is complete. An error inside libjpeg jumps
 * back into the decoding function, which releases the decoder and returns nullopt.
 */
#include "pipeline/jpeg_reduced.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace vellora {

namespace {
// manager stays the first member: libjpeg only hands back a pointer to it, and leave_decode casts
// that pointer to the whole struct to reach back.
struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void leave_decode(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->back, 1);
}

// A damaged or cut-off file decodes with warnings; they are not the user's business.
void keep_quiet(j_common_ptr) {}

// Half the count is added before dividing, so the mean rounds to the nearest: a sum of 10 over 4
// pixels gives 12 / 4 = 3.
uint32_t mean_pixel(const uint32_t* sums, uint32_t count) {
    const auto channel = [&](int c) { return (sums[c] + count / 2) / count; };
    return 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
}

// Adds one decoded row into the sums of the output row, `group` pixels to each.
void add_row(const JSAMPLE* row, int width, int components, bool cmyk, int group, uint32_t* sums) {
    for (int x = 0; x < width; ++x, row += components) {
        uint32_t* into = sums + static_cast<size_t>(x / group) * 3;
        if (cmyk) {  // Adobe's inverted CMYK, as the system's readers show it
            const uint32_t k = row[3];
            // The samples are inverted, so k = 255 leaves the colour as it is and k = 0 gives
            // black; 128 with a sample of 100 gives 50.
            into[0] += k * row[0] / 255;
            into[1] += k * row[1] / 255;
            into[2] += k * row[2] / 255;
        } else {
            into[0] += row[0];
            into[1] += row[1];
            into[2] += row[2];
        }
    }
}
}  // namespace

std::optional<Image> decode_jpeg_reduced(std::string_view bytes, int reduction) {
    if (reduction < 8 || reduction % 8 != 0 || bytes.empty()) return std::nullopt;
    const int group = reduction / 8;  // eighths in each side of an output pixel
    jpeg_decompress_struct info{};
    ErrorExit error{};
    // Everything that owns memory is made before the jump point: a jump back skips no destructor.
    std::vector<JSAMPLE> row;
    std::vector<uint32_t> sums;
    Image out;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = leave_decode;
    error.manager.output_message = keep_quiet;
    // Set before the decoder is created, since creating it can already fail; info starts zeroed,
    // so destroying it then finds nothing to release.
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kJpegWorkingMemory;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) leave_decode(reinterpret_cast<j_common_ptr>(&info));
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so add_row does that last step.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    const int components = info.output_components;
    // Rounded up, so a partial group still gets a pixel: 1000 wide at reduction 24 is 125 eighths
    // in groups of 3, giving 42 columns, the last from 2 eighths.
    out = Image((width + group - 1) / group, (height + group - 1) / group);
    row.resize(static_cast<size_t>(width) * components);
    sums.resize(static_cast<size_t>(out.width) * 3);
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < out.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        // The last group may be short; stopping at height also means exactly the rows libjpeg has
        // are read, as jpeg_finish_decompress requires.
        const int first = y * group, rows_here = std::min(group, height - first);
        for (int i = 0; i < rows_here; ++i) {
            jpeg_read_scanlines(&info, rows, 1);
            add_row(row.data(), width, components, cmyk, group, sums.data());
        }
        uint32_t* line = out.row(y);
        for (int x = 0; x < out.width; ++x) {
            const int columns = std::min(group, width - x * group);
            line[x] = mean_pixel(&sums[static_cast<size_t>(x) * 3], static_cast<uint32_t>(columns * rows_here));
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

}  // namespace vellora
