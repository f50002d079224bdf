// Mutation fuzzing of what the program reads from outside: picture bytes through the program's
// own codec path (measuring, reduced and partial decoding), the headers that decide a picture's
// size, and the last-file file through start-up and restoring. Seeded from small pictures made
// here; bytes are flipped, cut, spliced and overwritten with boundary values. Runs under the
// sanitizers with the other tests. VELLORA_FUZZ_INPUTS sets the inputs per target (hours:
// VELLORA_FUZZ_INPUTS=10000000 build-asan/vellora_tests --gtest_filter='MutationFuzz*').
#include <cstdlib>
#include <random>

#include "pipeline/picture_levels.h"
#include "platform/files.h"
#include "support.h"

namespace vellora::testing {
namespace {

constexpr int64_t kLargeClaim = 4'000'000;

int inputs_per_target() {
    const char* asked = std::getenv("VELLORA_FUZZ_INPUTS");
    return asked ? std::max(1, std::atoi(asked)) : 20000;
}

class Mutator {
public:
    explicit Mutator(uint32_t seed) : random_(seed) {}
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // One to four changes; `head` keeps them within the first bytes, where the headers are.
    std::string mutate(std::string bytes, const std::string& other, size_t head = 0) {
        for (int n = between(1, 4); n > 0 && !bytes.empty(); --n) {
            const size_t limit = head ? std::min(head, bytes.size()) : bytes.size();
            const size_t at = static_cast<size_t>(between(0, static_cast<int>(limit) - 1));
            switch (between(0, 4)) {
                case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1 << between(0, 7))); break;
                case 1: bytes[at] = static_cast<char>(pick_boundary()); break;
                case 2: bytes.resize(at); break;
                case 3: bytes.insert(at, other.substr(0, static_cast<size_t>(between(0, 64)))); break;
                default: bytes.erase(at, static_cast<size_t>(between(1, 16))); break;
            }
        }
        return bytes;
    }

private:
    int pick_boundary() {
        const int values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0xD8, 0xC0, 0xC4, 0xDA};
        return values[between(0, static_cast<int>(std::size(values)) - 1)];
    }
    std::mt19937 random_;
};

struct Seeds {
    TempDir dir;
    std::vector<std::string> pictures;
    Seeds() {
        pictures = {read_file(make_jpeg(dir.file("s.jpg"), 64, 48)),
                    read_file(make_bmp(dir.file("s.bmp"), 33, 17)),
                    read_file(make_png(dir.file("s.png"), 20, 40))};
    }
};

// Whatever the bytes, measuring and decoding end without a fault, and a decode of bytes that
// measure gives the size the reduction and the part promise.
TEST(MutationFuzz, PictureBytesThroughTheCodec) {
    Seeds seeds;
    SystemCodec codec;
    Mutator mutator(7);
    const int inputs = inputs_per_target();
    for (int i = 0; i < inputs; ++i) {
        const std::string& seed = seeds.pictures[static_cast<size_t>(i) % seeds.pictures.size()];
        const std::string& other = seeds.pictures[static_cast<size_t>(i + 1) % seeds.pictures.size()];
        const bool headers = i % 2 == 0;  // every other input changes only the first 64 bytes
        const std::string bytes = mutator.mutate(seed, other, headers ? 64 : 0);
        const int reduction = 1 << mutator.between(0, 3);
        const std::optional<PixelSize> size = codec.measure_bytes(bytes);
        // A header that now claims a huge picture is a fair input, but decoding its claim takes
        // seconds: those are measured only, to keep the inputs many.
        if (size && static_cast<int64_t>(size->width) * size->height > kLargeClaim) continue;
        const std::optional<Image> whole = codec.decode_part(bytes, reduction, {});
        if (size && whole) {
            const PixelSize want = reduced(*size, reduction);
            ASSERT_EQ(whole->width, want.width) << "input " << i;
            ASSERT_EQ(whole->height, want.height) << "input " << i;
        }
        if (size) {
            const Bounds part{mutator.between(0, size->width - 1), mutator.between(0, size->height - 1),
                              mutator.between(1, size->width), mutator.between(1, size->height)};
            codec.decode_part(bytes, reduction, part);
        }
    }
}

// Whatever the last-file file holds, start-up shows a picture, asks for one, or ends with code 0
// when the dialog is cancelled with nothing to show; it never fails otherwise.
TEST(MutationFuzz, LastFileThroughStartUp) {
    Seeds seeds;
    const std::string picture = seeds.dir.file("s.jpg");
    Mutator mutator(11);
    const int inputs = inputs_per_target() / 100;  // each start builds the whole program
    for (int i = 0; i < inputs; ++i) {
        Program p;
        write_file(p.last_file(), mutator.mutate(picture, seeds.dir.file("s.bmp")));
        const std::optional<int> ended = p.start();
        if (ended) {
            ASSERT_EQ(*ended, 0) << "input " << i;
            continue;
        }
        ASSERT_TRUE(p.picture_open()) << "input " << i;
        ASSERT_GE(p.window().width(), 20) << "input " << i;
    }
}

}  // namespace
}  // namespace vellora::testing
