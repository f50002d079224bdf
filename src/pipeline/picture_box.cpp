#include "pipeline/picture_box.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include "pipeline/picture_aids.h"
#include "platform/screens.h"

namespace vellora {

namespace {
// The most pixels of a part decoded ahead: twice a whole picture's, 128 MB. A part for a
// 1920 × 1080 screen stays within it at any size of the box.
constexpr int64_t kPartAheadBudget = 2 * kWholeLevelBudget;

// A JPEG decoder reads every row above the part it decodes, at any reduction: a decode costs
// about as much as the source pixels down to the part's last row. This many take a paint's
// longest wait on a two-core machine; a paint does not wait for a decode of more.
constexpr int64_t kDecodedWithinAWait = 12'000'000;

int64_t pixels_read_for(PixelSize source, const Bounds& part) {
    const int64_t bottom = part.width > 0 ? part.top + part.height : source.height;
    return bottom * source.width;
}

bool all_opaque(const Image& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return (p >> 24) == 0xFFu; });
}

// A part of the source (all of it when empty) where the box shows it.
DrawnImage placed(bool opaque, const Bounds& part, PixelSize source, PixelSize box) {
    if (part.width <= 0) return {nullptr, 0, 0, double(box.width), double(box.height), opaque};
    const double sx = static_cast<double>(box.width) / source.width;
    const double sy = static_cast<double>(box.height) / source.height;
    return {nullptr, part.left * sx, part.top * sy, part.width * sx, part.height * sy, opaque};
}

// The pixels a rectangle covers whole.
Bounds pixels_within(const DrawnImage& d) {
    const int left = static_cast<int>(std::ceil(d.left)), top = static_cast<int>(std::ceil(d.top));
    const int right = static_cast<int>(std::floor(d.left + d.width));
    const int bottom = static_cast<int>(std::floor(d.top + d.height));
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}
}  // namespace

Image halved(const Image& image) {
    Image half(std::max(image.width / 2, 1), std::max(image.height / 2, 1));
    const int last_x = image.width - 1, last_y = image.height - 1;
    for (int y = 0; y < half.height; ++y) {
        const uint32_t* a = image.row(std::min(2 * y, last_y));
        const uint32_t* b = image.row(std::min(2 * y + 1, last_y));
        uint32_t* out = half.row(y);
        for (int x = 0; x < half.width; ++x) {
            const int x0 = std::min(2 * x, last_x), x1 = std::min(2 * x + 1, last_x);
            const uint32_t p[4] = {a[x0], a[x1], b[x0], b[x1]};
            uint32_t mean = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 2;  // rounded to the nearest
                for (uint32_t q : p) sum += (q >> shift) & 0xFFu;
                mean |= (sum / 4) << shift;
            }
            out[x] = mean;
        }
    }
    return half;
}

ImageLevels::ImageLevels(std::shared_ptr<const Image> full) : opaque_(all_opaque(*full)) {
    levels_.push_back(std::move(full));
}

const Image& ImageLevels::level_for(PixelSize size, int value_levels) {
    const Image& level = level_for_size(size);
    if (value_levels == 0) return level;
    if (studied_levels_ != value_levels) {
        studied_.assign(levels_.size(), nullptr);
        studied_levels_ = value_levels;
    }
    studied_.resize(levels_.size());
    const auto at = std::find_if(levels_.begin(), levels_.end(), [&](const auto& l) { return l.get() == &level; });
    auto& studied = studied_[static_cast<size_t>(at - levels_.begin())];
    if (!studied) studied = std::make_shared<const Image>(value_study(level, value_levels));
    return *studied;
}

const Image& ImageLevels::level_for_size(PixelSize size) {
    // Halve while the next half still covers the size asked for.
    for (;;) {
        const Image& last = *levels_.back();
        if (last.width / 2 < std::max(size.width, 1) || last.height / 2 < std::max(size.height, 1)) break;
        levels_.push_back(std::make_shared<const Image>(halved(last)));
    }
    for (size_t i = levels_.size(); i-- > 0;)
        if (levels_[i]->width >= size.width && levels_[i]->height >= size.height) return *levels_[i];
    return *levels_.front();
}

PictureBox::PictureBox(Codec& codec, std::function<void()> decoded)
    : codec_(codec), decoded_(std::move(decoded)) {}

PictureBox::~PictureBox() {
    drop(whole_decode_);
    drop(detail_decode_);
    for (const auto& decode : dropped_) decode->wait();
}

bool PictureBox::set_picture(const Picture& picture, bool animated) {
    if (picture.same_as(picture_) && !picture.empty()) return true;
    picture_ = picture;
    animated_ = animated;
    shown_ = resized_while_shown_ = first_paint_waits_ = false;
    whole_ = detail_ = Decoded{};
    drop(whole_decode_);
    drop(detail_decode_);
    source_ = {};
    if (const Image* made = picture.image()) {
        // A picture the program made (an effect's result) is there already, whole; the box
        // keeps the picture, and with it the image.
        source_ = {made->width, made->height};
        whole_ = {1, {}, ImageLevels(std::shared_ptr<const Image>(std::shared_ptr<const Image>{}, made))};
    } else if (const std::optional<PixelSize> size = picture.empty() ? std::nullopt : codec_.measure_picture(picture)) {
        source_ = *size;
        const Picture::Preview& preview = picture.preview();
        if (preview.image) whole_ = {preview.reduction, {}, ImageLevels(preview.image)};
        // Read ahead for where the box shows it: sharp at once. The box decodes it anew where
        // it shows another part, or needs it finer.
        if (const Picture::SharpPart& part = picture.sharp_part(); part.image)
            detail_ = {part.reduction, part.part, ImageLevels(part.image)};
        first_paint_waits_ = !animated && (whole_.empty() || pixels_of(source_) <= kDecodedWholeAtOnce);
    }
    return false;
}

bool PictureBox::plan(const BoxView& view) {
    if (picture_.image() || animated_ || source_.width <= 0 || source_.height <= 0) return false;
    const PixelSize box = view.box;
    if (box.width <= 0 || box.height <= 0) return false;
    const int whole = whole_reduction(source_, box, whole_budget_beside_parts(box, view.screen));
    const int sharp = reduction_covering(source_, box);
    // With nothing to show yet, the sharp part on the screen comes first and alone: it is done
    // soonest. The whole picture follows it.
    const bool nothing_shown = whole_.empty() && detail_.empty();
    if (sharp < whole && plan_part(view, sharp, nothing_shown) && nothing_shown) return false;

    // The whole picture: decoded again only when the box needs it finer than it is kept, and
    // the sharp part kept is not all of it already.
    const int kept = whole_decode_ ? whole_decode_->work->reduction() : whole_.reduction;
    if (kept != 0 && whole >= kept) return false;
    if (!whole_decode_ && !detail_.empty() && detail_.reduction <= whole &&
        covers(detail_.part, {0, 0, source_.width, source_.height})) {
        whole_ = {detail_.reduction, {}, detail_.image};
        return true;
    }
    start(whole_decode_, whole, {});
    return false;
}

// The part on the screen, sharp, where the whole picture is kept coarser than the box needs:
// whether it is decoded or on its way.
bool PictureBox::plan_part(const BoxView& view, int sharp, bool nothing_shown) {
    const Bounds& visible = view.visible;
    if (visible.width <= 0 || visible.height <= 0) return false;
    const int have = detail_decode_ ? detail_decode_->work->reduction() : detail_.reduction;
    const Bounds& part = detail_decode_ ? detail_decode_->work->part() : detail_.part;
    if (have != 0 && have <= sharp && covers(part, source_part(source_, view.box, visible, sharp, 0.0)))
        return true;
    // Room to pan around it. A first look is the part alone, which comes soonest; before the
    // window is shown, with room for the window manager to place it a little elsewhere.
    const double margin = !nothing_shown ? kPanMargin : view.window_shown ? 0.0 : kPlacementMargin;
    start(detail_decode_, sharp, source_part(source_, view.box, visible, sharp, margin));
    return true;
}

// The sharp part kept holds what the visible part of the box shows, fine enough, and margin
// times its size around it.
bool PictureBox::detail_shows(PixelSize box, const Bounds& visible, double margin) const {
    const int sharp = reduction_covering(source_, box);
    return !detail_.empty() && detail_.reduction <= sharp &&
           covers(detail_.part, source_part(source_, box, visible, sharp, margin));
}

void PictureBox::resized() {
    if (shown_) resized_while_shown_ = true;
}

bool PictureBox::prepare_next_steps(const BoxView& view, int value_levels) {
    if (!resized_while_shown_) return false;
    const PixelSize box = view.box;
    // The next smaller copy of the whole picture, made now rather than in a step's frame.
    if (!whole_.empty()) whole_.image.level_for(zoomed_out(box, kZoomOutAhead), value_levels);
    if (detail_decode_ || detail_.empty()) return true;
    const Bounds& visible = view.visible;
    if (visible.width <= 0 || visible.height <= 0 || !detail_shows(box, visible)) return true;
    if (detail_shows(box, visible, kPanMargin / 2) && detail_shows(zoomed_out(box, kZoomOutSoon), visible))
        return true;
    const int sharp = reduction_covering(source_, box);
    const Bounds part = part_ahead(source_, box, visible, sharp);
    if (pixels_of(reduced({part.width, part.height}, sharp)) > kPartAheadBudget) return true;
    start(detail_decode_, sharp, part);
    detail_decode_->ahead = true;
    return true;
}

void PictureBox::start(std::optional<Decode>& slot, int reduction, const Bounds& part) {
    drop(slot);
    slot = Decode{BackgroundDecode::start(codec_, picture_, reduction, part, decoded_)};
}

void PictureBox::drop(std::optional<Decode>& slot) {
    std::erase_if(dropped_, [](const auto& decode) { return decode->done(); });
    if (!slot) return;
    slot->work->drop();
    if (!slot->work->done()) dropped_.push_back(std::move(slot->work));
    slot.reset();
}

bool PictureBox::arrived(std::optional<Decode>& slot, Decoded& into, const BoxView& view) {
    std::optional<Image> image = slot->work->take();
    const int reduction = slot->work->reduction();
    const Bounds part = slot->work->part();
    const bool ahead = slot->ahead;
    slot.reset();
    if (ahead && !image) return false;  // the part kept stays
    // A part decoded ahead that the screen does not need yet replaces one that shows the same.
    const bool changes_what_shows = !(ahead && detail_shows(view.box, view.visible));
    into.reduction = reduction;
    into.part = part;
    into.image = image ? ImageLevels(std::make_shared<const Image>(std::move(*image))) : ImageLevels();
    return changes_what_shows;
}

bool PictureBox::take_decoded(const BoxView& view) {
    bool changed = false;
    for (auto [slot, into] : {std::pair{&whole_decode_, &whole_}, std::pair{&detail_decode_, &detail_}}) {
        if (*slot && (*slot)->work->done())
            changed |= arrived(*slot, *into, view);
        else
            changed |= rows_grew(*slot, *into);
    }
    return changed;
}

// Where nothing is kept in its place yet, the rows a big decode has so far are shown while the
// rest come: a new picture's first frames are never empty for long.
bool PictureBox::rows_grew(std::optional<Decode>& slot, const Decoded& kept) {
    if (!slot || slot->ahead || !kept.empty()) return false;
    const int told = slot->work->rows_told();
    return std::exchange(slot->rows_seen, told) != told;
}

std::optional<DrawnImage> PictureBox::rows_so_far(std::optional<Decode>& slot, const Decoded& kept,
                                                   const Bounds& part, PixelSize box) {
    if (!slot || slot->ahead || !kept.empty()) return std::nullopt;
    std::shared_ptr<const Image> rows = slot->work->rows_so_far();
    if (!rows || rows->empty()) return std::nullopt;
    const Bounds whole = part.width > 0 ? part : Bounds{0, 0, source_.width, source_.height};
    const int64_t rows_high = int64_t{rows->height} * slot->work->reduction();
    DrawnImage at = placed(false, {whole.left, whole.top, whole.width, static_cast<int>(std::min<int64_t>(rows_high, whole.height))},
                           source_, box);
    at.image = rows.get();
    drawn_rows_.push_back(std::move(rows));
    return at;
}

void PictureBox::first_paint(const BoxView& view, std::chrono::steady_clock::time_point until) {
    first_paint_waits_ = false;
    plan(view);  // for where the box stands now
    // The sharp part on the screen is all a paint needs, where one is being decoded.
    std::optional<Decode>& needed = detail_decode_ ? detail_decode_ : whole_decode_;
    if (needed && pixels_read_for(source_, needed->work->part()) <= kDecodedWithinAWait)
        needed->work->wait_until(until);
    take_decoded(view);
}

void PictureBox::finish_decoding(const BoxView& view) {
    for (auto* slot : {&whole_decode_, &detail_decode_})
        if (*slot) (*slot)->work->wait();
    take_decoded(view);
}

BoxDrawing PictureBox::drawing(PixelSize box, int value_levels) {
    BoxDrawing drawing;
    if (box.width <= 0 || box.height <= 0) return drawing;
    auto level = [&](ImageLevels& levels, const DrawnImage& at) -> const Image& {
        return levels.level_for({static_cast<int>(std::ceil(at.width)), static_cast<int>(std::ceil(at.height))},
                                value_levels);
    };
    if (!whole_.empty()) {
        DrawnImage at = placed(whole_.image.opaque(), {}, source_, box);
        at.image = &level(whole_.image, at);
        drawing.whole = at;
    }
    if (!detail_.empty() && source_.width > 0 && source_.height > 0) {
        DrawnImage at = placed(detail_.image.opaque(), detail_.part, source_, box);
        at.image = &level(detail_.image, at);
        drawing.sharp = at;
        if (at.opaque) drawing.sharp_covers = pixels_within(at);
    }
    drawn_rows_.clear();
    if (!drawing.whole) drawing.whole = rows_so_far(whole_decode_, whole_, {}, box);
    if (!drawing.sharp && detail_decode_) drawing.sharp = rows_so_far(detail_decode_, detail_, detail_decode_->work->part(), box);
    return drawing;
}

std::optional<PictureBox::Piece> PictureBox::whole_on_its_way() const {
    if (!whole_decode_) return std::nullopt;
    return Piece{whole_decode_->work->reduction(), whole_decode_->work->part()};
}

std::optional<PictureBox::Piece> PictureBox::sharp_on_its_way() const {
    if (!detail_decode_) return std::nullopt;
    return Piece{detail_decode_->work->reduction(), detail_decode_->work->part()};
}

}  // namespace vellora
