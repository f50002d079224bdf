// Pictures straight from a web page: an address dropped or pasted is fetched, kept in the paste
// cache and shown; what does not come changes nothing but a line that says why.
#include <cstdlib>
#include <functional>
#include <filesystem>

#include "input/key_codes.h"
#include "platform/files.h"
#include "support.h"
#include "ui/art.h"
#include "ui/texts.h"
#include "web/from_browser.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Three bytes at a time go into one 24-bit chunk, which is read back as four 6-bit places in the
// table. Bytes missing at the end stay zero and their places become '='. The single byte 0x4D
// makes the chunk 0x4D0000, whose first two places are 19 and 16, so it comes out as "TQ==".
std::string base64_of(std::string_view bytes) {
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char matters for picture data: where char is signed, a byte from
        // 0x80 up would widen to a negative number, and its sign bits would spoil the other bytes
        // of the chunk.
        uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
        encoded += kBase64[(chunk >> 18) & 63];
        encoded += kBase64[(chunk >> 12) & 63];
        // A last group of two bytes ends in one '=' and a last group of one byte in two, so the
        // length is a multiple of four.
        encoded += i + 1 < bytes.size() ? kBase64[(chunk >> 6) & 63] : '=';
        encoded += i + 2 < bytes.size() ? kBase64[chunk & 63] : '=';
    }
    return encoded;
}

// The program on a.jpg (300 × 200), with a cache folder, and a JPEG as a server would send it.
struct Browsing {
    // Members are built in the order they are declared, so both folders have to stand above the
    // pictures written into them.
    TempDir pictures;
    TempDir served;
    std::string a = make_jpeg(pictures.file("a.jpg"), 300, 200);
    // These are the file's bytes, not its path. Its 120 × 90 differs from the 300 × 200 of a.jpg,
    // so the size of the box alone tells which of the two is shown.
    std::string jpeg = read_file(make_jpeg(served.file("cat.jpg"), 120, 90));
    Program p;
    std::string cache;
    Browsing() {
        cache = p.config_dir.file("cache");
        p.rt.set_cache_dir(cache);
        p.start_with(a);
        p.surface.paint();
    }
    std::string pasted_folder() const { return cache + kPathSeparator + "pasted"; }
    // Gives bare file names in whatever order the folder lists them, so a test reads kept()[0]
    // only after asserting that there is exactly one.
    std::vector<std::string> kept() const {
        std::vector<std::string> names;
        // A folder not made yet counts as empty; directory_iterator would throw on it.
        if (!fs::exists(pasted_folder())) return names;
        for (const auto& entry : fs::directory_iterator(pasted_folder())) names.push_back(entry.path().filename().string());
        return names;
    }
    // Goes the way a user does, clipboard first and then Ctrl+V in the picture window. It offers
    // text alone, so tests that paste picture data set the clipboard themselves.
    void paste(OfferedText text) {
        p.surface.set_clipboard({.text = std::move(text)});
        p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    }
    // Counts every request made so far, ended ones included. A request therefore keeps its index,
    // and later ones in the same test are 1, 2 and so on.
    size_t asked() const { return p.surface.downloads_asked().size(); }
    // Ends a request as a success with status 200. The url is the address the answer finally came
    // from; a call that names none gets the address asked for, as if there had been no redirect.
    void serve(size_t index, std::string body, std::string url = "") {
        // at() throws if there was no such request, where [] would read past the end.
        if (url.empty()) url = p.surface.downloads_asked().at(index).url;
        p.surface.end_download(index, {DownloadEnd::Done, 200, std::move(body), std::move(url)});
    }
    // The countdown in these aids is counted in thousandths, so 500 is half the bar, and it is -1
    // when there is nothing to show.
    PictureAids aids() { return p.box().aids(); }
    bool line_shows() { return p.rt.control(PictureWindow, 取色提示).visible() != 0; }
    std::string line() { return p.rt.control(PictureWindow, 取色提示).title(); }
    // Decodes the picture the red dot wears now, so that its pixels can be compared with a freshly
    // drawn one. The marker window has to exist, as its state is used unchecked.
    Image marker() { return *p.rt.decode(p.rt.state(MarkerWindow)->background_picture); }
};

TEST(FromBrowser, APastedAddressIsFetchedKeptByteForByteAndShownAtItsOwnSize) {
    Browsing t;
    // The list has a comment line and CRLF line ends; the address asked for below has neither, but
    // keeps its query.
    t.paste({.uri_list = "# from a page\r\nhttps://pictures.example/a/cat.jpg?w=120\r\n"});
    ASSERT_EQ(t.asked(), 1u);
    const MemorySurface::DownloadAsked& asked = t.p.surface.downloads_asked()[0];
    EXPECT_EQ(asked.url, "https://pictures.example/a/cat.jpg?w=120");
    EXPECT_EQ(asked.limits.redirects, 5);
    EXPECT_EQ(asked.limits.connect, milliseconds(10'000));
    EXPECT_EQ(asked.limits.whole, milliseconds(60'000));
    // 256 << 20 is 268,435,456 bytes, the 256 MB that the message for too large a file names; the
    // headers have their own bound of 65,536 bytes.
    EXPECT_EQ(asked.limits.bytes, uint64_t{256} << 20);
    EXPECT_EQ(asked.limits.header_bytes, uint64_t{64} << 10);
    EXPECT_EQ(t.p.s.current_path, t.a) << "nothing changes before it has come";

    t.serve(0, t.jpeg, "https://cdn.example/x/cat.jpg");  // where the redirects led
    ASSERT_EQ(t.kept().size(), 1u);
    const std::string name = t.kept()[0];
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(name.rfind("pasted-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 8), "-cat.jpg") << name;
    EXPECT_EQ(t.p.s.current_path, t.pasted_folder() + kPathSeparator + name);
    // Equal bytes show that the cache holds what the server sent, not a picture encoded anew.
    EXPECT_EQ(read_file(t.p.s.current_path), t.jpeg);
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 120, 90}));
    EXPECT_FALSE(t.line_shows());
    // What is remembered as the last file is the kept copy's path, not the web address.
    write_last_file(t.p.s);
    EXPECT_EQ(read_file(t.p.last_file()), t.p.s.current_path);
}

TEST(FromBrowser, ProgressShowsAsTheBarOnThePictureOrThePieOnTheRedDot) {
    Browsing t;
    t.paste({.plain = "http://h/cat.jpg"});
    // No byte has come yet, but the bar already stands above 0, and below 100 thousandths.
    EXPECT_GT(t.aids().countdown, 0) << "the bar shows while the server is asked";
    EXPECT_LT(t.aids().countdown, 100);
    t.p.surface.download_progress(0, 500, 1000);
    // 500 of 1000 bytes is 500 thousandths. The numbers run up as bytes come, unlike a time that
    // runs out.
    EXPECT_EQ(t.aids().countdown, 500);
    EXPECT_FALSE(t.aids().countdown_ends);
    // No size told: the bar still moves on as bytes come, never to its end.
    t.p.surface.download_progress(0, 1 << 20, std::nullopt);
    const int told_none = t.aids().countdown;
    t.p.surface.download_progress(0, 8 << 20, std::nullopt);
    EXPECT_GT(t.aids().countdown, told_none);
    EXPECT_LT(t.aids().countdown, 1000);

    // Hidden: the red dot darkens clockwise as the picture comes.
    t.p.surface.press_key(PictureWindow, kKeyH, kCtrl);
    ASSERT_TRUE(t.p.marker().visible());
    t.p.surface.download_progress(0, 250, 1000);
    // The pie is drawn by what is still to come: with 250 of 1000 bytes here, 750 thousandths are
    // left.
    EXPECT_EQ(t.marker().pixels, marker_time_left(750).pixels);
    t.serve(0, t.jpeg);
    // Once the fetch is over the dot is the plain one again, with no slice left on it.
    EXPECT_EQ(t.marker().pixels, marker_background().pixels);
    EXPECT_TRUE(t.p.window().visible()) << "the picture fetched is shown, as one dropped on the red dot";
    EXPECT_EQ(t.aids().countdown, -1);
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 120, 90}));
}

TEST(FromBrowser, WhatDoesNotComeChangesNothingButABriefLineThatSaysWhy) {
    struct Case {
        DownloadResult result;
        std::string line;
    };
    // The Done cases carry status 200, so they fail by their bytes alone. Binary headers are given
    // with a length, since they hold zero bytes that would end a plain C string, and their
    // literals are split before "ftyp" because the hex escape would otherwise take in the f as
    // another digit.
    const Case cases[] = {
        {{DownloadEnd::NoConnection, 0, {}, {}}, "下载失败：连不上服务器"},
        {{DownloadEnd::Insecure, 0, {}, {}}, "下载失败：服务器证书不可信"},
        {{DownloadEnd::HttpError, 404, {}, {}}, "下载失败：服务器返回 404"},
        {{DownloadEnd::TooLarge, 200, {}, {}}, "下载失败：文件超过 256 MB"},
        {{DownloadEnd::TimedOut, 0, {}, {}}, "下载失败：超时"},
        {{DownloadEnd::TooManyRedirects, 302, {}, {}}, "下载失败：重定向次数过多"},
        {{DownloadEnd::BadHeaders, 200, {}, {}}, "下载失败：服务器响应头有误"},
        {{DownloadEnd::Encoded, 200, {}, {}}, "下载失败：服务器发来的是压缩数据"},
        {{DownloadEnd::Done, 200, "<html><body>not found</body></html>", "http://h/cat.jpg"}, "下载失败：不是图片"},
        // A header that measures, over bytes that do not decode.
        {{DownloadEnd::Done, 200, std::string("\xFF\xD8\xFF\xE0", 4) + std::string(600, '\x11'), "http://h/cat.jpg"},
         "下载失败：不是图片"},
        // Kinds that are pictures but not decoded here are named.
        {{DownloadEnd::Done, 200, std::string("\0\0\0\x1C" "ftypavif\0\0\0\0", 16) + std::string(600, '\x11'),
          "http://h/cat.avif"},
         "下载失败：AVIF 图片无法显示"},
        {{DownloadEnd::Done, 200, std::string("\0\0\0\x18" "ftypheic\0\0\0\0", 16) + std::string(600, '\x11'),
          "http://h/cat.heic"},
         "下载失败：HEIC 图片无法显示"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts a program of its own, so its request is number 0 and no line or timer
        // is left from the case before.
        Browsing t;
        const Box before = window_of(t.p);
        t.paste({.plain = "http://h/cat.jpg"});
        t.p.surface.end_download(0, c.result);
        EXPECT_TRUE(t.line_shows());
        EXPECT_EQ(t.line(), c.line);
        EXPECT_EQ(t.p.s.current_path, t.a);
        EXPECT_EQ(window_of(t.p), before);
        EXPECT_EQ(box_of(t.p), (Box{0, 0, 300, 200}));
        EXPECT_EQ(t.aids().countdown, -1);
        EXPECT_TRUE(t.kept().empty());
        // The two runs add up, 1900 and then 2100 ms, so the line has to go somewhere between
        // those two times.
        t.p.surface.run_timers(milliseconds(1900));
        EXPECT_TRUE(t.line_shows()) << "for about two seconds";
        t.p.surface.run_timers(milliseconds(200));
        EXPECT_FALSE(t.line_shows());
    }
}

TEST(FromBrowser, WithThePictureHiddenOrClosedTheLineShowsBesideTheRedDot) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "hidden");
        Browsing t;
        if (closed)
            t.p.surface.press_key(PictureWindow, kKeyEscape);
        else
            t.p.surface.press_key(PictureWindow, kKeyH, kCtrl);
        // The drop goes to the red dot because there is no picture window in view to take it, and
        // the line has to show in a window of its own for the same reason.
        t.p.rt.user_drop(MarkerWindow, {.text = {.plain = "http://h/cat.jpg"}});
        t.p.surface.end_download(0, {DownloadEnd::HttpError, 404, {}, {}});
        ASSERT_TRUE(t.p.rt.exists(NoteWindow));
        EXPECT_TRUE(t.p.rt.window(NoteWindow).visible());
        EXPECT_EQ(t.p.rt.control(NoteWindow, 提示文字).title(), "下载失败：服务器返回 404");
        const WindowProps note = t.p.rt.window(NoteWindow), marker = t.p.marker();
        // The note starts 4 pixels right of the dot, with their tops level.
        EXPECT_EQ(note.left(), marker.left() + marker.width() + 4);
        EXPECT_EQ(note.top(), marker.top());
        EXPECT_EQ(t.p.picture_open(), !closed) << "nothing else changes";
        EXPECT_TRUE(t.p.marker().visible());
        t.p.surface.run_timers(milliseconds(2100));
        // The note's window is gone altogether, not just hidden, unlike the line on the picture,
        // which stays as a control that no longer shows.
        EXPECT_FALSE(t.p.rt.exists(NoteWindow));
    }
    // At the monitor's right edge it shows left of the red dot.
    Browsing t;
    t.p.surface.press_key(PictureWindow, kKeyH, kCtrl);
    // With the dot's left edge at 1905, a note on its right would start past 1909 and run off a
    // screen 1920 wide. It moves to the other side with the same gap of 4, so its right edge lies
    // at 1901.
    t.p.marker().set_left(1920 - 15);
    t.p.rt.user_drop(MarkerWindow, {.text = {.plain = "http://h/cat.jpg"}});
    t.p.surface.end_download(0, {DownloadEnd::TimedOut, 0, {}, {}});
    EXPECT_EQ(t.p.rt.window(NoteWindow).left() + t.p.rt.window(NoteWindow).width() + 4, 1920 - 15);
}

TEST(FromBrowser, EscCancelsTheFetchAndLeavesThePictureAsItWas) {
    Browsing t;
    t.paste({.plain = "http://h/cat.jpg"});
    t.p.surface.download_progress(0, 300, 1000);
    // Esc means two things here, and the order counts: a running fetch takes the first press, and
    // only the next one reaches the picture.
    t.p.surface.press_key(PictureWindow, kKeyEscape);
    EXPECT_FALSE(t.p.surface.download_running(0));
    EXPECT_TRUE(t.p.picture_open()) << "Esc took the fetch, not the window";
    EXPECT_EQ(t.aids().countdown, -1);
    EXPECT_EQ(t.p.s.current_path, t.a);
    EXPECT_FALSE(t.line_shows());
    t.p.surface.press_key(PictureWindow, kKeyEscape);
    EXPECT_FALSE(t.p.picture_open()) << "with no fetch running, Esc closes the picture as ever";
    // Another window closes on Esc while a fetch runs, which goes on.
    t.p.rt.user_drop(MarkerWindow, {.text = {.plain = "http://h/dog.jpg"}});
    t.p.rt.load_window(HelpWindow, false);
    // Help has its own use for Esc, so the press must not also reach request 1, which runs for the
    // red dot.
    t.p.surface.press_key(HelpWindow, kKeyEscape);
    EXPECT_FALSE(t.p.rt.exists(HelpWindow));
    EXPECT_TRUE(t.p.surface.download_running(1));
    t.p.surface.press_key(MarkerWindow, kKeyEscape);
    EXPECT_FALSE(t.p.surface.download_running(1)) << "on the red dot, Esc ends it";
}

TEST(FromBrowser, TheLaterOfTwoDropsWinsAndAnyPictureShownEndsAFetch) {
    Browsing t;
    // This form has the address on its first line and the page's title on the second; only the
    // first may be asked for.
    t.p.rt.user_drop(PictureWindow, {.text = {.moz_url = "http://h/first.jpg\nFirst"}});
    t.p.rt.user_drop(MarkerWindow, {.text = {.html = "<img src=\"http://h/second.jpg\">"}});
    ASSERT_EQ(t.asked(), 2u);
    EXPECT_EQ(t.p.surface.downloads_asked()[1].url, "http://h/second.jpg");
    // The second request has already stopped the first, before any byte of either has come, so an
    // early answer cannot replace the later choice.
    EXPECT_FALSE(t.p.surface.download_running(0));
    t.serve(1, t.jpeg);
    EXPECT_EQ(t.kept().size(), 1u);
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 120, 90}));

    // A picture file dropped, or picture data pasted, while a fetch runs: the fetch ends.
    const std::string b = make_jpeg(t.pictures.file("b.jpg"), 200, 300);
    t.paste({.plain = "http://h/third.jpg"});
    // The file is shown at once, so request 2 has to end: left running, it would later replace the
    // picture just chosen.
    t.p.rt.user_drop(PictureWindow, {.files = {b}});
    EXPECT_FALSE(t.p.surface.download_running(2));
    EXPECT_EQ(t.p.s.current_path, b);
    EXPECT_EQ(t.aids().countdown, -1);
    t.paste({.plain = "http://h/fourth.jpg"});
    t.p.surface.set_clipboard({.picture = read_file(make_png(t.served.file("copied.png"), 30, 20))});
    t.p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    EXPECT_FALSE(t.p.surface.download_running(3));
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 30, 20}));
    // So does a picture chosen in the open dialog.
    t.paste({.plain = "http://h/fifth.jpg"});
    // The answer is put in place before Ctrl+R, since the dialog takes it while the key press is
    // being handled.
    t.p.surface.answer_dialog(t.a);
    t.p.surface.press_key(PictureWindow, kKeyR, kCtrl);
    EXPECT_FALSE(t.p.surface.download_running(4));
    EXPECT_EQ(t.p.s.current_path, t.a);
    // A file that is no picture changes nothing, the fetch included.
    t.paste({.plain = "http://h/sixth.jpg"});
    // The name says JPEG but the content does not. The fetch is given up only for a picture that
    // can be shown, not for the drop as such.
    t.p.rt.user_drop(PictureWindow, {.files = {make_junk(t.pictures.file("notes.jpg"), 300)}});
    EXPECT_TRUE(t.p.surface.download_running(5));
}

TEST(FromBrowser, FilesAndPictureDataWinOverAnAddress) {
    Browsing t;
    const std::string b = make_jpeg(t.pictures.file("b.jpg"), 200, 300);
    const OfferedText offered{.uri_list = "http://h/cat.jpg"};
    // The same address goes along with all three offers in this test, so the count of requests at
    // the end covers each of them.
    t.p.rt.user_drop(PictureWindow, {.files = {b}, .text = offered});
    EXPECT_EQ(t.p.s.current_path, b);
    t.p.surface.set_clipboard({.picture = read_file(make_png(t.served.file("copied.png"), 30, 20)), .text = offered});
    t.p.surface.press_key(PictureWindow, kKeyV, kCtrl);
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 30, 20}));
    // Picture data dropped, on the red dot of a hidden picture too, is kept and shown as a paste is.
    t.p.surface.press_key(PictureWindow, kKeyH, kCtrl);
    t.p.rt.user_drop(MarkerWindow, {.picture = read_file(make_png(t.served.file("dropped.png"), 50, 40)), .text = offered});
    EXPECT_TRUE(t.p.window().visible());
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 50, 40}));
    // The two are the picture data pasted and dropped. b.jpg came as a file of its own and is
    // shown from where it lies, without a copy.
    EXPECT_EQ(t.kept().size(), 2u);
    EXPECT_EQ(t.asked(), 0u);
}

TEST(FromBrowser, AnImageDataAddressIsShownWithoutTheNetwork) {
    Browsing t;
    const std::string png = read_file(make_png(t.served.file("dot.png"), 40, 30));
    // The picture travels inside the address itself, and the address inside an img tag, so both
    // layers have to be taken off to get the bytes back.
    t.p.rt.user_drop(PictureWindow, {.text = {.html = "<img src=\"data:image/png;base64," + base64_of(png) + "\">"}});
    EXPECT_EQ(t.asked(), 0u);
    ASSERT_EQ(t.kept().size(), 1u);
    EXPECT_EQ(t.kept()[0].substr(t.kept()[0].size() - 4), ".png");
    EXPECT_EQ(read_file(t.p.s.current_path), png);
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 40, 30}));
}

// The text offered, not what it decodes to, is weighed against the cap, before anything reads it.
TEST(FromBrowser, ATextOverTheCapIsRefusedByItsLengthAloneAndOneWithinItDecodes) {
    constexpr size_t kCap = size_t{256} << 20;
    // Pads start with 'A' so that the whole text, end included, has exactly the given size; size
    // must be at least the two together. Reserving first avoids moving hundreds of megabytes as
    // the text grows. 'A' is itself a base64 character, so the filling alone does not make a
    // payload invalid.
    const auto filled = [](std::string start, size_t size, std::string_view end) {
        start.reserve(size);
        start.resize(size - end.size(), 'A');
        return start.append(end);
    };
    struct Case {
        const char* what;
        std::function<OfferedText()> offered;  // made when its turn comes: one long text at a time
    };
    // The first two texts are one byte over the cap, the smallest excess there is. The third is
    // short but marked as too long, so the mark has to count without regard to the length.
    const Case cases[] = {
        // Its payload is no base64: decoded, it would fail without a word.
        {"a data: address a byte over the cap",
         [&] { return OfferedText{.uri_list = filled("data:image/png;base64,", kCap + 1, "*")}; }},
        {"an HTML fragment over the cap around an image's address",
         [&] { return OfferedText{.html = filled("<img src=\"http://h/cat.jpg\"><p>", kCap + 1, "</p>")}; }},
        {"a text the face left unread for its length",
         [] { return OfferedText{.uri_list = "http://h/cat.jpg", .too_long = true}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Browsing t;
        t.p.rt.user_drop(PictureWindow, {.text = c.offered()});
        EXPECT_TRUE(t.line_shows());
        EXPECT_EQ(t.line(), "下载失败：文件超过 256 MB");
        // Two of the texts hold an address that could be fetched, yet none is asked for.
        EXPECT_EQ(t.asked(), 0u);
        EXPECT_TRUE(t.kept().empty());
        EXPECT_EQ(t.p.s.current_path, t.a);
    }
    // Exactly as long as the cap: a picture of a few bytes, after a long parameter.
    Browsing t;
    const std::string png = read_file(make_png(t.served.file("dot.png"), 40, 30));
    const std::string payload = ";base64," + base64_of(png);
    // The text is 268,435,456 characters long, nearly all of it the name parameter, so this holds
    // the bound itself to be allowed and the long parameter to be skipped on the way to the
    // payload.
    t.p.rt.user_drop(PictureWindow, {.text = {.uri_list = filled("data:image/png;name=", kCap, payload)}});
    EXPECT_FALSE(t.line_shows());
    ASSERT_EQ(t.kept().size(), 1u);
    EXPECT_EQ(read_file(t.p.s.current_path), png);
    EXPECT_EQ(box_of(t.p), (Box{0, 0, 40, 30}));
}

TEST(FromBrowser, TheKeptNameTakesTheFormatItIs) {
    struct Case {
        std::string url;
        std::string ending;
    };
    const Case cases[] = {
        {"http://h/view?id=3", ".jpg"},             // no name of its own: the time alone
        {"http://h/shown.png", "-shown.png.jpg"},   // the bytes say JPEG
        {"http://h/a/..%2F..%2Fevil.jpg", "-_._evil.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Browsing t;
        t.paste({.plain = c.url});
        t.serve(0, t.jpeg);
        ASSERT_EQ(t.kept().size(), 1u);
        const std::string name = t.kept()[0];
        EXPECT_EQ(name.substr(name.size() - c.ending.size()), c.ending) << name;
        // The encoded slashes and dots in the last address must not lead out of the folder: the
        // file lies directly in it, whatever the address says.
        EXPECT_EQ(fs::path(t.p.s.current_path).parent_path(), fs::path(t.pasted_folder()));
    }
}

TEST(FromBrowser, WhatNamesNoPictureAddressIsRefusedWithNoChange) {
    // One program serves all five texts, each pasted and then dropped, since none of the ten tries
    // may leave a trace for the next.
    Browsing t;
    for (const OfferedText& offered : {OfferedText{.plain = "ftp://h/cat.jpg"}, OfferedText{.plain = "javascript:alert(1)"},
                                       OfferedText{.plain = "data:text/html,<b>x</b>"}, OfferedText{.plain = "just words"},
                                       OfferedText{.plain = "data:image/png;base64,***"}}) {
        SCOPED_TRACE(offered.plain);
        t.paste(offered);
        t.p.rt.user_drop(MarkerWindow, {.text = offered});
    }
    EXPECT_EQ(t.asked(), 0u);
    EXPECT_EQ(t.p.s.current_path, t.a);
    // No line either: text that gives no picture address is passed over silently, unlike a fetch
    // that was started and failed.
    EXPECT_FALSE(t.line_shows());
    EXPECT_TRUE(t.kept().empty());
}

TEST(FromBrowser, APracticeCountdownComesBackAfterAFetch) {
    Browsing t;
    make_jpeg(t.pictures.file("b.jpg"), 200, 300);
    choose_in_picture_menu(t.p, "1 分钟");
    t.p.surface.run_timers(milliseconds(30'000));
    // 30 of the 60 seconds are gone, so about 500 thousandths are left; the 5 to either side allow
    // for the timer's steps.
    EXPECT_NEAR(t.aids().countdown, 500, 5);
    t.paste({.plain = "http://h/cat.jpg"});
    t.p.surface.download_progress(0, 100, 1000);
    EXPECT_EQ(t.aids().countdown, 100) << "the bar shows the fetch while it runs";
    t.p.surface.end_download(0, {DownloadEnd::HttpError, 500, {}, {}});
    // No timer runs between the two readings, so the practice time has to come back where it
    // stood, not start again or stay at the fetch's 100.
    EXPECT_NEAR(t.aids().countdown, 500, 5);
}

TEST(FromBrowser, TheTestsAloneShortenTheTimeouts) {
    struct Case {
        const char* set;
        milliseconds connect, whole;
    };
    // The value is a pair, connect then whole, in milliseconds. It counts only as a pair: in
    // "0,4000" the 4000 would do by itself, but the 0 sends both back to the defaults.
    const Case cases[] = {
        {"1500,4000", milliseconds(1500), milliseconds(4000)},
        {"0,4000", milliseconds(10'000), milliseconds(60'000)},
        {"-5,-5", milliseconds(10'000), milliseconds(60'000)},
        {"soon", milliseconds(10'000), milliseconds(60'000)},
        {"", milliseconds(10'000), milliseconds(60'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
#ifdef _WIN32
        _putenv_s("VELLORA_TEST_DOWNLOAD_TIMEOUTS", c.set);
#else
        // The last argument allows overwriting; without it each case would keep the value set by
        // the first.
        setenv("VELLORA_TEST_DOWNLOAD_TIMEOUTS", c.set, 1);
#endif
        // The limits are asked for anew after each change, which works only as long as
        // fetch_limits reads the environment on each call and does not remember an earlier answer.
        const DownloadLimits limits = fetch_limits();
        EXPECT_EQ(limits.connect, c.connect);
        EXPECT_EQ(limits.whole, c.whole);
    }
#ifdef _WIN32
    _putenv_s("VELLORA_TEST_DOWNLOAD_TIMEOUTS", "");
#else
    // The environment belongs to the whole process, and another test here expects the limits of 10
    // and 60 seconds, so the variable must not outlive this one.
    unsetenv("VELLORA_TEST_DOWNLOAD_TIMEOUTS");
#endif
}

}  // namespace
}  // namespace vellora::testing
