// Random use: long seeded runs of the program's real events (keys with modifiers, the wheel,
// moves with Ctrl, Shift or Alt, drags, double-clicks, menu choices and the drawing aids' submenu,
// dialogs answered or cancelled, drops and pastes, the effects and help windows, the red dot's
// commands) over a folder of good and bad pictures, with what must always hold checked after
// every event, a locked window staying where and as it is among it. A failure names the seed and
// the events up to it. VELLORA_RANDOM_EVENTS sets how many events each seed runs (a million:
// VELLORA_RANDOM_EVENTS=1000000 build/vellora_tests --gtest_filter='RandomUse*').
#include <cstdlib>
#include <random>
#include <sstream>

#include "aids/drawing_aids.h"
#include "input/key_codes.h"
#include "platform/events.h"
#include "practice/session.h"
#include "support.h"

namespace vellora::testing {
namespace {

int events_per_seed() {
    const char* asked = std::getenv("VELLORA_RANDOM_EVENTS");
    return asked ? std::max(1, std::atoi(asked)) : 1500;
}

// Good pictures of several sizes and formats, and files that only look like pictures.
struct Folder {
    TempDir dir;
    std::vector<std::string> pictures;
    std::vector<std::string> all;  // what a dialog may answer
    Folder() {
        pictures = {make_jpeg(dir.file("a.jpg"), 320, 240), make_bmp(dir.file("b.bmp"), 90, 160),
                    make_jpeg(dir.file("c.jpg"), 40, 30), make_png(dir.file("d.png"), 200, 120)};
        all = pictures;
        all.push_back(make_junk(dir.file("e.jpg"), 501));
        all.push_back(make_junk(dir.file("f.jpg"), 0));
        all.push_back(make_junk(dir.file("g.bmp"), 4000));
        all.push_back(dir.file("missing.jpg"));
        png = make_png(dir.file("copied.png"), 60, 40);
    }
    std::string png;  // pasted as pixels
};

const int kKeys[] = {kKey0, kKey1, 53, kKey9, kKeySpace, kKeyLeft, kKeyRight, kKeyUp, kKeyDown,
                     kKeyPageUp, kKeyPageDown, kKeyHome, kKeyEnd, kKeyDelete, kKeyInsert, kKeyB,
                     kKeyC, kKeyF, kKeyH, kKeyR, kKeyF1, kKeyF2, kKeyMinus, kKeyNumpadPlus, 81, 27,
                     kKeyG, kKeyV, kKeyL, kKeyL, kKeyBracketLeft, kKeyBracketRight, kKeyT, kKeyP, kKeyS};
const char* const kPictureMenu[] = {"打开图片", "隐藏图片", "恢复原图", "取消透明", "水平", "垂直",
                                    "对角", "去色灰度", "鼠标穿透", "图片避让", "前置后置", "帮助信息",
                                    "网格", "向左旋转", "向右旋转", "锁定位置", "明暗分析",
                                    "30 秒", "课堂", "暂停/继续", "结束练习", "取色", "步进所有图片"};
const char* const kMarkerMenu[] = {"显示图片", "解除穿透"};

class RandomRun {
public:
    RandomRun(const Folder& folder, uint32_t seed) : folder_(folder), random_(seed) {}

    // One random event; its description goes to the log.
    void step() {
        const int mods = pick({0, 0, 0, kCtrl, kShift, kAlt, kCtrl + kShift});
        const int x = between(-30, 500), y = between(-30, 400);
        const std::optional<Bounds> locked = locked_bounds();
        held_in_place_ = true;
        switch (between(0, 18)) {
            case 0: case 1: case 2: {
                const int key = kKeys[between(0, std::size(kKeys) - 1)];
                log("key " + std::to_string(key) + " mods " + std::to_string(mods));
                if (key == kKeyR && mods == kCtrl) queue_dialog_answer();
                held_in_place_ = !shows_another_shape(key, mods);
                p_->surface.key_down(PictureWindow, key, mods);
                p_->surface.key_up(PictureWindow, key, mods);
                break;
            }
            case 3:
                log("wheel mods " + std::to_string(mods));
                p_->surface.wheel(PictureWindow, pick({120, -120}), mods);
                break;
            case 4: case 5:
                log("move " + xy(x, y) + " mods " + std::to_string(mods));
                p_->surface.mouse_move(PictureWindow, 图片框1, x, y, mods);
                break;
            case 6:
                log("drag " + xy(x, y));
                p_->surface.drag(PictureWindow, 图片框1, 5, 5, x - 200, y - 200);
                break;
            case 12: {
                const std::string& file = folder_.all[static_cast<size_t>(between(0, folder_.all.size() - 1))];
                const WindowId on = pick_window();
                log(std::string("drop ") + file + (on == MarkerWindow ? " on the red dot" : ""));
                p_->rt.user_drop(on, {.files = {file}});
                held_in_place_ = false;  // a new picture takes its own size
                break;
            }
            case 13: {
                const bool pixels = between(0, 1) == 0;
                const std::string& file = folder_.pictures[static_cast<size_t>(between(0, 3))];
                log("paste " + (pixels ? folder_.png + " as pixels" : file));
                p_->surface.set_clipboard(pixels ? Transfer{.picture = read_file(folder_.png)} : Transfer{.files = {file}});
                p_->surface.key_down(PictureWindow, kKeyV, kCtrl);
                held_in_place_ = false;
                break;
            }
            case 14: {
                const int ms = between(0, 40000);
                log("time passes, ms " + std::to_string(ms));
                held_in_place_ = !practice_running(p_->s);  // a session shows its next picture
                p_->surface.run_timers(std::chrono::milliseconds(ms));
                break;
            }
            case 15: {
                const int thumbnail = between(0, 2);
                log("review thumbnail " + std::to_string(thumbnail) + " clicked, then Esc");
                p_->surface.left_down(ReviewWindow, 缩略图[thumbnail], 5, 5);
                p_->surface.left_up(ReviewWindow, 缩略图[thumbnail], 5, 5);
                p_->surface.key_down(ReviewWindow, kKeyEscape, 0);
                held_in_place_ = false;  // it opens its picture
                break;
            }
            case 16: {
                if (p_->s.global_keys.empty()) break;
                const size_t index = static_cast<size_t>(between(0, p_->s.global_keys.size() - 1));
                log("global shortcut " + std::to_string(index) + (mods ? " over the picture" : " elsewhere"));
                if (mods == 0) p_->surface.focus_another_program();
                p_->surface.set_pointer(between(0, 900), between(0, 700));
                held_in_place_ = false;  // its twins show other pictures and make the window anew
                p_->surface.press_global_key(p_->s.global_keys[index]);
                break;
            }
            case 18:
                use_the_web();
                break;
            case 17:
                log("S up " + xy(x, y));
                p_->surface.mouse_move(PictureWindow, 图片框1, x, y, 0);
                p_->surface.key_up(PictureWindow, kKeyS, 0);
                break;
            case 7:
                log("double-click mods " + std::to_string(mods));
                p_->surface.double_click(PictureWindow, 图片框1, x, y, mods);
                break;
            case 8: {
                const char* item = kPictureMenu[between(0, std::size(kPictureMenu) - 1)];
                log(std::string("picture menu ") + item);
                if (std::string(item) == "打开图片") queue_dialog_answer();
                held_in_place_ = !shows_another_shape(std::string(item));
                choose_in_menu(PictureWindow, 图片框1, item);
                break;
            }
            case 9: {
                held_in_place_ = false;  // the red dot's commands make the window anew
                const char* item = kMarkerMenu[between(0, std::size(kMarkerMenu) - 1)];
                log(std::string("red dot menu ") + item);
                choose_in_menu(MarkerWindow, kWindowItself, item);
                break;
            }
            case 10: {
                held_in_place_ = false;
                const int key = pick({kKeySpace, kKeyC});
                log("red dot key " + std::to_string(key));
                p_->surface.key_down(MarkerWindow, key, 0);
                break;
            }
            default:
                held_in_place_ = false;
                log("red dot double-click, help buttons");
                p_->surface.double_click(MarkerWindow, kWindowItself, 7, 7);
                p_->surface.click_button(HelpWindow, 操作说明按钮);
                p_->surface.click_button(HelpWindow, 特别鸣谢按钮);
                break;
        }
        const std::optional<Bounds> after = locked_bounds();
        moved_while_locked_ = locked && held_in_place_ && after && *after != *locked;
        if (moved_while_locked_) locked_change_ = describe(*locked) + " to " + describe(*after);
    }

    // Starts the program when it is not running (at first, or after it ended).
    void ensure_running() {
        if (p_) return;
        p_ = std::make_unique<Program>();
        p_->surface.set_monitors({{0, 0, 1280, 720}, {1280, 0, 1024, 768}});
        p_->rt.set_cache_dir(p_->config_dir.file("cache"));
        const std::string& start = folder_.pictures[static_cast<size_t>(between(0, 3))];
        log("start on " + start);
        p_->start_with(start);
    }
    void ended() {
        log("the program ended");
        p_.reset();
    }

    // What must hold after every event; an empty text when it all does.
    std::string broken() {
        std::ostringstream out;
        const Bounds desktop = p_->rt.desktop();
        if (p_->picture_open()) {
            if (p_->window().width() < 20) out << "window narrower than 20; ";
            if (p_->box().width() < 20) out << "picture narrower than 20; ";
            if (p_->window().width() > 8192 || p_->box().width() > 8192) out << "past the bound; ";
        }
        if (p_->s.alpha < 0 || p_->s.alpha > 255) out << "alpha " << p_->s.alpha << "; ";
        if (p_->marker().left() < desktop.left || p_->marker().top() < desktop.top)
            out << "red dot off the desktop; ";
        if (moved_while_locked_) out << "a locked window went from " << locked_change_ << "; ";
        const std::string last = read_file(p_->last_file());
        // The PNG pasted as pixels is also a picture of the folder that stepping through all reaches.
        if (!last.empty() && std::find(folder_.all.begin(), folder_.all.end(), last) == folder_.all.end() &&
            last != folder_.png && last.rfind(p_->rt.cache_dir(), 0) != 0)
            out << "last-file file holds " << last << "; ";
        return out.str();
    }

    std::string history() const {
        std::string all;
        for (const std::string& line : log_) all += "  " + line + "\n";
        return all;
    }

private:
    // An address from a web page dropped or pasted, or the download asked last told progress or
    // ended: with a picture, with bytes that are none, or failing.
    void use_the_web() {
        const size_t asked = p_->surface.downloads_asked().size();
        switch (asked == 0 ? 0 : between(0, 3)) {
            case 0: {
                const WindowId on = pick_window();
                static const char* const kAddresses[] = {"http://h/a.jpg", "https://h/view?id=1", "ftp://h/x.jpg",
                                                         "data:image/png;base64,iVBORw0KGgo="};
                const OfferedText offered{.plain = kAddresses[between(0, std::size(kAddresses) - 1)]};
                log("address " + offered.plain + (on == MarkerWindow ? " dropped on the red dot" : " pasted"));
                if (on == MarkerWindow) {
                    p_->rt.user_drop(on, {.text = offered});
                } else {
                    p_->surface.set_clipboard({.text = offered});
                    p_->surface.key_down(PictureWindow, kKeyV, kCtrl);
                }
                break;
            }
            case 1:
                log("download progress");
                p_->surface.download_progress(asked - 1, static_cast<uint64_t>(between(0, 5000)), 5000);
                break;
            case 2: {
                const std::string& file = folder_.all[static_cast<size_t>(between(0, folder_.all.size() - 1))];
                log("download ends with the bytes of " + file);
                p_->surface.end_download(asked - 1, {DownloadEnd::Done, 200, file_exists(file) ? read_file(file) : "", "http://h/a.jpg"});
                held_in_place_ = false;
                break;
            }
            default:
                log("download fails");
                p_->surface.end_download(asked - 1, {DownloadEnd::HttpError, 404, {}, {}});
                break;
        }
    }

    // The window's bounds while it is open and locked.
    std::optional<Bounds> locked_bounds() {
        if (!p_->picture_open() || !window_locked(p_->s)) return std::nullopt;
        return Bounds{p_->window().left(), p_->window().top(), p_->window().width(), p_->window().height()};
    }
    // What shows another picture, or the same one turned, gives the window that picture's shape,
    // locked or not; an effect keeps the window 10 pixels from the screen's left and top edges;
    // what closes the window or ends click-through makes it anew. Everything else on the picture
    // leaves a locked window where and as it is.
    static bool shows_another_shape(int key, int mods) {
        return key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown ||
               key == kKeyBracketLeft || key == kKeyBracketRight || key == kKeyHome || key == kKeyEnd ||
               key == kKeyDelete || key == kKeyInsert || (key == kKeyR && mods == kCtrl) ||
               (key == kKeyV && mods == kCtrl) || key == kKeyC || key == 27 || (key == kKeyT && mods == 0);
    }
    static bool shows_another_shape(const std::string& item) {
        return item == "打开图片" || item == "向左旋转" || item == "向右旋转" || item == "水平" ||
               item == "垂直" || item == "对角" || item == "去色灰度" || item == "鼠标穿透" || item == "30 秒" ||
               item == "课堂";
    }
    static std::string describe(const Bounds& b) {
        return xy(b.left, b.top) + " " + std::to_string(b.width) + "x" + std::to_string(b.height);
    }
    // A menu that does not pop up (its window hidden, closed or letting clicks through) must not
    // leave its answer to the next one that does.
    void choose_in_menu(WindowId window, std::string_view control, const char* item) {
        const size_t shown = p_->surface.menus().size();
        p_->surface.answer_menu(std::string(item));
        p_->surface.right_down(window, control, 5, 5);
        if (p_->surface.menus().size() == shown) p_->surface.forget_menu_answers();
    }
    WindowId pick_window() { return between(0, 1) == 0 ? PictureWindow : MarkerWindow; }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    int between(int low, size_t high) { return between(low, static_cast<int>(high)); }
    int pick(std::initializer_list<int> values) {
        return *(values.begin() + between(0, static_cast<int>(values.size()) - 1));
    }
    static std::string xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void log(std::string line) {
        log_.push_back(std::move(line));
        if (log_.size() > 40) log_.erase(log_.begin());  // the events that led up to a failure
    }
    // The dialog this event opens is answered at random: a file of the folder, or cancelled.
    void queue_dialog_answer() {
        if (between(0, 4) == 0) {
            p_->surface.answer_dialog(std::nullopt);
        } else {
            p_->surface.answer_dialog(folder_.all[static_cast<size_t>(between(0, folder_.all.size() - 1))]);
        }
    }

    const Folder& folder_;
    std::mt19937 random_;
    std::unique_ptr<Program> p_;
    std::vector<std::string> log_;
    bool held_in_place_ = true;       // the event is one a lock holds the window against
    bool moved_while_locked_ = false;
    std::string locked_change_;
};

TEST(RandomUse, EverythingThatMustHoldHoldsAfterEveryEvent) {
    Folder folder;
    const int events = events_per_seed();
    for (uint32_t seed : {1u, 2u, 3u}) {
        RandomRun run(folder, seed);
        for (int i = 0; i < events; ++i) {
            run.ensure_running();
            std::optional<int> code = exit_code_of([&] { run.step(); });
            if (code) {
                ASSERT_EQ(*code, 0) << "seed " << seed << ", event " << i << "\n" << run.history();
                run.ended();
                continue;
            }
            const std::string broken = run.broken();
            ASSERT_EQ(broken, "") << "seed " << seed << ", event " << i << "\n" << run.history();
        }
    }
}

}  // namespace
}  // namespace vellora::testing
