// The global shortcuts' settings: keys read from text and written back, a file whose good, odd
// and broken lines each change their action or leave it at its default, and keys it gives to
// more than one action.
#include "input/key_codes.h"
#include "platform/events.h"
#include "shortcuts/shortcut_settings.h"
#include "support.h"

namespace vellora::testing {
namespace {

TEST(ShortcutSettings, KeysAreReadInAnyCaseAndWrittenBackAlike) {
    struct Case {
        const char* text;
        // An empty optional means the text cannot be read, while Shortcut{} is a successful
        // reading of empty text and means off. The two must stay apart: in a settings line the
        // first keeps the action's default and the second leaves the action without keys.
        std::optional<Shortcut> keys;
        const char* written;  // as shortcut_text gives it back
    };
    // The written form has its own spelling and order, whatever was typed: "Super+Alt+=" comes
    // back as "Alt+Win+=". Function keys count up from F1, so f12 is kKeyF1 + 11. F25 is refused,
    // and so is a number too large for 32 bits.
    const Case cases[] = {
        {"Ctrl+Alt+C", Shortcut{kKeyC, kCtrl + kAlt}, "Ctrl+Alt+C"},
        {" alt + ctrl + c ", Shortcut{kKeyC, kCtrl + kAlt}, "Ctrl+Alt+C"},
        {"Ctrl+Alt+PageUp", Shortcut{kKeyPageUp, kCtrl + kAlt}, "Ctrl+Alt+PageUp"},
        {"control+shift+f12", Shortcut{kKeyF1 + 11, kCtrl + kShift}, "Ctrl+Shift+F12"},
        {"Ctrl+Alt+.", Shortcut{190, kCtrl + kAlt}, "Ctrl+Alt+."},
        {"Super+Alt+=", Shortcut{187, kAlt + kWin}, "Alt+Win+="},
        {"Ctrl+Alt+7", Shortcut{'7', kCtrl + kAlt}, "Ctrl+Alt+7"},
        {"F9", Shortcut{kKeyF1 + 8, 0}, "F9"},
        {"", Shortcut{}, ""},  // off
        {"Ctrl+Alt+", std::nullopt, ""},
        {"Ctrl+Alt+F25", std::nullopt, ""},
        {"Ctrl+Alt+F99999999999", std::nullopt, ""},
        {"Hyper+C", std::nullopt, ""},
        {"Ctrl+Alt+CC", std::nullopt, ""},
        {"Ctrl+Alt+é", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Shortcut> keys = parse_shortcut(c.text);
        EXPECT_EQ(keys, c.keys);
        // Only text that was read has keys to write back, so the third column of the unreadable
        // rows is never compared.
        if (keys) {
            EXPECT_EQ(shortcut_text(*keys), c.written);
        }
    }
}

TEST(ShortcutSettings, EachLineChangesItsActionAndABrokenOneLeavesTheDefault) {
    // The first line would be a well-formed setting but for its leading #. The second ends in
    // \r\n, so a carriage return left on the value would spoil F8.
    const std::string settings =
        "# a comment = Ctrl+Alt+Q\n"
        "click_through = Ctrl+Shift+F8\r\n"
        "hide_picture =\n"          // turned off
        "next_picture = Ctrl+Alt+Banana\n"  // broken: the default stays
        "PREVIOUS_PICTURE=alt+s\n"
        "no_such_action = Ctrl+Alt+Z\n"
        "language = en\n"          // another setting of the same file
        "just some words\n";
    const GlobalShortcuts shortcuts = shortcuts_from_settings(settings);
    // Starting from the defaults makes the comparison cover the untouched actions too:
    // next_picture must still hold its default after its broken line.
    GlobalShortcuts expected = default_shortcuts();
    expected[static_cast<size_t>(GlobalAction::ClickThrough)] = {kKeyF1 + 7, kCtrl + kShift};
    expected[static_cast<size_t>(GlobalAction::HidePicture)] = {};
    expected[static_cast<size_t>(GlobalAction::PreviousPicture)] = {'S', kAlt};
    EXPECT_EQ(shortcuts, expected);
    EXPECT_EQ(shortcuts_from_settings(""), default_shortcuts());
}

TEST(ShortcutSettings, KeysGivenToSeveralActionsAreFoundWithThoseActionsInTheirOrder) {
    using A = GlobalAction;
    const Shortcut j{'J', kCtrl + kAlt}, c{kKeyC, kCtrl + kAlt}, f9{kKeyF1 + 8, 0};
    struct Case {
        const char* settings;
        std::vector<SharedShortcut> shared;
    };
    // In the fourth case the file names next_picture before click_through, yet ClickThrough is
    // expected first, so the order of actions is not that of the lines. The keys are compared
    // after reading, which is why "alt+ctrl+j" and "CONTROL+ALT+J" meet.
    const Case cases[] = {
        {"", {}},
        {"hide_picture = Ctrl+Alt+C\n", {{c, {A::ClickThrough, A::HidePicture}}}},  // meets another's default
        {"click_through =\nhide_picture =\nnext_picture =\n", {}},                  // off is no keys
        {"next_picture = alt+ctrl+j\nclick_through = Ctrl+Alt+J\nmore_opaque = F9\nhide_picture = CONTROL+ALT+J\n"
         "less_opaque = f9\n",
         {{j, {A::ClickThrough, A::NextPicture, A::HidePicture}}, {f9, {A::MoreOpaque, A::LessOpaque}}}},
        {"click_through = Ctrl+Alt+J\nhide_picture = Ctrl+Shift+J\n", {}},  // other modifiers, other keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(shared_shortcuts(shortcuts_from_settings(c.settings)), c.shared);
    }
}

TEST(ShortcutSettings, TheDefaultsAreTheDocumentedKeysAndTheWrittenFileReadsBackAsThem) {
    const std::pair<GlobalAction, const char*> defaults[] = {
        {GlobalAction::ClickThrough, "Ctrl+Alt+C"},     {GlobalAction::MoreOpaque, "Ctrl+Alt+PageUp"},
        {GlobalAction::LessOpaque, "Ctrl+Alt+PageDown"}, {GlobalAction::NextPicture, "Ctrl+Alt+."},
        {GlobalAction::PreviousPicture, "Ctrl+Alt+,"},   {GlobalAction::HidePicture, "Ctrl+Alt+H"},
        {GlobalAction::SampleColour, "Ctrl+Alt+S"},
    };
    for (const auto& [action, keys] : defaults) EXPECT_EQ(shortcut_text(default_shortcut(action)), keys);
    // Empty text also reads back as the defaults, so this equality alone would pass if nothing
    // were written. The search below proves that a real line is there, and its leading \n that the
    // line starts with the action's name, not with a comment sign.
    EXPECT_EQ(shortcuts_from_settings(default_settings_text()), default_shortcuts());
    EXPECT_NE(default_settings_text().find("\nclick_through = Ctrl+Alt+C\n"), std::string::npos);
}

}  // namespace
}  // namespace vellora::testing
