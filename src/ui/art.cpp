/*
 * Draws the program's small pictures in code, pixel by pixel, as opaque 0xAARRGGBB values. The
 * drawings that take a size work in a square from 0 to 1 and test each pixel's centre, (x + 0.5) /
 * n, so their shapes keep their proportions at any size. Where shapes overlap, the later test
 * overwrites the colour, so the order of the tests is the order of the layers. The red dot's
 * pictures are fixed at 15 by 15, and the loupe's enlarges pixels it is given.
 */
#include "ui/art.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellora {

namespace {

// Each part must be within 0 to 255: a green of 256 would set the lowest bit of red.
constexpr uint32_t argb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

// t is held within 0 to 1, so callers may pass gradients that run past the end. Halfway between
// 250 and 120 a channel is 185.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    auto channel = [&](int shift) {
        double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
        return static_cast<int>(std::lround(va + (vb - va) * std::clamp(t, 0.0, 1.0)));
    };
    return argb(channel(16), channel(8), channel(0));
}

// Distance from p to the segment a-b.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    // The share of the way from a to b at which p is nearest; holding it within 0 to 1 measures
    // from an end point beyond the ends. a and b must differ, or this divides by zero.
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Image marker_background() {
    Image image(15, 15, argb(255, 0, 0));
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            // The distance to the nearest edge: 0 is the yellow rim, 1 the orange one, and the
            // rest stays red.
            int ring = std::min({x, y, 14 - x, 14 - y});
            if (ring == 0) image.row(y)[x] = argb(255, 255, 0);
            if (ring == 1) image.row(y)[x] = argb(255, 128, 64);
        }
    }
    return image;
}

Image marker_time_left(int thousandths_left) {
    constexpr double kPi = 3.14159265358979323846;
    Image image = marker_background();
    // The share of time used up: 250 thousandths left make 0.75. Values outside 0 to 1000 are held
    // at the ends.
    const double gone = 1.0 - std::clamp(thousandths_left, 0, 1000) / 1000.0;
    // From 2 to 12, so the two rims stay as they are.
    for (int y = 2; y < 13; ++y) {
        for (int x = 2; x < 13; ++x) {
            // The angle from twelve o'clock, clockwise, as a share of the whole turn.
            double turn = std::atan2(x - 7.0, 7.0 - y) / (2 * kPi);
            // atan2 gives the left half as negative. Nine o'clock comes out as -0.25 and becomes
            // 0.75.
            if (turn < 0) turn += 1.0;
            // Strictly less, so a full time darkens nothing, while with none left each inner pixel
            // is darkened, as turn stays below 1.
            if (turn < gone) image.row(y)[x] = argb(110, 0, 0);
        }
    }
    return image;
}

Image logo(int size) {
    Image image(size, size);
    const double n = size;
    const uint32_t sky_top = argb(58, 96, 160), sky_bottom = argb(120, 170, 220);
    const uint32_t paper = argb(250, 248, 240), paper_edge = argb(200, 196, 186);
    const uint32_t lines = argb(150, 160, 175);
    const uint32_t wood = argb(240, 180, 60), lead = argb(60, 60, 60), tip = argb(230, 200, 160);
    // The lines' waves depend on the column alone.
    std::vector<double> waves(static_cast<size_t>(size));
    for (int x = 0; x < size; ++x) waves[static_cast<size_t>(x)] = 0.55 + 0.08 * std::sin((x + 0.5) / n * 14.0);
    for (int y = 0; y < size; ++y) {
        const double v = (y + 0.5) / n;
        const uint32_t sky = mix(sky_top, sky_bottom, v);
        for (int x = 0; x < size; ++x) {
            double u = (x + 0.5) / n;
            uint32_t c = sky;
            // the sheet of paper with a few sketched lines
            if (u > 0.14 && u < 0.86 && v > 0.1 && v < 0.9) {
                bool edge = u < 0.16 || u > 0.84 || v < 0.12 || v > 0.88;
                c = edge ? paper_edge : paper;
                double wave = waves[static_cast<size_t>(x)];
                // Two wavy lines, the second 0.12 below the first, each reaching 0.008 to either
                // side.
                if (std::abs(v - wave) < 0.008 || std::abs(v - wave - 0.12) < 0.008) c = lines;
            }
            // the pencil, lying from the top right towards the bottom left
            double d = segment_distance(u, v, 0.88, 0.12, 0.36, 0.64);
            double along = (0.88 - u + v - 0.12) / 2.0;  // 0 at the top end, ~0.52 at the tip
            // The wood has an even half-width of 0.055. From 0.44 on the tip narrows, to about
            // 0.021 at 0.49, where the lead goes on with 0.02.
            if (d < 0.055 && along < 0.44) c = wood;
            else if (d < 0.055 * (0.52 - along) / 0.08 && along >= 0.44 && along < 0.49) c = tip;
            else if (d < 0.02 && along >= 0.49 && along < 0.52) c = lead;
            // the red dot in the corner
            if ((u - 0.8) * (u - 0.8) + (v - 0.8) * (v - 0.8) < 0.09 * 0.09) c = argb(255, 0, 0);
            image.row(y)[x] = c;
        }
    }
    return image;
}

Image padlock(int size, bool shut) {
    Image image(size, size);
    const double n = size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / n, v = (y + 0.5) / n;
            uint32_t c = argb(40, 40, 40);
            const bool body = u > 0.22 && u < 0.78 && v > 0.48 && v < 0.86;
            // Stretching v by 1.1 makes the arch slightly lower than a circle would be.
            const double ring = std::hypot(u - 0.5, (v - 0.42) * 1.1);
            // The shackle: an arch over the body, its right leg lifted out when open.
            const bool shackle = ring > 0.13 && ring < 0.22 && v < 0.5 && (shut || u < 0.5 || v < 0.36);
            // The lifted leg ends at 0.44, short of the body's top at 0.48, and the gap shows the
            // lock as open.
            const bool right_leg_open = !shut && u > 0.63 && u < 0.72 && v > 0.3 && v < 0.44;
            if (body || shackle || right_leg_open) c = shut ? argb(255, 210, 60) : argb(120, 220, 120);
            if (body && std::hypot(u - 0.5, v - 0.64) < 0.06) c = argb(40, 40, 40);  // the keyhole
            image.row(y)[x] = c;
        }
    }
    return image;
}

Image pause_mark(int size) {
    Image image(size, size, argb(40, 40, 40));
    const double n = size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / n, v = (y + 0.5) / n;
            // The bars mirror each other about the middle, 0.5.
            const bool bar = v > 0.22 && v < 0.78 && ((u > 0.25 && u < 0.42) || (u > 0.58 && u < 0.75));
            if (bar) image.row(y)[x] = argb(240, 240, 240);
        }
    }
    return image;
}

Image loupe_picture(const uint32_t* pixels, int side, int magnified) {
    Image image(side * magnified, side * magnified);
    // Whole-number division repeats each source pixel as a block of magnified by magnified. pixels
    // must hold side times side values, and magnified must be at least 1. The alpha is forced to
    // full, so a see-through pixel still shows its colour.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.row(y)[x] = 0xFF000000u | pixels[(y / magnified) * side + x / magnified];
    // The frame lies inside the middle block, so side should be odd. With side 11 and magnified
    // 18, the block runs from 90 to 107 and line is 2: two black rings outside, two white ones
    // within.
    const int from = (side / 2) * magnified, to = from + magnified - 1, line = std::max(magnified / 9, 1);
    for (int inset = 0; inset < 2 * line; ++inset) {
        const uint32_t colour = inset < line ? argb(0, 0, 0) : argb(255, 255, 255);
        const int near = from + inset, far = to - inset;
        // In a very small block near passes far, and the loop draws nothing.
        for (int i = near; i <= far; ++i) {
            image.row(near)[i] = image.row(far)[i] = colour;
            image.row(i)[near] = image.row(i)[far] = colour;
        }
    }
    return image;
}

Image small_picture(int size) {
    Image image(size, size);
    const double n = size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double u = (x + 0.5) / n, v = (y + 0.5) / n;
            // Times 1.4, the sky reaches its lower colour at about 0.71 of the height, close to
            // the hills' ridge.
            uint32_t c = mix(argb(250, 170, 90), argb(120, 70, 140), v * 1.4);
            if (std::hypot(u - 0.65, v - 0.45) < 0.12) c = argb(255, 230, 150);
            double hill = 0.7 + 0.08 * std::sin(u * 7.0 + 1.0);
            // The hill darkens with depth below its own ridge, so the shading follows the wave.
            if (v > hill) c = mix(argb(60, 90, 70), argb(30, 50, 40), (v - hill) * 3.0);
            image.row(y)[x] = c;
        }
    }
    return image;
}

}  // namespace vellora
