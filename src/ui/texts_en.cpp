// The program's texts in English, for those who choose it.
#include "ui/texts.h"

namespace vellora {

namespace {
// The order of entries does not matter, as texts_of files each under its key; if a key came twice,
// the later entry would win. A key left out shows the Chinese text instead. Each "{}" is filled
// strictly in turn, so a translation must keep the values in the order the caller passes them,
// even where English would rather swap them: in ReviewSummary the first is the session's
// description in brackets, then the pictures, then the minutes. Neighbouring string literals join
// into one, so every line but the last needs its own "\r\n".
constexpr TextEntry kTexts[] = {
    {Text::ShowPicture, "Show picture"},
    {Text::ReleaseClickThrough, "Release click-through"},
    {Text::QuitAltogether, "Quit"},
    {Text::OpenPicture, "Open picture"},
    {Text::HidePicture, "Hide picture"},
    {Text::RestorePicture, "Original picture"},
    {Text::MakeOpaque, "Opaque"},
    {Text::Flips, "Flip"},
    {Text::FlipHorizontal, "Horizontal"},
    {Text::FlipVertical, "Vertical"},
    {Text::FlipBoth, "Both ways"},
    {Text::Desaturate, "Grey"},
    {Text::ClickThrough, "Click-through"},
    {Text::Avoidance, "Avoidance"},
    {Text::FrontOrBack, "Always on top"},
    {Text::HelpItem, "Help"},
    {Text::ClosePicture, "Close picture"},
    {Text::DrawingAids, "Drawing aids"},
    {Text::Grid, "Grid"},
    {Text::TurnLeft, "Turn left"},
    {Text::TurnRight, "Turn right"},
    {Text::LockPosition, "Lock position"},
    {Text::ValueStudy, "Value study"},
    {Text::SampleColour, "Pick colour"},
    {Text::StepThroughAll, "Step through all pictures"},
    {Text::Practice, "Timed practice"},
    {Text::Schedule30Seconds, "30 seconds"},
    {Text::Schedule1Minute, "1 minute"},
    {Text::Schedule2Minutes, "2 minutes"},
    {Text::Schedule5Minutes, "5 minutes"},
    {Text::Schedule10Minutes, "10 minutes"},
    {Text::ScheduleClass, "Class"},
    {Text::PauseOrResume, "Pause/Resume"},
    {Text::EndPractice, "End practice"},
    {Text::LanguageMenu, "语言 Language"},
    {Text::PictureTitle, "Vellora －  Own size: {}  ×{}"},
    {Text::PictureInfo, "File: {}×{}\r\nShown: {}×{}\r\nOpacity: {}"},
    {Text::Shortcuts,
     "0. Open a picture: right-click menu; Ctrl+R.\r\n"
     "1. Picture size:\r\n"
     "   (1) wheel; (2) Ctrl + mouse sideways; (3) main keys - and =.\r\n"
     "   Back to its own size: H.\r\n"
     "2. Magnify a part: Alt + wheel; point at a place and tap Alt; Page Up/Down. Move the part: arrow keys.\r\n"
     "3. The menu: right mouse button.\r\n"
     "4. Move the window: drag the picture.\r\n"
     "5. Opacity: Shift + mouse sideways; 0-9. Opaque: Space.\r\n"
     "6. Flip, the pointer on the picture: Home horizontal, End vertical, Del both; it takes a moment. Then double-click: result or original.\r\n"
     "7. Grey: Q key, as above.\r\n"
     "8. Picture size and opacity: hold F.\r\n"
     "9. Click-through:\r\n"
     "   On: C or the red dot's menu. Off: the red dot's menu or C.\r\n"
     "10. Avoidance:\r\n"
     "   (1) On: right-click menu; Ins key.\r\n"
     "   (2) Off: right-click menu; Ins key.\r\n"
     "11. Hide or show the window:\r\n"
     "   Hide: Alt + double-click the picture; Ctrl+H.\r\n"
     "   Show: double-click the red dot.\r\n"
     "12. In front or behind: B switches.\r\n"
     "13. The folder: arrow keys, when fully shown; careful with big ones.\r\n"
     "14. Quit: either menu. Close only the picture: Esc.\r\n"
     "15. Help: F1 shortcuts on the picture, F2 the help window."},
    {Text::DrawingAidsLine,
     "Drawing aids: G grid (thirds, fourths, squares); [ ] turn left, right; L lock; V values (2, 3, 5); hold S to "
     "pick a colour, click to copy."},
    {Text::PracticeLine,
     "Practice: T start (last time; 1 min) or end; P pause; ← → next, previous."},
    {Text::OpenDialogTitle, "Open picture"},
    {Text::OpenDialogFilter, "JPEG pictures (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp|All files (*.*)|*.*"},
    {Text::Copied, "Copied {}"},
    {Text::GlobalClickThrough, "click-through"},
    {Text::GlobalMoreOpaque, "more opaque"},
    {Text::GlobalLessOpaque, "less opaque"},
    {Text::GlobalNextPicture, "next picture"},
    {Text::GlobalPreviousPicture, "previous picture"},
    {Text::GlobalHidePicture, "hide/show"},
    {Text::GlobalSampleColour, "pick colour"},
    {Text::GlobalKeysLine, "Global shortcuts (in any program): {}."},
    {Text::GlobalKeysRefused, "Global shortcuts another program holds, not taken: {}."},
    {Text::GlobalKeysNoSuchKey, "Global shortcuts this keyboard has no key for, not taken: {}."},
    {Text::GlobalKeysShared, "Global shortcuts set for more than one action, kept by the first: {}."},
    {Text::GlobalKeyAndAction, "{} ({})"},
    {Text::GlobalActionInList, "{}"},
    {Text::GlobalDescription, "Vellora: {}"},
    {Text::ListSeparator, ", "},
    {Text::LineSeparator, "; "},
    {Text::HelpTitle, "Help"},
    {Text::HelpName, "Vellora v1.83"},
    {Text::Author,
     "Made by us\r\n"
     "Forum account: (none yet)\r\n"
     "E-mail: (none yet)"},
    {Text::GuideClosed, "+                   Instructions"},
    {Text::GuideOpen, "-                   Instructions"},
    {Text::ThanksClosed, "+                   Thanks"},
    {Text::ThanksOpen, "-                   Thanks"},
    {Text::Instructions,
     "                   \r\n"
     "                    Instructions\r\n"
     "\r\n"
     "------------------------------------------------\r\n"
     "\r\n"
     "1. Picture size:\r\n"
     "  (1) Mouse wheel; (2) hold the left Ctrl key and move the mouse left and right. (3) The main keyboard's minus and equals keys step through 25, 33, 50, 67, 75 and 100 percent.\r\n"
     "\r\n"
     "2. Magnifying a part:\r\n"
     "   (1) Magnify: Alt + mouse wheel; put the mouse on a place in the picture and tap Alt; Page Up smaller, Page Down larger.\r\n"
     "   (2) Move: the arrow keys.\r\n"
     "\r\n"
     "3. The menu:\r\n"
     "   press the right mouse button on the picture.\r\n"
     "\r\n"
     "4. Moving the window: drag the picture.\r\n"
     "\r\n"
     "5. Opacity:\r\n"
     "   Set it: Shift + move the mouse left and right. Opaque again: Space.\r\n"
     "\r\n"
     "6. Flipping:\r\n"
     "   Horizontal: Home\r\n"
     "   Vertical: End\r\n"
     "   Both ways: Del.\r\n"
     "\r\n"
     "7. Grey:\r\n"
     "   Q key.\r\n"
     "\r\n"
     "\r\n"
     "8. Picture size and opacity:\r\n"
     "   hold F.\r\n"
     "\r\n"
     "9. Click-through:\r\n"
     "   What for: drawing under the reference picture. How: press C or use the red dot's menu. To end it, right-click the red dot and choose \"Release click-through\", or press C.\r\n"
     "\r\n"
     "10. Avoidance:\r\n"
     "   What for: chasing the picture away with the pen.\r\n"
     "   (1) On: in the right-click menu.\r\n"
     "   (2) Off: the menu's \"Avoidance\" again.\r\n"
     "   Note: if you cannot catch it, chase it into a corner first, or hold Ctrl or Shift to catch it, then turn it off in the menu.\r\n"
     "\r\n"
     "11. Hide or show the window:\r\n"
     "   Hide: Alt + double-click the picture; Ctrl+H. Show: double-click the red dot.\r\n"
     "\r\n"
     "12. In front or behind:\r\n"
     "    Turns the window's \"always on top\" off or on. How: press B.\r\n"
     "\r\n"
     "13. Other pictures of the folder:\r\n"
     "    While the picture is fully shown (not magnified), press the left and right arrow keys. Careful with big pictures, or very many.\r\n"
     "\r\n"
     "13. Help\r\n"
     "    F1 shows the shortcuts on the picture at once; F2 opens the help window.\r\n"
     "\r\n"
     "14. Quit: Esc closes only the picture, not the program. Quit altogether: X; the menu.\r\n"
     "\r\n"
     "------------------------------------------------"},
    {Text::Thanks,
     "                   \r\n"
     "                    Thanks\r\n"
     "\r\n"
     "------------------------------------------------\r\n"
     "\r\n"
     "Thanks to everyone who tried this tool and told us what they think.\r\n"
     "\r\n"
     "Main contributions:\r\n"
     "\r\n"
     "1. Qt 6: windows, controls, menus and picture decoding. (used)\r\n"
     "2. libjpeg-turbo, libpng, zlib: picture formats. (used)\r\n"
     "3. GoogleTest: behaviour tests. (used)\r\n"
     "4. Google Benchmark: performance measurements. (used)\r\n"
     "\r\n"
     "------------------------------------------------\r\n"
     "\r\n"
     "Thanks also to:\r\n"
     "   Debian, X.Org (Xvfb), Openbox, picom, xdotool,\r\n"
     "   ImageMagick, 文泉驿 fonts, mingw-w64, Wine.\r\n"
     "\r\n"
     "------------------------------------------------"},
    {Text::EffectsTitle, "Effects"},
    {Text::ReviewTitle, "Practice review"},
    {Text::ReviewSummary, "This session ({}): pictures {}, minutes {}"},
    {Text::ReviewLastShown, ", the last {} below"},
    {Text::ReviewTotals, "\r\nMinutes today {}, this week {}"},
    {Text::LoupeTitle, "Pick colour"},
    {Text::LoupeGrey, "Grey {}%"},
    {Text::FetchNoConnection, "Download failed: no connection"},
    {Text::FetchInsecure, "Download failed: untrusted certificate"},
    {Text::FetchHttpError, "Download failed: the server said {}"},
    {Text::FetchTooLarge, "Download failed: over 256 MB"},
    {Text::FetchTimedOut, "Download failed: timed out"},
    {Text::FetchTooManyRedirects, "Download failed: too many redirects"},
    {Text::FetchBadHeaders, "Download failed: bad response headers"},
    {Text::FetchEncoded, "Download failed: sent compressed"},
    {Text::FetchNotAPicture, "Download failed: not a picture"},
    {Text::FetchKindNotShown, "Download failed: {} pictures cannot be shown"},
    {Text::FetchNotKept, "Download failed: could not be kept"},
};
}  // namespace

// A const at namespace scope is visible only within its own source file unless it is first
// declared extern. No header declares this one: texts.cpp repeats the same declaration to reach
// it, so name, type and namespace must agree in both places, or the program does not link. It also
// has to stand outside the unnamed namespace, which would hide it again.
extern const std::span<const TextEntry> kEnglishTexts;
// The span only points at kTexts, which lasts as long as the program, so nothing is copied.
// constinit makes the compiler refuse any initialiser that would have to run at startup. That
// matters because kLanguages in texts.cpp copies this span while it is itself being set up, and
// the order in which separate source files run their startup code is not fixed. Set up at run
// time, the span could still be empty when copied, and every key would then quietly fall back to
// Chinese.
constinit const std::span<const TextEntry> kEnglishTexts{kTexts};

}  // namespace vellora
