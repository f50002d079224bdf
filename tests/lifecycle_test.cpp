// Start-up, closing and showing the picture again, and the last-file file.
#include "support.h"

namespace vellora::testing {
namespace {

TEST(Lifecycle, FirstStartWithoutLastFileShowsDialogAndCancelEndsWithoutWritingIt) {
    Program p;
    std::optional<int> ended = p.start();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0);
    ASSERT_EQ(p.surface.dialogs().size(), 1u);
    EXPECT_EQ(p.surface.dialogs()[0].title, "打开图片");
    EXPECT_EQ(p.surface.dialogs()[0].filter, "图形交换格式(*.jpg)|*.jpg|位图(*.bmp)|*.bmp|所有文件(*.*)|*.*");
    EXPECT_FALSE(std::filesystem::exists(p.last_file()));
}

TEST(Lifecycle, StartRestoresThePictureNamedInTheLastFile) {
    Program p;
    TempDir pictures;
    std::string path = make_jpeg(pictures.file("p.jpg"), 800, 600);
    p.start_with(path);

    EXPECT_TRUE(p.surface.dialogs().empty());
    EXPECT_EQ(p.window().title(), "Vellora －  原图大小：800  ×600");
    EXPECT_EQ(p.s.current_path, path);
    EXPECT_EQ(p.s.source_width, 800);
    EXPECT_EQ(p.s.source_height, 600);
    EXPECT_FLOAT_EQ(p.s.aspect, 0.75f);
    EXPECT_EQ(p.window().width(), 800);
    EXPECT_EQ(p.window().height(), 600);
    EXPECT_EQ(p.box().width(), 800);
    EXPECT_EQ(p.box().height(), 600);
    EXPECT_FALSE(p.box().picture().empty());
    EXPECT_TRUE(p.s.loaded_picture.same_as(p.box().picture()));
    EXPECT_EQ(p.s.alpha, 255);
    EXPECT_EQ(p.picture_state().shown_opacity(), 255);
    EXPECT_EQ(p.marker().visible(), 0);
    EXPECT_EQ(p.s.folder_list, std::vector<std::string>{path});
    EXPECT_EQ(p.s.folder_index, 1);
}

}  // namespace
}  // namespace vellora::testing
