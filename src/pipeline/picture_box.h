// What a picture box decodes, keeps and draws, the same on every surface. A box shows its picture
// stretched to the box's size, often much smaller than the file, and of a box larger than its
// window (magnified, or a huge picture) only a part is on the screen. So a box keeps the whole
// picture decoded at a size that covers the box, within a memory budget, with halved copies for
// smaller boxes; where that budget makes it coarser than the screen shows, it also keeps the part
// on the screen decoded sharp. Decodes run on threads of their own: the box shows what it has and
// refines when a decode arrives. A surface tells the box where it stands, starts nothing itself,
// and draws what drawing() lists.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pipeline/background.h"
#include "pipeline/codec.h"
#include "pipeline/image.h"
#include "pipeline/picture_levels.h"

namespace vellora {

// An image and its halves, the smallest one that covers a size picked for drawing; with their
// value studies, made when asked for.
class ImageLevels {
public:
    ImageLevels() = default;
    explicit ImageLevels(std::shared_ptr<const Image> full);
    bool empty() const { return levels_.empty(); }
    bool opaque() const { return opaque_; }
    // The smallest kept copy at least as large as size (the full image when none is); with
    // value_levels, that copy's value study.
    const Image& level_for(PixelSize size, int value_levels = 0);

private:
    const Image& level_for_size(PixelSize size);
    std::vector<std::shared_ptr<const Image>> levels_;  // the image, then each half of the one before
    std::vector<std::shared_ptr<const Image>> studied_;
    int studied_levels_ = 0;
    bool opaque_ = false;
};

// The image halved in each side (rounded down, at least a pixel), each pixel the mean of the
// two by two it stands for.
Image halved(const Image& image);

// Where a box stands: its size, the part of it on the screen (box coordinates), the largest
// monitor, and whether its window is on the screen yet.
struct BoxView {
    PixelSize box;
    Bounds visible;
    PixelSize screen;
    bool window_shown = false;
};

// One image to draw, stretched smoothly over a rectangle of the box (fractions of pixels).
struct DrawnImage {
    const Image* image = nullptr;
    double left = 0, top = 0, width = 0, height = 0;
    bool opaque = false;
};

// A paint of the box: the whole picture, then the sharp part over it. Where the sharp part is
// opaque, the whole picture beneath the box pixels it covers whole need not be drawn.
struct BoxDrawing {
    std::optional<DrawnImage> whole;
    std::optional<DrawnImage> sharp;
    Bounds sharp_covers;
    bool opaque() const { return whole && whole->opaque; }
};

class PictureBox {
public:
    // decoded is called on a decoding thread when a decode is done: the surface then calls
    // take_decoded() on its own thread.
    PictureBox(Codec& codec, std::function<void()> decoded);
    // Waits for the decodes it started, dropped ones too: the codec may go with the box.
    ~PictureBox();
    PictureBox(const PictureBox&) = delete;
    PictureBox& operator=(const PictureBox&) = delete;

    // A new picture; one whose header cannot be read is not drawn. An animated picture is played
    // by the surface: the box decodes nothing for it. Whether the box has it already.
    bool set_picture(const Picture& picture, bool animated = false);
    const Picture& picture() const { return picture_; }
    PixelSize source() const { return source_; }

    // Starts what the box needs decoded where it stands. Whether what it draws has changed.
    bool plan(const BoxView& view);
    // The box was resized; it draws from now on (its first frame).
    void resized();
    void drawn_on_screen() { shown_ = true; }
    // While a user who is changing the box's size pauses, the box gets ready for the steps to
    // come: the next smaller copy of the whole picture, and a sharp part that would not last a
    // few more steps away from the user decoded anew, larger. Whether the user was resizing it.
    bool prepare_next_steps(const BoxView& view, int value_levels);
    // Takes the decodes that are done. Whether what the box draws has changed.
    bool take_decoded(const BoxView& view);
    // Whether the next paint is the first of a small picture, or of a picture with nothing to
    // show: it waits a while for its decode (first_paint) rather than show a preview or nothing.
    bool first_paint_waits() const { return first_paint_waits_; }
    // Plans for where the box stands and waits for what the screen needs, until `until`.
    void first_paint(const BoxView& view, std::chrono::steady_clock::time_point until);
    // Waits for every decode under way, so that a snapshot shows the picture as it stays.
    void finish_decoding(const BoxView& view);

    // What a paint of a box of this size draws.
    BoxDrawing drawing(PixelSize box, int value_levels);

    // What is kept and on its way, for tests.
    struct Piece {
        int reduction = 0;  // 0: nothing
        Bounds part;        // of the source; empty: all of it
    };
    Piece whole() const { return {whole_.reduction, whole_.part}; }
    Piece sharp() const { return {detail_.reduction, detail_.part}; }
    std::optional<Piece> whole_on_its_way() const;
    std::optional<Piece> sharp_on_its_way() const;

private:
    struct Decoded {
        int reduction = 0;
        Bounds part;
        ImageLevels image;
        bool empty() const { return image.empty(); }
    };
    struct Decode {
        std::shared_ptr<BackgroundDecode> work;
        bool ahead = false;  // for the steps to come, not for what the screen shows
        int rows_seen = 0;   // how many times its rows so far were told when the box last looked
    };

    bool plan_part(const BoxView& view, int sharp, bool nothing_shown);
    bool detail_shows(PixelSize box, const Bounds& visible, double margin = 0.0) const;
    void start(std::optional<Decode>& slot, int reduction, const Bounds& part);
    void drop(std::optional<Decode>& slot);
    bool arrived(std::optional<Decode>& slot, Decoded& into, const BoxView& view);
    bool rows_grew(std::optional<Decode>& slot, const Decoded& kept);
    std::optional<DrawnImage> rows_so_far(std::optional<Decode>& slot, const Decoded& kept, const Bounds& part,
                                          PixelSize box);

    Codec& codec_;
    std::function<void()> decoded_;
    Picture picture_;
    PixelSize source_{};
    bool animated_ = false;
    bool first_paint_waits_ = false;
    bool shown_ = false;                // its picture drawn on the screen
    bool resized_while_shown_ = false;  // the user changing the box's size
    Decoded whole_;
    Decoded detail_;
    std::optional<Decode> whole_decode_;
    std::optional<Decode> detail_decode_;
    std::vector<std::shared_ptr<BackgroundDecode>> dropped_;  // not done when dropped
    std::vector<std::shared_ptr<const Image>> drawn_rows_;    // the rows so far the last drawing lists
};

}  // namespace vellora
