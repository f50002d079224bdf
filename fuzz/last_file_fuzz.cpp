// The last-file file through start-up and restoring: whatever it holds, the program shows a
// picture or asks for one (ending with code 0 when the question is cancelled), and a picture
// shown can be restored. The program's folder holds two pictures, so that relative paths in the
// input ("a.jpg", "./b.bmp", "x/../a.jpg") reach them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support.h"

namespace {
struct Pictures {
    vellora::testing::TempDir dir;
    std::string jpeg, bmp;
    Pictures() {
        jpeg = vellora::testing::read_file(vellora::testing::make_jpeg(dir.file("a.jpg"), 64, 48));
        bmp = vellora::testing::read_file(vellora::testing::make_bmp(dir.file("b.bmp"), 33, 17));
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fixtures = vellora::testing;
    static Pictures pictures;
    fixtures::Program p;
    fixtures::write_file(p.program_dir.file("a.jpg"), pictures.jpeg);
    fixtures::write_file(p.program_dir.file("b.bmp"), pictures.bmp);
    fixtures::write_file(p.last_file(), std::string(reinterpret_cast<const char*>(data), size));
    if (const std::optional<int> ended = p.start()) {
        FUZZ_REQUIRE(*ended == 0);
        return 0;
    }
    FUZZ_REQUIRE(p.picture_open());
    FUZZ_REQUIRE(p.window().width() > 0 && p.window().height() > 0);
    fixtures::choose_in_picture_menu(p, "恢复原图");
    FUZZ_REQUIRE(p.picture_open());
    return 0;
}
