#include "pipeline/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>

#include "pipeline/picture_levels.h"
#include "pipeline/reduced_rows.h"
#include "platform/screens.h"

namespace vellora::gif {

namespace {
// Frames are read a record at a time rather than slurped: DGifSlurp makes each frame's indexes
// whole, as large as its descriptor claims, before a byte of them is read. Here a frame is read
// a line at a time and cut to the screen; its lines past what shows are passed over undecoded.

// The source read forward from its beginning, as giflib asks for it.
struct Stream {
    PictureSource& source;
    uint64_t at = 0;
};

int read_stream(GifFileType* file, GifByteType* into, int wanted) {
    Stream& stream = *static_cast<Stream*>(file->UserData);
    const size_t given = stream.source.read_at(stream.at, reinterpret_cast<char*>(into), static_cast<size_t>(std::max(wanted, 0)));
    stream.at += given;
    return static_cast<int>(given);
}

// One frame's descriptor and the graphics control block before it.
struct Frame {
    Bounds at;  // on the logical screen, as the descriptor puts it
    bool interlaced = false;
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay_cs = 10;
    // Each index's colour, from the frame's own colour map or else the global one; an index past
    // the map is black, the transparent index transparent.
    std::array<uint32_t, 256> colours;
};

Frame frame_of(const GifFileType& file, const GraphicsControlBlock& control) {
    Frame frame;
    const GifImageDesc& d = file.Image;
    frame.at = {d.Left, d.Top, d.Width, d.Height};
    frame.interlaced = d.Interlace;
    frame.disposal = control.DisposalMode;
    frame.delay_cs = control.DelayTime;
    frame.colours.fill(0xFF000000u);
    if (const ColorMapObject* map = d.ColorMap ? d.ColorMap : file.SColorMap) {
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
            const GifColorType& c = map->Colors[i];
            frame.colours[static_cast<size_t>(i)] = 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
        }
    }
    if (control.TransparentColor >= 0 && control.TransparentColor < 256)
        frame.colours[static_cast<size_t>(control.TransparentColor)] = 0;
    return frame;
}

// One decode's giflib handle over a source, its logical screen read, its frames read in turn.
class Gif {
public:
    explicit Gif(PictureSource& source) : stream_{source}, file_(DGifOpen(&stream_, read_stream, nullptr)) {}
    Gif(const Gif&) = delete;
    Gif& operator=(const Gif&) = delete;

    bool read() const { return file_ && file_->SWidth > 0 && file_->SHeight > 0; }
    PixelSize size() const { return {file_->SWidth, file_->SHeight}; }

    // The next frame's descriptor; false at the file's end, or where it ends early or breaks.
    bool next_frame(Frame& frame) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR};
        for (GifRecordType type; DGifGetRecordType(file_.get(), &type) == GIF_OK;) {
            if (type == EXTENSION_RECORD_TYPE && read_extension(control)) continue;
            if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(file_.get()) == GIF_ERROR) return false;
            frame = frame_of(*file_, control);
            forget_saved_images();
            lines_left_ = frame.at.width > 0 ? frame.at.height : 0;
            data_left_ = true;
            return true;
        }
        return false;
    }
    // The frame's next stored line of indexes, count of them. giflib reads the rest of the
    // frame's data with its last line.
    bool line(GifPixelType* into, int count) {
        if (DGifGetLine(file_.get(), into, count) == GIF_ERROR) return false;
        if (--lines_left_ == 0) data_left_ = false;
        return true;
    }
    // What is left of the frame's pixel data, passed over undecoded.
    bool finish_frame() {
        GifByteType* block = nullptr;
        for (; data_left_; data_left_ = block != nullptr)
            if (DGifGetCodeNext(file_.get(), &block) == GIF_ERROR) return false;
        return true;
    }

private:
    // Its sub-blocks, a graphics control block read into control; any other extension is passed
    // over, and so is a graphics control block of the wrong length.
    bool read_extension(GraphicsControlBlock& control) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(file_.get(), &code, &block) == GIF_ERROR) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block) DGifExtensionToGCB(block[0], block + 1, &control);
        while (block)
            if (DGifGetExtensionNext(file_.get(), &block) == GIF_ERROR) return false;
        return true;
    }
    // giflib keeps a copy of every descriptor it reads, for DGifSlurp; frames read one at a time
    // need none, and a file of a million tiny frames would otherwise pile them up.
    void forget_saved_images() {
        GifFreeSavedImages(file_.get());
        file_->ImageCount = 0;
    }

    struct Close {
        void operator()(GifFileType* file) const { DGifCloseFile(file, nullptr); }
    };
    Stream stream_;
    std::unique_ptr<GifFileType, Close> file_;
    int lines_left_ = 0;
    bool data_left_ = false;  // of the frame's pixels, up to the block that ends them
};

Bounds overlap(const Bounds& a, const Bounds& b) {
    const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    const int right = std::min(right_of(a), right_of(b)), bottom = std::min(bottom_of(a), bottom_of(b));
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// The row of the frame that its stored line i is: an interlaced frame stores every eighth row
// from the first, then every eighth from the fifth, every fourth from the third, every second
// from the second.
int row_of_line(int i, int height, bool interlaced) {
    if (!interlaced) return i;
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int lines = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (i < lines) return kStart[pass] + i * kStep[pass];
        i -= lines;
    }
    return height;
}

// Reads the frame's lines as they are stored, handing take(y, indexes) each of its rows that
// lies in seen (screen coordinates): y on the screen, the indexes from seen's left edge on; and
// ends once all of seen has come. False when the file ends or breaks before that, or take asks
// to stop.
template <typename Take>
bool read_lines(Gif& gif, const Frame& frame, const Bounds& seen, Take take) {
    if (seen.width <= 0 || seen.height <= 0) return true;
    std::vector<GifPixelType> line(static_cast<size_t>(frame.at.width));
    const GifPixelType* from_seen = line.data() + (seen.left - frame.at.left);
    for (int i = 0, taken = 0; taken < seen.height; ++i) {
        if (!gif.line(line.data(), frame.at.width)) return false;
        const int y = frame.at.top + row_of_line(i, frame.at.height, frame.interlaced);
        if (y < seen.top || y >= bottom_of(seen)) continue;
        if (!take(y, from_seen)) return false;
        ++taken;
    }
    return true;
}

void colour_line(const Frame& frame, const GifPixelType* indexes, int count, uint32_t* out) {
    for (int x = 0; x < count; ++x) out[x] = frame.colours[indexes[x]];
}

bool is_dropped(const DecodeWatch* watch) { return watch && watch->is_dropped(); }

// The first frame's part within clip, reduced as its rows come. Rows stored in order go to the
// reducer as they are read; an interlaced frame's come a pass at a time, so the indexes of its
// part are held until the last pass. A frame cut short by the file's end keeps the rows it gave.
bool reduce_first_frame(Gif& gif, const Frame& frame, const Bounds& clip, ReducedRows& rows,
                        const DecodeWatch* watch) {
    const Bounds seen = overlap(frame.at, clip);
    std::vector<uint32_t> pixels(static_cast<size_t>(seen.width));
    const auto add = [&](int y, const GifPixelType* indexes) {
        colour_line(frame, indexes, seen.width, pixels.data());
        rows.add(y - clip.top, seen.left - clip.left, pixels.data(), seen.width);
    };
    if (!frame.interlaced) {
        read_lines(gif, frame, seen, [&](int y, const GifPixelType* indexes) {
            if (is_dropped(watch)) return false;
            add(y, indexes);
            return true;
        });
        return !is_dropped(watch);
    }
    std::vector<GifPixelType> held(static_cast<size_t>(seen.width) * seen.height);
    std::vector<bool> came(static_cast<size_t>(seen.height));
    read_lines(gif, frame, seen, [&](int y, const GifPixelType* indexes) {
        std::copy_n(indexes, seen.width, held.data() + static_cast<size_t>(y - seen.top) * seen.width);
        came[static_cast<size_t>(y - seen.top)] = true;
        return !is_dropped(watch);
    });
    if (is_dropped(watch)) return false;
    for (int r = 0; r < seen.height; ++r)
        if (came[static_cast<size_t>(r)]) add(seen.top + r, held.data() + static_cast<size_t>(r) * seen.width);
    return true;
}

// The frame drawn over the canvas: its transparent pixels keep what lies beneath. False when the
// file ends before the frame does; the rows that came are drawn.
bool draw_frame(Gif& gif, const Frame& frame, Image& canvas) {
    const Bounds seen = overlap(frame.at, {0, 0, canvas.width, canvas.height});
    return read_lines(gif, frame, seen, [&](int y, const GifPixelType* indexes) {
        uint32_t* out = canvas.row(y) + seen.left;
        for (int x = 0; x < seen.width; ++x)
            if (const uint32_t p = frame.colours[indexes[x]]; p >> 24) out[x] = p;
        return true;
    });
}

// What the frame leaves for the next: itself, its area cleared, or what was there before it.
void dispose(const Frame& frame, Image& before, Image& canvas) {
    if (frame.disposal == DISPOSE_PREVIOUS) {
        canvas = std::move(before);
    } else if (frame.disposal == DISPOSE_BACKGROUND) {
        const Bounds seen = overlap(frame.at, {0, 0, canvas.width, canvas.height});
        for (int y = seen.top; y < bottom_of(seen); ++y) std::fill_n(canvas.row(y) + seen.left, seen.width, 0u);
    }
}

// How many frames the file holds, counted without decoding their pixels, up to one past most.
int64_t count_frames(PictureSource& source, int64_t most) {
    Gif gif(source);
    int64_t count = 0;
    if (!gif.read()) return count;
    for (Frame frame; count <= most && gif.next_frame(frame);) {
        ++count;
        if (!gif.finish_frame()) break;
    }
    return count;
}
}  // namespace

std::optional<PixelSize> measure(PictureSource& source) {
    const Gif gif(source);
    if (!gif.read()) return std::nullopt;
    return gif.size();
}

std::optional<Image> decode_part(PictureSource& source, int reduction, const Bounds& part,
                                 const DecodeWatch* watch) {
    Gif gif(source);
    if (!gif.read() || reduction < 1 || pixels_of(gif.size()) > kMostPixelsDecoded) return std::nullopt;
    const Bounds clip = part_within(part, gif.size());
    if (clip.width <= 0 || clip.height <= 0) return std::nullopt;
    if (ReducedRows::bytes_held(clip.width, clip.height, reduction) > kMostPixelsDecoded * 4) return std::nullopt;
    Frame frame;
    if (!gif.next_frame(frame)) return std::nullopt;
    ReducedRows rows(clip.width, clip.height, reduction);
    if (!reduce_first_frame(gif, frame, clip, rows, watch)) return std::nullopt;
    return rows.finished();
}

// The first frame's rows come top to bottom unless it is interlaced; and it is all a still shows.
bool decodes_top_alone(PictureSource& source) {
    Gif gif(source);
    Frame frame;
    return gif.read() && gif.next_frame(frame) && !frame.interlaced;
}

// Each frame is composed over the ones before it as it is read, the canvas kept after each; a
// file that ends inside a frame ends the animation with what of that frame came.
std::vector<AnimationFrame> animation(PictureSource& source) {
    Gif gif(source);
    if (!gif.read()) return {};
    const int64_t most = std::min(kLargestAnimationPixels / pixels_of(gif.size()), kMostAnimationFrames);
    if (most < 2) return {};
    const int64_t count = count_frames(source, most);
    if (count < 2 || count > most) return {};
    Image canvas(gif.size().width, gif.size().height, 0u);
    std::vector<AnimationFrame> frames;
    for (Frame frame; gif.next_frame(frame);) {
        Image before = frame.disposal == DISPOSE_PREVIOUS ? canvas : Image();
        const bool whole = draw_frame(gif, frame, canvas) && gif.finish_frame();
        frames.push_back({canvas, std::max(frame.delay_cs, 2) * 10});
        if (!whole) break;
        dispose(frame, before, canvas);
    }
    if (frames.size() < 2) return {};
    return frames;
}

}  // namespace vellora::gif
