// The pipeline's own decoders, one for each kind of picture file a user brings, the same on both
// faces: told apart by their first bytes, each measures a picture (upright, as its orientation
// stands it), decodes a part of it reduced, never holding more than the part at its reduction
// where the format allows, and composes an animation's frames where the kind has them.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "pipeline/image.h"
#include "pipeline/picture_source.h"
#include "platform/bounds.h"

namespace vellora {

enum class PictureKind { Jpeg, Png, Webp, Gif, Tiff, Bmp, Avif, Heic, Other };

// Enough of a file's first bytes to tell its kind.
inline constexpr size_t kKindBytes = 16;
PictureKind kind_of(std::string_view start);
// The kind as users know it: "JPEG", "PNG", "AVIF".
std::string_view kind_name(PictureKind kind);

// What whoever started a decode tells it, and hears from it on the decoding thread.
struct DecodeWatch {
    // Nobody will take the decode: it may end early, with nothing.
    std::atomic<bool> dropped{false};
    // Now and then while a big decode runs, the rows decoded so far, from the top, from a decoder
    // whose rows come top first.
    std::function<void(Image)> rows_so_far;
    bool is_dropped() const { return dropped.load(std::memory_order_relaxed); }
};

// One frame of an animation composed onto its canvas, and how long it shows.
struct AnimationFrame {
    Image image;
    int delay_ms = 100;
};
// An animation keeps every frame composed; a longer or larger one is shown still.
inline constexpr int64_t kLargestAnimationPixels = 64'000'000;
inline constexpr int64_t kMostAnimationFrames = 2000;

struct PictureDecoder {
    PictureKind kind;
    // The size as the picture is seen; nullopt when its header does not read.
    std::optional<PixelSize> (*measure)(PictureSource& source);
    // The part (upright pixels, cut to the picture; all of it when empty) at 1 / reduction:
    // ceil(part / reduction) in each side, each pixel the mean of those it stands for. nullopt
    // when it does not decode or would make more than kMostPixelsDecoded. Once the watch (when
    // there is one) is dropped, the decode may end early with nullopt; where rows come top
    // first, it is told of them on their way.
    std::optional<Image> (*decode_part)(PictureSource& source, int reduction, const Bounds& part,
                                        const DecodeWatch* watch);
    // A part at the top decodes without the rows below it.
    bool (*decodes_top_alone)(PictureSource& source);
    // The frames of an animation; empty for a still picture. nullptr: the kind has none.
    std::vector<AnimationFrame> (*animation)(PictureSource& source);
    // The decoder reads all of the bytes for any decode: a picture of this kind is read from its
    // file once and held, rather than read whole again by each of its decodes.
    bool reads_all = false;
};

// The decoder for a kind, or for a file beginning so; nullptr for kinds the pipeline does not
// decode.
const PictureDecoder* decoder_of(PictureKind kind);
const PictureDecoder* decoder_for(std::string_view start);

}  // namespace vellora
