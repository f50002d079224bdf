// Rows reduced as they come, told on their way: while rows come top first, a watch is handed the
// rows that are whole from the top, once the decode has taken a while; rows that come another
// way are never told half made.
#include <chrono>
#include <thread>
#include <vector>

#include "pipeline/reduced_rows.h"
#include "support.h"

namespace vellora::testing {
namespace {

using namespace std::chrono_literals;

struct Told {
    DecodeWatch watch;
    std::vector<Image> images;
    Told() {
        watch.rows_so_far = [this](Image rows) { images.push_back(std::move(rows)); };
    }
};

std::vector<uint32_t> row_of(int width, uint32_t colour) { return std::vector<uint32_t>(static_cast<size_t>(width), colour); }

TEST(ReducedRows, RowsThatComeTopFirstAreToldWholeOnceTheDecodeHasTakenAWhile) {
    const struct {
        int reduction, rows_before_pause, told_height;
    } cases[] = {{1, 5, 5}, {2, 6, 3}, {4, 8, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reduction);
        Told told;
        ReducedRows rows(8, 16, c.reduction, &told.watch);
        for (int y = 0; y < c.rows_before_pause; ++y) rows.add(y, 0, row_of(8, 0xFF102030u).data(), 8);
        EXPECT_TRUE(told.images.empty()) << "a decode that is done soon tells nothing";
        std::this_thread::sleep_for(60ms);
        rows.add(c.rows_before_pause, 0, row_of(8, 0xFF405060u).data(), 8);
        ASSERT_EQ(told.images.size(), 1u);
        const Image& image = told.images.front();
        EXPECT_EQ(image.width, (8 + c.reduction - 1) / c.reduction);
        EXPECT_EQ(image.height, c.told_height);
        EXPECT_EQ(image.at(0, image.height - 1), 0xFF102030u) << "only rows whole from the top";
        for (int y = c.rows_before_pause + 1; y < 16; ++y) rows.add(y, 0, row_of(8, 0xFF405060u).data(), 8);
        const Image done = rows.finished();
        EXPECT_EQ(done.height, (16 + c.reduction - 1) / c.reduction);
        EXPECT_EQ(done.at(0, done.height - 1), 0xFF405060u);
    }
}

TEST(ReducedRows, RowsThatComeBottomFirstAreNeverToldOnTheirWay) {
    Told told;
    ReducedRows rows(4, 8, 1, &told.watch);
    for (int y = 7; y >= 4; --y) rows.add(y, 0, row_of(4, 0xFF000000u).data(), 4);
    std::this_thread::sleep_for(60ms);
    for (int y = 3; y >= 0; --y) rows.add(y, 0, row_of(4, 0xFF000000u).data(), 4);
    EXPECT_TRUE(told.images.empty());
}

}  // namespace
}  // namespace vellora::testing
