#include "sampler/colour_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pipeline/picture_levels.h"
#include "pipeline/pixel_rows.h"
#include "platform/screens.h"
#include "ui/names.h"
#include "ui/texts.h"

namespace vellora {

namespace {
constexpr int kReach = kSampledSide / 2;

struct Point {
    int x, y;
};

// Where a pixel of the picture as shown lies in its file, the file turned quarter_turns
// clockwise to show it; the file is width × height.
Point in_file(Point shown, int quarter_turns, int width, int height) {
    switch (quarter_turns) {
        case 1: return {shown.y, height - 1 - shown.x};
        case 2: return {width - 1 - shown.x, height - 1 - shown.y};
        case 3: return {width - 1 - shown.y, shown.x};
        default: return shown;
    }
}

// The shown pixel under (x, y) of a box showing a picture `shown` large.
Point under(int x, int y, PixelSize box, PixelSize shown) {
    const auto scale = [](int at, int from, int to) {
        return std::clamp(static_cast<int>(static_cast<int64_t>(at) * to / std::max(from, 1)), 0, to - 1);
    };
    return {scale(x, box.width, shown.width), scale(y, box.height, shown.height)};
}

// The pixels around a point of an image made at run time (an effect's result, pasted pixels).
ColourSample sample_image(const Image& image, Point at) {
    ColourSample sample;
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx)
            sample.around[static_cast<size_t>((dy + kReach) * kSampledSide + dx + kReach)] =
                image.at(std::clamp(at.x + dx, 0, image.width - 1), std::clamp(at.y + dy, 0, image.height - 1));
    sample.colour = sample.around[sample.around.size() / 2];
    return sample;
}

// The file's pixels that hold the part needed, kept while the loupe moves: a part of its own
// with room around it where the file decodes a part alone, else the whole picture once, where
// that is not too large to hold.
const AppState::SampledPixels& pixels_around(AppState& s, const Picture& file, PixelSize stored, const Bounds& needed) {
    AppState::SampledPixels& kept = s.sampled;
    if (kept.pixels && kept.picture.same_as(file) && covers(kept.part, needed)) return kept;
    constexpr int kRoom = 256;
    constexpr int64_t kMostHeldWhole = 4 * kWholeLevelBudget;
    Bounds part = needed;
    if (s.rt.picture_parts_decode_alone(file)) {
        const int left = std::max(needed.left - kRoom, 0), top = std::max(needed.top - kRoom, 0);
        part = {left, top, std::min(right_of(needed) + kRoom, stored.width) - left,
                std::min(bottom_of(needed) + kRoom, stored.height) - top};
    } else if (pixels_of(stored) <= kMostHeldWhole) {
        part = {0, 0, stored.width, stored.height};
    }
    std::optional<Image> block = s.rt.decode_picture_part(file, 1, part);
    const bool whole = block && block->width >= part.width && block->height >= part.height;
    kept = {file, part, whole ? std::make_shared<const Image>(std::move(*block)) : nullptr};
    return kept;
}

// The pixels around a point of the picture as shown, read from its file at full resolution.
std::optional<ColourSample> sample_file(AppState& s, const Picture& file, PixelSize shown, int quarter_turns,
                                        Point at) {
    const PixelSize stored = quarter_turns % 2 ? PixelSize{shown.height, shown.width} : shown;
    std::array<Point, kSampledSide * kSampledSide> points{};
    int left = stored.width, top = stored.height, right = -1, bottom = -1;
    for (int dy = -kReach; dy <= kReach; ++dy) {
        for (int dx = -kReach; dx <= kReach; ++dx) {
            const Point p{std::clamp(at.x + dx, 0, shown.width - 1), std::clamp(at.y + dy, 0, shown.height - 1)};
            const Point f = in_file(p, quarter_turns, stored.width, stored.height);
            points[static_cast<size_t>((dy + kReach) * kSampledSide + dx + kReach)] = f;
            left = std::min(left, f.x), top = std::min(top, f.y);
            right = std::max(right, f.x), bottom = std::max(bottom, f.y);
        }
    }
    const Bounds needed{left, top, right - left + 1, bottom - top + 1};
    const AppState::SampledPixels& kept = pixels_around(s, file, stored, needed);
    if (!kept.pixels) return std::nullopt;
    ColourSample sample;
    for (size_t i = 0; i < points.size(); ++i)
        sample.around[i] = kept.pixels->at(points[i].x - kept.part.left, points[i].y - kept.part.top);
    sample.colour = sample.around[sample.around.size() / 2];
    return sample;
}
}  // namespace

std::optional<ColourSample> sample_picture(AppState& s, int x, int y) {
    ControlProps box = s.rt.control(PictureWindow, 图片框1);
    const PixelSize box_size{box.width(), box.height()};
    const Picture shown = box.picture();
    if (shown.empty() || box_size.width <= 0 || box_size.height <= 0) return std::nullopt;
    // What the program made (an effect's result, a turn, pasted pixels) is sampled as it is,
    // but a turned file is read at its full resolution.
    const bool turned_file = s.quarter_turns != 0 && shown.same_as(s.loaded_picture) && !s.unturned_picture.empty() &&
                             !s.unturned_picture.image();
    if (const Image* made = shown.image(); made && !turned_file && !made->empty())
        return sample_image(*made, under(x, y, box_size, {made->width, made->height}));
    const PixelSize picture{s.source_width, s.source_height};
    if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
    const Picture& file = turned_file ? s.unturned_picture : shown;
    return sample_file(s, file, picture, turned_file ? s.quarter_turns : 0, under(x, y, box_size, picture));
}

Bounds loupe_bounds(int x, int y, PixelSize loupe, const Bounds& monitor) {
    constexpr int kBeside = 24;  // clear of the pointer's arrow
    int left = x + kBeside, top = y + kBeside;
    if (left + loupe.width > right_of(monitor)) left = x - kBeside - loupe.width;
    if (top + loupe.height > bottom_of(monitor)) top = y - kBeside - loupe.height;
    left = std::clamp(left, monitor.left, std::max(monitor.left, right_of(monitor) - loupe.width));
    top = std::clamp(top, monitor.top, std::max(monitor.top, bottom_of(monitor) - loupe.height));
    return {left, top, loupe.width, loupe.height};
}

ColourTexts colour_texts(uint32_t colour) {
    const int r = static_cast<int>(colour >> 16 & 0xFFu), g = static_cast<int>(colour >> 8 & 0xFFu),
              b = static_cast<int>(colour & 0xFFu);
    const int high = std::max({r, g, b}), low = std::min({r, g, b}), span = high - low;
    double hue = 0;
    if (span > 0) {
        if (high == r)
            hue = 60.0 * std::fmod((g - b) / static_cast<double>(span) + 6.0, 6.0);
        else if (high == g)
            hue = 60.0 * ((b - r) / static_cast<double>(span) + 2.0);
        else
            hue = 60.0 * ((r - g) / static_cast<double>(span) + 4.0);
    }
    char hex[16], rgb[48], hsv[48];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", r, g, b);
    std::snprintf(rgb, sizeof rgb, "R %d  G %d  B %d", r, g, b);
    std::snprintf(hsv, sizeof hsv, "%d°  %d%%  %d%%", static_cast<int>(std::lround(hue)) % 360,
                  high > 0 ? static_cast<int>(std::lround(100.0 * span / high)) : 0,
                  static_cast<int>(std::lround(100.0 * high / 255)));
    const uint32_t level = grey_level(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
    return {hex, rgb, hsv, text_with(Text::LoupeGrey, {std::to_string(level * 100 / 255)})};
}

}  // namespace vellora
