// The program's own files (settings, the last-file file, the practice history, the paste cache)
// as a hostile desktop leaves them: links to private files, files made read-only, pipes in their
// place, a history whose last line has no end, a history far larger than a week of it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "input/key_codes.h"
#include "platform/files.h"
#include "practice/schedule.h"
#include "practice/session.h"
#include "support.h"
#include "ui/language.h"
#include "ui/texts.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::vector<std::string> lines_backwards(const std::string& path, size_t longest, size_t most = SIZE_MAX) {
    std::vector<std::string> lines;
    read_lines_backwards(path, [&](std::string_view line) {
        lines.emplace_back(line);
        return lines.size() < most;
    }, longest);
    return lines;
}

// Lines across the reader's blocks, one longer than any it keeps, no end after the last.
TEST(OwnFiles, LinesReadBackwardsAreTheFilesLinesNewestFirst) {
    TempDir d;
    const std::string path = d.file("history.txt");
    std::vector<std::string> written;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        written.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x') + "\t" + std::to_string(i));
        if (i == 1500) written.back() = std::string(100'000, 'y');  // across two blocks, and too long
        text += written.back() + (i + 1 < 3000 ? "\n" : "");
    }
    write_file(path, text);
    std::vector<std::string> expected;
    for (auto it = written.rbegin(); it != written.rend(); ++it)
        if (it->size() <= 4096) expected.push_back(*it);
    EXPECT_EQ(lines_backwards(path, 4096), expected);
    EXPECT_EQ(lines_backwards(path, 4096, 3), (std::vector<std::string>{written[2999], written[2998], written[2997]}))
        << "it stops when told";
    write_file(path, "one\ntwo\n");
    EXPECT_EQ(lines_backwards(path, 4096), (std::vector<std::string>{"", "two", "one"}));
    EXPECT_FALSE(read_lines_backwards(d.file("missing.txt"), [](std::string_view) { return true; }));
}

// The history's lines are appended in time: the totals come from its end back to the first line
// before the week began, and a line before that one is not read.
TEST(OwnFiles, PracticeTotalsReadTheHistoryBackToTheWeeksStart) {
    TempDir d;
    const std::string path = d.file("练习记录.txt");
    const std::tm wednesday = [] {
        std::tm t{};
        t.tm_year = 2027 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 6;
        t.tm_hour = 12;
        return t;
    }();
    const auto on = [](int mday) {
        std::tm t{};
        t.tm_year = 2027 - 1900;
        t.tm_mon = 0;
        t.tm_mday = mday;
        t.tm_hour = 9;
        return t;
    };
    write_file(path, history_line(on(5), "1 分钟", 5, milliseconds(300'000)) + "\n" +  // before the line of last week
                         history_line(on(3), "1 分钟", 7, milliseconds(420'000)) + "\n" +  // Sunday: last week
                         history_line(on(4), "课堂", 18, milliseconds(1'800'000)) + "\n" +
                         "not a line of the history\n" + history_line(on(6), "30 秒", 4, milliseconds(120'000)) + "\n");
    const PracticeTotals totals = practice_totals_of_file(path, wednesday);
    EXPECT_DOUBLE_EQ(totals.today_minutes, 2.0);
    EXPECT_DOUBLE_EQ(totals.week_minutes, 32.0);
    const PracticeTotals none = practice_totals_of_file(d.file("none.txt"), wednesday);
    EXPECT_EQ(none.week_minutes, 0.0);
}

// The program started on a.jpg in a folder of two pictures, with a 30-second practice ready.
struct Practising {
    TempDir pictures;
    Program p;
    Practising() {
        make_jpeg(pictures.file("a.jpg"), 300, 200);
        make_jpeg(pictures.file("b.jpg"), 200, 300);
        p.start_with(pictures.file("a.jpg"));
        p.surface.paint();
    }
    std::string history_path() const { return p.config_dir.file("练习记录.txt"); }
    // Two pictures drawn, then T: the session ends into the history and its review.
    void practise() {
        choose_in_picture_menu(p, "30 秒");
        p.surface.run_timers(seconds(35));
        p.surface.press_key(PictureWindow, kKeyT);
        p.surface.run_timers(milliseconds(0));
    }
};

// A history whose last line has no end keeps that line whole: the new one goes on a line of its own.
TEST(OwnFiles, TheHistoryGetsALineEndBeforeTheNewLineWhereItHasNone) {
    Practising t;
    const std::string older = "2027-01-04 00:00\t1 分钟\t2\t2.0";
    write_file(t.history_path(), older);
    t.practise();
    const std::string history = read_file(t.history_path());
    ASSERT_EQ(std::count(history.begin(), history.end(), '\n'), 2) << history;
    EXPECT_EQ(history.substr(0, older.size() + 1), older + "\n");
    EXPECT_NE(history.find("\t30 秒\t2\t"), std::string::npos) << history;
    EXPECT_TRUE(history.ends_with("\n"));
}

#ifndef _WIN32
// A pipe in the place of a file opens for reading without waiting for a writer: where the old
// reading waited, the pipe gets a writer after the deadline, so the test fails rather than hangs.
class UnblockedAfter {
public:
    UnblockedAfter(std::string fifo, seconds deadline) : fifo_(std::move(fifo)) {
        watch_ = std::thread([this, deadline] {
            const auto until = std::chrono::steady_clock::now() + deadline;
            while (!done_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
            while (!done_) {
                waited_ = true;
                const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                std::this_thread::sleep_for(milliseconds(20));
            }
        });
    }
    ~UnblockedAfter() {
        done_ = true;
        watch_.join();
    }
    // Whether the deadline passed with the reader still waiting.
    bool waited() {
        done_ = true;
        watch_.join();
        watch_ = std::thread([] {});
        return waited_;
    }

private:
    std::string fifo_;
    std::atomic<bool> done_{false}, waited_{false};
    std::thread watch_;
};

mode_t mode_of(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// A write replaces a file with the same mode, however private: never wider, never the umask's.
TEST(OwnFiles, AWriteKeepsTheFilesMode) {
    TempDir d;
    for (const mode_t mode : {0600, 0640, 0604, 0660}) {
        const std::string path = d.file("settings-" + std::to_string(mode) + ".ini");
        write_file(path, "language = zh\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(write_file_text(path, "language = en\n"));
        EXPECT_EQ(read_file(path), "language = en\n");
        EXPECT_EQ(mode_of(path) & 07777, mode) << std::oct << mode;
        ASSERT_TRUE(append_line(path, "# kept"));
        EXPECT_EQ(mode_of(path) & 07777, mode) << std::oct << mode;
    }
}

// What stands where the program writes, other than a regular file it may write, is left as it
// is, by a whole write and by an append alike, with the reason; nothing else's content is copied
// anywhere.
TEST(OwnFiles, LinksReadOnlyFilesPipesAndFoldersAreLeftAsTheyAre) {
    struct Case {
        const char* what;
        std::function<void(const std::string& at, const std::string& secret)> make;
        const char* why;
    };
    const Case cases[] = {
        {"a link to a private file", [](const std::string& at, const std::string& secret) { fs::create_symlink(secret, at); },
         "link"},
        {"a link to nothing", [](const std::string& at, const std::string& secret) { fs::create_symlink(secret + ".none", at); },
         "link"},
        {"a file made read-only",
         [](const std::string& at, const std::string&) {
             write_file(at, "read-only\n");
             ::chmod(at.c_str(), 0444);
         },
         "read-only"},
        {"a pipe", [](const std::string& at, const std::string&) { ::mkfifo(at.c_str(), 0600); }, "regular"},
        {"a folder", [](const std::string& at, const std::string&) { fs::create_directory(at); }, "regular"},
    };
    for (const Case& c : cases) {
        for (const bool appending : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (appending ? ", appended to" : ", written"));
            TempDir d;
            const std::string secret = d.file("shadow");
            write_file(secret, "root:$6$private:19000::::::\n");
            ::chmod(secret.c_str(), 0600);
            const std::string at = d.file("settings.ini");
            c.make(at, secret);
            const mode_t before = mode_of(at);
            const WriteOutcome outcome = appending ? append_line(at, "language = en") : write_file_text(at, "language = en\n");
            EXPECT_FALSE(outcome);
            EXPECT_NE(outcome.why.find(c.why), std::string::npos) << outcome.why;
            EXPECT_EQ(mode_of(at), before) << "still what it was";
            EXPECT_EQ(read_file(secret), "root:$6$private:19000::::::\n");
            EXPECT_EQ(mode_of(secret) & 07777, 0600u);
            for (const auto& entry : fs::directory_iterator(d.path())) {
                if (entry.path().filename() != "shadow" && entry.is_regular_file() && !entry.is_symlink()) {
                    EXPECT_EQ(read_file(entry.path().string()).find("private"), std::string::npos) << entry.path();
                }
            }
        }
    }
}

// A new file of the paste cache is made where nothing stands: a link planted under its name is
// not written through.
TEST(OwnFiles, ANewFileIsNeverWrittenThroughALink) {
    TempDir d;
    const std::string secret = d.file("secret");
    write_file(secret, "private");
    const std::string planted = d.file("pasted-20270104-000000-000-clipboard.png");
    fs::create_symlink(secret, planted);
    EXPECT_FALSE(write_new_file(planted, "picture bytes"));
    EXPECT_EQ(read_file(secret), "private");
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_TRUE(write_new_file(d.file("new.png"), "picture bytes"));
    EXPECT_EQ(read_file(d.file("new.png")), "picture bytes");
}

// Reading a pipe named as one of the program's files takes no time and gives nothing.
TEST(OwnFiles, APipeReadsAsNoFileAtOnce) {
    TempDir d;
    const std::string fifo = d.file("上次文件.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    UnblockedAfter watchdog(fifo, seconds(20));
    EXPECT_EQ(read_file_text(fifo), "");
    EXPECT_FALSE(read_lines_backwards(fifo, [](std::string_view) { return true; }));
    EXPECT_EQ(OpenFile::open(fifo), nullptr);
    EXPECT_FALSE(watchdog.waited()) << "a read waited for a writer";
}

// The settings file a link to a private file, or made read-only: the language chosen holds for
// the run, the file stays as it is, and standard error says so once.
TEST(OwnFiles, SettingsThatCannotBeWrittenAreToldOnceAndLeftAlone) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "read-only");
        TempDir elsewhere;
        const std::string secret = elsewhere.file("shadow");
        write_file(secret, "root:$6$private:19000::::::\n");
        ::chmod(secret.c_str(), 0600);
        Program p;
        const std::string settings = p.config_dir.file("settings.ini");
        if (link) {
            fs::remove(settings);
            fs::create_symlink(secret, settings);
        } else {
            ::chmod(settings.c_str(), 0444);
        }
        const std::string before = read_file(settings);
        ::testing::internal::CaptureStderr();
        switch_language(p.s, "en");
        switch_language(p.s, "zh");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::is_symlink(settings), link);
        EXPECT_EQ(read_file(settings), before);
        EXPECT_EQ(read_file(secret), "root:$6$private:19000::::::\n");
        EXPECT_EQ(mode_of(secret) & 07777, 0600u);
        if (!link) {
            EXPECT_EQ(mode_of(settings) & 07777, 0444u);
        }
        const size_t told = said.find(settings);
        EXPECT_NE(told, std::string::npos) << said;
        EXPECT_EQ(said.find(settings, told + 1), std::string::npos) << "once: " << said;
    }
}

// A settings file kept elsewhere and linked in (with the user's other dotfiles) is read through
// its link: only writing leaves it alone.
TEST(OwnFiles, SettingsLinkedInAreReadThroughTheLink) {
    TempDir dotfiles;
    const std::string kept = dotfiles.file("vellora.ini");
    write_file(kept, "language = en\n");
    Program p;
    const std::string settings = p.config_dir.file("settings.ini");
    fs::remove(settings);
    fs::create_symlink(kept, settings);
    start_language(p.s);
    EXPECT_EQ(current_language().code, "en");
    choose_language("zh");
    EXPECT_TRUE(fs::is_symlink(settings));
}

// A pipe where the history is: the session ends at once with its review, the pipe stays, and
// standard error says once that the history cannot be kept.
TEST(OwnFiles, AHistoryThatIsAPipeNeitherBlocksNorIsReplaced) {
    Practising t;
    ASSERT_EQ(::mkfifo(t.history_path().c_str(), 0600), 0);
    UnblockedAfter watchdog(t.history_path(), seconds(20));
    ::testing::internal::CaptureStderr();
    t.practise();
    t.practise();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(watchdog.waited()) << "the history was read or written waiting for the pipe";
    EXPECT_TRUE(t.p.rt.exists(ReviewWindow));
    EXPECT_TRUE(S_ISFIFO(mode_of(t.history_path())));
    const size_t told = said.find("练习记录.txt");
    EXPECT_NE(told, std::string::npos) << said;
    EXPECT_EQ(said.find("练习记录.txt", told + 1), std::string::npos) << "once: " << said;
}
#endif

}  // namespace
}  // namespace vellora::testing
