// The program's own texts, in every language it speaks: one table per language (texts_zh.cpp,
// texts_en.cpp), each giving a text for every key. Lines end in "\r\n"; the last line has none.
// "{}" in a text stands for what text_with fills in, in order.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vellora {

enum class Text {
    // The red dot's menu.
    ShowPicture, ReleaseClickThrough, QuitAltogether,
    // The picture's menu and its submenus.
    OpenPicture, HidePicture, RestorePicture, MakeOpaque, Flips, FlipHorizontal, FlipVertical, FlipBoth,
    Desaturate, ClickThrough, Avoidance, FrontOrBack, HelpItem, ClosePicture, DrawingAids, Grid, TurnLeft,
    TurnRight, LockPosition, ValueStudy, SampleColour, StepThroughAll, Practice, Schedule30Seconds, Schedule1Minute,
    Schedule2Minutes, Schedule5Minutes, Schedule10Minutes, ScheduleClass, PauseOrResume, EndPractice,
    LanguageMenu,
    // The picture window.
    PictureTitle, PictureInfo, Shortcuts, DrawingAidsLine, PracticeLine, OpenDialogTitle, OpenDialogFilter,
    Copied,
    // The global shortcuts: what each does, as the F1 label, the help window and the desktop name them.
    GlobalClickThrough, GlobalMoreOpaque, GlobalLessOpaque, GlobalNextPicture, GlobalPreviousPicture,
    GlobalHidePicture, GlobalSampleColour, GlobalKeysLine, GlobalKeysRefused, GlobalKeysNoSuchKey, GlobalKeysShared,
    GlobalKeyAndAction, GlobalActionInList, GlobalDescription,
    ListSeparator, LineSeparator,
    // The help window.
    HelpTitle, HelpName, Author, GuideClosed, GuideOpen, ThanksClosed, ThanksOpen, Instructions, Thanks,
    // Other windows.
    EffectsTitle, ReviewTitle, ReviewSummary, ReviewLastShown, ReviewTotals, LoupeTitle, LoupeGrey,
    // A picture fetched from a web page that does not come.
    FetchNoConnection, FetchInsecure, FetchHttpError, FetchTooLarge, FetchTimedOut, FetchTooManyRedirects,
    FetchBadHeaders, FetchEncoded, FetchNotAPicture, FetchKindNotShown, FetchNotKept,
};
inline constexpr size_t kTextCount = static_cast<size_t>(Text::FetchNotKept) + 1;

struct TextEntry {
    Text key;
    std::string_view text;
};

struct Language {
    std::string_view code;  // as --lang and the settings file name it
    std::string_view name;  // as the language menu offers it, in the language itself
    std::span<const TextEntry> texts;
};

// Every language, Chinese first: what the program shows unless the user chooses another.
std::span<const Language> languages();
// The language of the code; nullptr for a code of none.
const Language* language_of(std::string_view code);
// Chooses the language by its code; false, changing nothing, for a code of none.
bool choose_language(std::string_view code);
const Language& current_language();

// The key's text in the current language.
const std::string& text(Text key);
// The same with each "{}" filled in turn.
std::string text_with(Text key, std::initializer_list<std::string_view> values);

}  // namespace vellora
