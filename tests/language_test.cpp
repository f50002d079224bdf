// The interface's languages: a text for every key in each, English when the user chooses it on
// the command line or in the menu, and the choice kept in the settings file.
#include <algorithm>
#include <set>

#include "app/command_line.h"
#include "app/settings.h"
#include "input/key_codes.h"
#include "support.h"
#include "ui/texts.h"

namespace vellora::testing {
namespace {

// Counts without overlap, since each search resumes two bytes after the last hit: "{}{}" gives 2,
// "{{}}" gives 1, and an empty text gives 0.
size_t placeholders(std::string_view text) {
    size_t count = 0;
    for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++count;
    return count;
}

// Looks at every byte, not just at the start of each character. That is enough for valid UTF-8,
// because continuation bytes lie in 0x80 to 0xBF and can't be taken for one of the lead bytes
// tested. Signs such as × (C3 97) or … (E2 80 A6) don't count as Chinese.
bool has_chinese(std::string_view text) {
    // UTF-8 lead bytes of U+3000 to U+9FFF and of the full-width forms (U+FF00 on).
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0xE3 && byte <= 0xE9) return true;
        // The mask lets the second byte be BC, BD, BE or BF, which is U+FF00 to U+FFFF; a byte
        // order mark (EF BB BF) stays out. The length test comes first so that a text ending in
        // 0xEF isn't read past its end.
        if (byte == 0xEF && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xFC) == 0xBC) return true;
    }
    return false;
}

TEST(Languages, EveryKeyHasOneTextInEveryLanguageWithTheSamePlaceholders) {
    ASSERT_GE(languages().size(), 2u);
    EXPECT_EQ(languages().front().code, "zh") << "Chinese unless the user chooses another";
    std::set<std::string_view> codes, names;
    for (const Language& language : languages()) {
        SCOPED_TRACE(language.code);
        // insert reports false for a value already in the set, so a code or name used by two
        // languages fails here.
        EXPECT_TRUE(codes.insert(language.code).second);
        EXPECT_TRUE(names.insert(language.name).second);
        // One counter per key, indexed by the key's enum value; every key used in a table must
        // therefore lie below kTextCount.
        std::vector<int> given(kTextCount, 0);
        for (const TextEntry& entry : language.texts) {
            ++given[static_cast<size_t>(entry.key)];
            EXPECT_FALSE(entry.text.empty()) << static_cast<int>(entry.key);
        }
        for (size_t key = 0; key < kTextCount; ++key) {
            // A count of 0 is a key left untranslated, 2 or more a key entered twice; looking
            // texts up one by one would not show the second.
            EXPECT_EQ(given[key], 1) << "key " << key;
            // The first language is the reference for the placeholders, so when the loop is at
            // that language it is compared with itself.
            const auto chinese = std::find_if(languages().front().texts.begin(), languages().front().texts.end(),
                                              [&](const TextEntry& e) { return static_cast<size_t>(e.key) == key; });
            const auto own = std::find_if(language.texts.begin(), language.texts.end(),
                                          [&](const TextEntry& e) { return static_cast<size_t>(e.key) == key; });
            // A key missing on either side has no entry to dereference. It isn't lost by being
            // skipped: the count above fails for it in the language that lacks it.
            if (chinese != languages().front().texts.end() && own != language.texts.end()) {
                EXPECT_EQ(placeholders(own->text), placeholders(chinese->text)) << "key " << key;
            }
        }
    }
}

TEST(Languages, EnglishTextsAreEnglish) {
    // The language menu names itself in both; the thanks keep the names they thank.
    const std::set<Text> bilingual{Text::LanguageMenu, Text::Thanks, Text::PictureTitle};
    const Language& english = *std::find_if(languages().begin(), languages().end(),
                                            [](const Language& l) { return l.code == "en"; });
    for (const TextEntry& entry : english.texts) {
        // The full-width dash in the window title (EF BC 8D) counts as Chinese for has_chinese, so
        // the title needs its exemption although its words are English.
        if (bilingual.count(entry.key)) continue;
        EXPECT_FALSE(has_chinese(entry.text)) << entry.text;
    }
}

TEST(Languages, FilledTextsTakeTheirValuesInOrder) {
    ASSERT_TRUE(choose_language("en"));
    EXPECT_EQ(text_with(Text::ReviewTotals, {"3", "12.5"}), "\r\nMinutes today 3, this week 12.5");
    EXPECT_EQ(text_with(Text::Copied, {}), "Copied {}") << "a placeholder without a value stays";
    ASSERT_TRUE(choose_language("zh"));
    EXPECT_EQ(text_with(Text::FetchHttpError, {"404"}), "下载失败：服务器返回 404");
    // A refused code must leave the earlier choice in force, which the next line checks.
    EXPECT_FALSE(choose_language("fr"));
    EXPECT_EQ(current_language().code, "zh");
}

TEST(CommandLine, TheLanguageOption) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string language, path;
    };
    const Case cases[] = {
        {{"--lang", "en"}, Action::Run, "en", ""},
        {{"--lang=zh", "a.jpg"}, Action::Run, "zh", "a.jpg"},
        {{"a.jpg", "--lang", "en"}, Action::Run, "en", "a.jpg"},
        {{"--lang", "fr"}, Action::Refuse, "", ""},
        {{"--lang"}, Action::Refuse, "", ""},
        {{"--lang="}, Action::Refuse, "", ""},
        {{"--", "--lang"}, Action::Run, "", "--lang"},  // a picture's name after --
    };
    for (const Case& c : cases) {
        // The trace shows the first two arguments at most; front() needs each case to have at
        // least one.
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const CommandLine line = read_command_line(c.args);
        EXPECT_EQ(line.action, c.action);
        // The refused cases expect an empty language and path too, so a bad code must not be
        // passed on beside the refusal.
        EXPECT_EQ(line.language, c.language);
        EXPECT_EQ(line.path, c.path);
    }
    EXPECT_NE(help_text().find("--lang CODE"), std::string::npos);
    // The message for an unknown code lists the codes that can be chosen, in the order of
    // languages(), so a new language changes this text.
    EXPECT_NE(read_command_line({"--lang", "fr"}).error.find("zh, en"), std::string::npos);
}

TEST(Settings, OneValueIsSetAndReadWithTheRestKept) {
    const std::string file = "# comment = not a setting\nclick_through = Ctrl+Alt+C\n\nLanguage = zh\n";
    // The file spells the key "Language": keys are matched without regard to case.
    EXPECT_EQ(setting_value(file, "language"), "zh");
    EXPECT_EQ(setting_value(file, "click_through"), "Ctrl+Alt+C");
    EXPECT_EQ(setting_value(file, "comment"), std::nullopt);
    EXPECT_EQ(setting_value("language = zh\nlanguage = en\n", "language"), "en") << "the last line holds";
    struct Case {
        std::string before, after;
    };
    // In turn: a line with the key is replaced where it stands and takes the spelling asked for; a
    // missing key is appended, after a line end if the file lacks one; an empty file gets just the
    // line; CRLF endings stay; and repeated lines become one, with no line end added to a file
    // that had none.
    const Case cases[] = {
        {file, "# comment = not a setting\nclick_through = Ctrl+Alt+C\n\nlanguage = en\n"},
        {"click_through = Ctrl+Alt+C", "click_through = Ctrl+Alt+C\nlanguage = en\n"},
        {"", "language = en\n"},
        {"language = zh\r\nx = 1\r\n", "language = en\r\nx = 1\r\n"},
        {"language = zh\nlanguage = zh", "language = en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(with_setting(c.before, "language", "en"), c.after);
    }
}

// Every test of the languages leaves Chinese chosen, as the program starts.
class ChosenLanguage : public ::testing::Test {
protected:
    // The choice belongs to the process and outlives each Program, so it is put back here, where
    // it also happens after a failed ASSERT has left the test early.
    void TearDown() override { choose_language("zh"); }
    // Opens the picture's menu and dismisses it without a choice, then returns the captions it
    // had. The answer must be set before the click that brings the menu up.
    static std::vector<std::string> picture_menu(Program& p) {
        p.surface.answer_menu(std::nullopt);
        p.surface.right_down(PictureWindow, 图片框1, 5, 5);
        return p.surface.menus().back().captions;
    }
};

TEST_F(ChosenLanguage, TheCommandLinesChoiceShowsAndIsKept) {
    TempDir pictures;
    const std::string a = make_jpeg(pictures.file("a.jpg"), 300, 200);
    std::string kept;
    {
        Program p("", "en");
        p.start_with(a);
        EXPECT_EQ(picture_menu(p).front(), "Open picture");
        EXPECT_EQ(p.window().title(), "Vellora －  Own size: 300  ×200");
        // Read while the Program and its config folder still exist; the text is then handed to the
        // later Programs as their settings file.
        kept = read_file(p.config_dir.file("settings.ini"));
        EXPECT_EQ(setting_value(kept, "language"), "en");
    }
    // Without this the next Program could show English merely because the first one left it
    // chosen, and not because it read the setting.
    choose_language("zh");
    {
        Program p(kept);  // the next start, without --lang
        p.start_with(a);
        EXPECT_EQ(picture_menu(p).front(), "Open picture");
    }
    {
        // The settings say en and the command line zh: the command line wins and is written over
        // the old value.
        Program p(kept, "zh");
        p.start_with(a);
        EXPECT_EQ(picture_menu(p).front(), "打开图片");
        EXPECT_EQ(setting_value(read_file(p.config_dir.file("settings.ini")), "language"), "zh");
    }
    for (const std::string& settings : {std::string("language = fr\n"), std::string("language =\n")}) {
        SCOPED_TRACE(settings);
        Program p(settings);
        p.start_with(a);
        EXPECT_EQ(picture_menu(p).front(), "打开图片") << "a language of none is Chinese";
    }
}

TEST_F(ChosenLanguage, TheMenusChoiceChangesTheWindowsOpenAtOnce) {
    TempDir pictures;
    Program p;
    p.start_with(make_jpeg(pictures.file("a.jpg"), 300, 200));
    p.surface.press_key(PictureWindow, kKeyF2);
    ASSERT_TRUE(p.rt.exists(HelpWindow));
    p.surface.press_key(PictureWindow, kKeyBracketRight);  // turned: the picture stays so
    // Turned a quarter, the 300 × 200 picture has the proportions 200 × 300; at the same width of
    // 300 its height is 300 × 300 / 200 = 450.
    ASSERT_EQ(box_of(p), (Box{0, 0, 300, 450}));
    choose_in_picture_menu(p, "English");
    p.surface.run_timers(std::chrono::milliseconds(0));

    EXPECT_EQ(current_language().code, "en");
    EXPECT_EQ(setting_value(read_file(p.config_dir.file("settings.ini")), "language"), "en");
    const std::vector<std::string> menu = picture_menu(p);
    EXPECT_EQ(menu.front(), "Open picture");
    EXPECT_NE(std::find(menu.begin(), menu.end(), "语言 Language"), menu.end());
    EXPECT_EQ(p.window().title(), "Vellora －  Own size: 300  ×200");
    EXPECT_EQ(box_of(p), (Box{0, 0, 300, 450})) << "the picture stays as it was";
    EXPECT_EQ(p.s.quarter_turns, 1);
    p.surface.press_key(PictureWindow, kKeyR, kCtrl);
    ASSERT_FALSE(p.surface.dialogs().empty());
    EXPECT_EQ(p.surface.dialogs().back().title, "Open picture");
    // rfind with position 0 can match only at the start, so this tests the prefix without
    // searching the whole text.
    EXPECT_EQ(p.surface.dialogs().back().filter.rfind("JPEG pictures (*.jpg)", 0), 0u);
    ASSERT_TRUE(p.rt.exists(HelpWindow));
    EXPECT_EQ(p.rt.window(HelpWindow).title(), "Help");
    EXPECT_EQ(p.rt.control(HelpWindow, 操作说明按钮).caption(), "+                   Instructions");
    p.surface.press_key(PictureWindow, kKeyF1);
    EXPECT_EQ(p.rt.control(PictureWindow, 快捷键透明标签).title().rfind("0. Open a picture", 0), 0u);

    // The items work by their English captions, and the Chinese ones are gone.
    choose_in_picture_menu(p, "Grid");
    EXPECT_EQ(p.box().aids().grid, PictureAids::Grid::Thirds);
    // The grid still being at thirds shows that the Chinese caption no longer reaches the item.
    choose_in_picture_menu(p, "网格");
    EXPECT_EQ(p.box().aids().grid, PictureAids::Grid::Thirds);

    choose_in_picture_menu(p, "中文");
    p.surface.run_timers(std::chrono::milliseconds(0));
    EXPECT_EQ(picture_menu(p).front(), "打开图片");
    EXPECT_EQ(p.rt.window(HelpWindow).title(), "帮助信息");
    EXPECT_EQ(p.box().aids().grid, PictureAids::Grid::Thirds) << "the drawing aids stay";
}

// 步进所有图片 is offered in either language, keeps its check through a switch and is chosen by
// its caption in the language shown.
TEST_F(ChosenLanguage, StepThroughAllIsOfferedAndCheckedInEitherLanguage) {
    TempDir pictures;
    Program p("step_through = all\n");
    p.start_with(make_jpeg(pictures.file("a.jpg"), 300, 200));
    // Opens the menu anew at each call, so the checks returned are those of that moment and not of
    // an earlier menu.
    const auto checked = [&p] {
        picture_menu(p);
        return p.surface.menus().back().checked;
    };
    // Comparing the whole list also shows that no other item is checked.
    EXPECT_EQ(checked(), std::vector<std::string>{"步进所有图片"});
    choose_in_picture_menu(p, "English");
    p.surface.run_timers(std::chrono::milliseconds(0));
    const std::vector<std::string> menu = picture_menu(p);
    const auto pick_colour = std::find(menu.begin(), menu.end(), "Pick colour");
    // Must stop the test here: the next check steps on from this iterator, which is not allowed at
    // the end.
    ASSERT_NE(pick_colour, menu.end());
    EXPECT_EQ(*std::next(pick_colour), "Step through all pictures") << "the drawing aids' last item";
    EXPECT_EQ(checked(), std::vector<std::string>{"Step through all pictures"});
    choose_in_picture_menu(p, "Step through all pictures");
    EXPECT_TRUE(checked().empty());
    // Passes whether the setting was removed or given another value; only "all" would bring the
    // option back at the next start.
    EXPECT_NE(setting_value(read_file(p.config_dir.file("settings.ini")), "step_through"), "all");
}

TEST_F(ChosenLanguage, MessagesAndTheReviewSpeakTheLanguageChosen) {
    TempDir pictures;
    make_jpeg(pictures.file("b.jpg"), 200, 300);
    Program p("language = en\n");
    p.start_with(make_jpeg(pictures.file("a.jpg"), 300, 200));
    choose_in_picture_menu(p, "30 seconds");
    // 31 seconds go past one 30-second change but not a second, so the review counts 2 pictures:
    // a.jpg and then b.jpg.
    p.surface.run_timers(std::chrono::seconds(31));
    p.surface.press_key(PictureWindow, kKeyT);
    ASSERT_TRUE(p.rt.exists(ReviewWindow));
    EXPECT_EQ(p.rt.window(ReviewWindow).title(), "Practice review");
    // The prefix ends before the number of minutes, so that value is not tied down here.
    EXPECT_EQ(p.rt.control(ReviewWindow, 回顾总结标签).title().rfind("This session (30 seconds): pictures 2, minutes", 0), 0u)
        << p.rt.control(ReviewWindow, 回顾总结标签).title();
    // The tabs on both sides make it match a whole field of the history line, not a part of some
    // longer text.
    EXPECT_NE(read_file(p.config_dir.file("练习记录.txt")).find("\t30 秒\t"), std::string::npos)
        << "the history names the schedule the same in every language";
}

}  // namespace
}  // namespace vellora::testing
