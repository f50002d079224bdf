/*
 * Turns a grid choice and a box size into rounded line positions, none for a box without area.
 */
#include "platform/picture_aids.h"

#include <cmath>

namespace vellora {

GridLines grid_lines(PictureAids::Grid grid, int width, int height) {
    GridLines lines;
    if (grid == PictureAids::Grid::None || width <= 0 || height <= 0) return lines;
    const auto at = [](double position) { return static_cast<int>(std::lround(position)); };
    if (grid == PictureAids::Grid::SquaresEightAcross) {
        const double cell = width / 8.0;
        for (int i = 1; i < 8; ++i) lines.across.push_back(at(cell * i));
        // Rows stop before the bottom edge: a box of 800 by 200 has cells of 100 and one line at
        // 100, as 200 is not below the height.
        for (int j = 1; at(cell * j) < height; ++j) lines.down.push_back(at(cell * j));
        return lines;
    }
    const int parts = grid == PictureAids::Grid::Thirds ? 3 : 4;
    for (int i = 1; i < parts; ++i) {
        lines.across.push_back(at(width * static_cast<double>(i) / parts));
        lines.down.push_back(at(height * static_cast<double>(i) / parts));
    }
    return lines;
}

}  // namespace vellora
