#include "platform/win32/win32_surface.h"

#include <commdlg.h>
#include <imm.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "pipeline/background.h"
#include "pipeline/picture_aids.h"
#include "pipeline/picture_levels.h"
#include "pipeline/stretch.h"
#include "platform/win32/drop_target.h"
#include "platform/win32/utf.h"

namespace vellora {

namespace {

constexpr wchar_t kWindowClass[] = L"VelloraWindow";
constexpr UINT_PTR kAnimationTimerBase = 100;
// Timer messages come only when no paint is due: this one runs what waits for the window's paint.
constexpr UINT_PTR kAfterPaintTimer = 99;
// The user pausing while changing a picture box's size: time to get ready for the next steps.
constexpr UINT_PTR kPauseTimer = 98;
// The system's answers to the program's last move or resize have settled: what the screen shows
// is compared with the model again.
constexpr UINT_PTR kSettledTimer = 97;
constexpr UINT kPauseBeforeDecodingAhead = 100;
constexpr COLORREF kWindowGrey = RGB(240, 240, 240);
constexpr int kFontPixels = 12;          // at 96 dpi
constexpr int kGroupFrameOffset = 6;     // the etched frame starts this far below a group's top
constexpr UINT kSessionEnds = WM_APP + 1;
constexpr UINT kPictureDecoded = WM_APP + 2;
constexpr UINT kDownloadNews = WM_APP + 3;
constexpr UINT kBackgroundDone = WM_APP + 4;
// The window is placed where the model has it once the system's news of its place is told: Wine
// does not pass on to the X server a move asked for while it tells of one.
constexpr UINT kPlaceAgain = WM_APP + 5;
// How long the console's handler gives the user-interface thread to end the process.
constexpr DWORD kSessionEndWaitMs = 5000;

int scaled(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }

// The DPI the window is shown at. GetDpiForWindow came with Windows 10 1607; before it every
// monitor had the system's DPI.
UINT dpi_of(HWND hwnd) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpi_for_window = reinterpret_cast<DpiForWindow>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpi_for_window)
        if (const UINT dpi = dpi_for_window(hwnd)) return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

Bounds bounds_of(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

Bounds common_part(const Bounds& a, const Bounds& b) {
    const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    return {left, top, std::max(std::min(right_of(a), right_of(b)) - left, 0),
            std::max(std::min(bottom_of(a), bottom_of(b)) - top, 0)};
}

BOOL CALLBACK monitor_found(HMONITOR monitor, HDC, LPRECT, LPARAM found) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    auto& monitors = *reinterpret_cast<std::vector<Bounds>*>(found);
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        monitors.insert(monitors.begin(), bounds_of(info.rcMonitor));
    else
        monitors.push_back(bounds_of(info.rcMonitor));
    return TRUE;
}

HWND session_listener = nullptr;

// Ctrl+C, Ctrl+Break or closing the console the program was started from, or the user logging
// off: the user-interface thread ends the program, which ends this thread with it.
BOOL WINAPI on_console_end(DWORD) {
    PostMessageW(session_listener, kSessionEnds, 0, 0);
    Sleep(kSessionEndWaitMs);
    return TRUE;
}

COLORREF colorref(const Rgb& c) { return RGB(c.r, c.g, c.b); }

int modifier_state() {
    return (GetKeyState(VK_CONTROL) < 0 ? kCtrl : 0) + (GetKeyState(VK_SHIFT) < 0 ? kShift : 0) +
           (GetKeyState(VK_MENU) < 0 ? kAlt : 0);
}

BITMAPINFO top_down_info(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A pixel's colours weighed by its alpha, as AlphaBlend takes them.
uint32_t premultiplied(uint32_t p) {
    const uint32_t a = p >> 24;
    const auto times_alpha = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | times_alpha(p >> 16 & 0xFFu) << 16 | times_alpha(p >> 8 & 0xFFu) << 8 | times_alpha(p & 0xFFu);
}

// The part of image that part bounds, premultiplied. Stretched so, the colours mix by how much of
// each shows: a transparent pixel's own colour never tints its neighbours.
Image premultiplied(const Image& image, const Bounds& part) {
    Image out(part.width, part.height);
    for (int y = 0; y < part.height; ++y)
        std::transform(image.row(part.top + y) + part.left, image.row(part.top + y) + right_of(part), out.row(y),
                       [](uint32_t p) { return premultiplied(p); });
    return out;
}

// Premultiplied pixels over what lies beneath them, as browsers show a picture that is not
// opaque: GDI's copies take no alpha, AlphaBlend does.
void blend_pixels(HDC dc, int left, int top, const Image& block) {
    BITMAPINFO info = top_down_info(block.width, block.height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return;
    std::copy(block.pixels.begin(), block.pixels.end(), static_cast<uint32_t*>(bits));
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, left, top, block.width, block.height, source, 0, 0, block.width, block.height, over);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

// Rows a band of a stretch holds at least: fewer are not worth a thread.
constexpr int kRowsPerBand = 128;
constexpr unsigned kMostBands = 4;

// The source pixels from (left, top), width × height of them (fractions allowed), stretched to
// w × h in bands of rows, stretched on the machine's processors at once: stretching is most of a
// frame's time where the system would stretch in software (Wine). take(band, its first row) is
// called for each band on this thread.
template <typename Take>
void stretch_in_bands(const Image& image, double left, double top, double width, double height, int w, int h,
                      Take&& take) {
    const int bands = static_cast<int>(std::clamp(std::min(std::thread::hardware_concurrency(), kMostBands), 1u,
                                                  static_cast<unsigned>(std::max(h / kRowsPerBand, 1))));
    struct Band {
        const Image* image;
        double left, top, width, height;
        int w, first, rows;
        Image out;
    };
    std::vector<Band> found;
    for (int k = 0; k < bands; ++k) {
        const int first = h * k / bands, rows = h * (k + 1) / bands - first;
        found.push_back({&image, left, top + first * height / h, width, rows * height / h, w, first, rows, {}});
    }
    const auto stretch = [](void* band) -> DWORD {
        Band& b = *static_cast<Band*>(band);
        b.out = stretched(*b.image, b.left, b.top, b.width, b.height, b.w, b.rows);
        return 0;
    };
    std::vector<HANDLE> helpers;
    for (size_t k = 1; k < found.size(); ++k)
        if (HANDLE helper = CreateThread(nullptr, 0, stretch, &found[k], 0, nullptr))
            helpers.push_back(helper);
        else
            stretch(&found[k]);
    stretch(&found[0]);
    WaitForMultipleObjects(static_cast<DWORD>(helpers.size()), helpers.data(), TRUE, INFINITE);
    for (HANDLE helper : helpers) CloseHandle(helper);
    for (const Band& b : found) take(b.out, b.first);
}

// The source pixels from (left, top), width × height of them (fractions allowed), stretched to
// a w × h block and blended at (x, y). Only the pixels the stretch samples are premultiplied:
// those the part covers and one more round it.
void blend_stretched(HDC dc, const Image& image, double left, double top, double width, double height, int x, int y,
                     int w, int h) {
    const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
    const int x1 = std::min(image.width, static_cast<int>(std::ceil(left + width)) + 1);
    const int y1 = std::min(image.height, static_cast<int>(std::ceil(top + height)) + 1);
    const Image part = premultiplied(image, {x0, y0, x1 - x0, y1 - y0});
    stretch_in_bands(part, left - x0, top - y0, width, height, w, h,
                     [&](const Image& band, int first) { blend_pixels(dc, x, y + first, band); });
}

// Whether every pixel is opaque, where nobody said.
bool all_opaque(const Image& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return p >> 24 == 0xFFu; });
}

void draw_image(HDC dc, const Image& image, int left, int top, int width, int height) {
    if (image.empty() || width <= 0 || height <= 0) return;
    const bool same_size = width == image.width && height == image.height;
    if (!all_opaque(image)) {
        if (same_size)
            blend_pixels(dc, left, top, premultiplied(image, {0, 0, image.width, image.height}));
        else
            blend_stretched(dc, image, 0, 0, image.width, image.height, left, top, width, height);
        return;
    }
    BITMAPINFO info = top_down_info(image.width, image.height);
    if (same_size) {
        SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                          0, 0, static_cast<UINT>(image.height), image.pixels.data(), &info,
                          DIB_RGB_COLORS);
    } else {
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchDIBits(dc, left, top, width, height, 0, 0, image.width, image.height,
                      image.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
}

// Draws image stretched over drawn (fractions of pixels, offset by origin), only where it meets
// clip: the source taken is the whole pixels that cover what clip shows of it.
void draw_stretched(HDC dc, const DrawnImage& drawn, POINT origin, const RECT& clip) {
    const Image& image = *drawn.image;
    if (image.empty() || drawn.width <= 0 || drawn.height <= 0) return;
    const double left = origin.x + drawn.left, top = origin.y + drawn.top;
    const double sx = image.width / drawn.width, sy = image.height / drawn.height;
    const int src_left = std::max(0, static_cast<int>(std::floor((clip.left - left) * sx)));
    const int src_top = std::max(0, static_cast<int>(std::floor((clip.top - top) * sy)));
    const int src_right = std::min(image.width, static_cast<int>(std::ceil((clip.right - left) * sx)));
    const int src_bottom = std::min(image.height, static_cast<int>(std::ceil((clip.bottom - top) * sy)));
    if (src_right <= src_left || src_bottom <= src_top) return;
    const int x0 = static_cast<int>(std::lround(left + src_left / sx));
    const int y0 = static_cast<int>(std::lround(top + src_top / sy));
    const int x1 = static_cast<int>(std::lround(left + src_right / sx));
    const int y1 = static_cast<int>(std::lround(top + src_bottom / sy));
    const int w = x1 - x0, h = y1 - y0;
    const bool same_size = w == src_right - src_left && h == src_bottom - src_top;
    if (!drawn.opaque) {
        if (same_size)
            blend_pixels(dc, x0, y0, premultiplied(image, {src_left, src_top, w, h}));
        else
            blend_stretched(dc, image, (x0 - left) * sx, (y0 - top) * sy, w * sx, h * sy, x0, y0, w, h);
        return;
    }
    if (same_size) {
        // The rows wanted, as a bitmap of their own: copied as they are.
        BITMAPINFO rows = top_down_info(image.width, src_bottom - src_top);
        SetDIBitsToDevice(dc, x0, y0, static_cast<DWORD>(w), static_cast<DWORD>(h), src_left, 0, 0,
                          static_cast<UINT>(src_bottom - src_top), image.row(src_top), &rows, DIB_RGB_COLORS);
        return;
    }
    // GDI's smooth stretching is slow where it is done in software (Wine): stretched here.
    stretch_in_bands(image, (x0 - left) * sx, (y0 - top) * sy, w * sx, h * sy, w, h, [&](const Image& band, int first) {
        const BITMAPINFO info = top_down_info(band.width, band.height);
        SetDIBitsToDevice(dc, x0, y0 + first, static_cast<DWORD>(band.width), static_cast<DWORD>(band.height), 0, 0, 0,
                          static_cast<UINT>(band.height), band.pixels.data(), &info, DIB_RGB_COLORS);
    });
}

// What of clip lies outside the box pixels covered (none: all of it), in strips: where an opaque
// sharp part covers whole pixels, the whole picture beneath it would be drawn for nothing.
std::vector<RECT> outside(const RECT& clip, const Bounds& covered, POINT origin) {
    if (covered.width <= 0 || covered.height <= 0) return {clip};
    const RECT c{origin.x + covered.left, origin.y + covered.top, origin.x + right_of(covered),
                 origin.y + bottom_of(covered)};
    const LONG top = std::max(clip.top, c.top), bottom = std::min(clip.bottom, c.bottom);
    const RECT strips[] = {
        {clip.left, clip.top, clip.right, std::min(clip.bottom, c.top)},
        {clip.left, std::max(clip.top, c.bottom), clip.right, clip.bottom},
        {clip.left, top, std::min(clip.right, c.left), bottom},
        {std::max(clip.left, c.right), top, clip.right, bottom},
    };
    std::vector<RECT> found;
    for (const RECT& strip : strips)
        if (strip.right > strip.left && strip.bottom > strip.top) found.push_back(strip);
    return found;
}

void fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The filter "label|pattern|..." as the dialog wants it: NUL-separated, ending in two NULs.
std::wstring dialog_filter(const std::string& filter) {
    std::wstring wide = widen(filter);
    std::replace(wide.begin(), wide.end(), L'|', L'\0');
    wide.push_back(L'\0');
    wide.push_back(L'\0');
    return wide;
}

int CALLBACK font_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The face of a font that has the program's Chinese texts.
std::wstring chinese_face() {
    const wchar_t* faces[] = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun",
                              L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"};
    HDC screen = GetDC(nullptr);
    const wchar_t* chosen = L"MS Shell Dlg 2";
    for (const wchar_t* face : faces) {
        LOGFONTW query{};
        query.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
        bool found = false;
        EnumFontFamiliesExW(screen, &query, font_found, reinterpret_cast<LPARAM>(&found), 0);
        if (found) {
            chosen = face;
            break;
        }
    }
    ReleaseDC(nullptr, screen);
    return chosen;
}

HICON icon_from(const Image& image) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = image.width;
    header.bV5Height = -image.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour) return nullptr;
    std::copy(image.pixels.begin(), image.pixels.end(), static_cast<uint32_t*>(bits));
    HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace

Win32Surface::Win32Surface(WicCodec& codec, HINSTANCE instance) : codec_(codec), instance_(instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance_;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
    font_face_ = chinese_face();
    listen_for_session_end();
    OleInitialize(nullptr);  // drops; the thread is a single-threaded apartment already (WIC)
}

Win32Surface::~Win32Surface() {
    SetConsoleCtrlHandler(on_console_end, FALSE);
    DestroyWindow(session_window_);
    for (Live& l : live_)
        if (l.hwnd) DestroyWindow(l.hwnd);
    for (const auto& [dpi, font] : fonts_) DeleteObject(font);
    OleUninitialize();
}

// A window that only takes messages: the console's handler runs on a thread of its own and
// hands the end of the session over to this thread through it.
void Win32Surface::listen_for_session_end() {
    session_window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      instance_, this);
    session_listener = session_window_;
    SetConsoleCtrlHandler(on_console_end, TRUE);
}

// How much larger than at 96 dpi the window's monitor shows texts.
double Win32Surface::text_scale(WindowId id) const {
    return static_cast<double>(live_[static_cast<size_t>(id)].dpi) / USER_DEFAULT_SCREEN_DPI;
}

// Windows laid out for their texts grow with them; windows that show pictures do not.
double Win32Surface::scale_of(WindowId id) const {
    return state(id).def->sized_for_text ? text_scale(id) : 1.0;
}

// The program's values may be 0 or negative; the system shows at least one pixel.
Bounds Win32Surface::shown_window(WindowId id) const {
    const Bounds& b = state(id).bounds;
    const double scale = scale_of(id);
    return {b.left, b.top, std::max(scaled(b.width, scale), 1), std::max(scaled(b.height, scale), 1)};
}

// Labels over a picture carry text alone, so they grow with the texts wherever they lie.
RECT Win32Surface::control_rect(WindowId id, size_t index) const {
    const WindowState& s = state(id);
    const ControlState& c = s.controls[index];
    int left = c.bounds.left, top = c.bounds.top;
    if (!c.def->parent.empty())
        if (const ControlState* group = s.control(c.def->parent)) {
            left += group->bounds.left;
            top += group->bounds.top;
        }
    const double scale = c.def->kind == ControlKind::TransparentLabel ? text_scale(id) : scale_of(id);
    const int shown_left = scaled(left, scale), shown_top = scaled(top, scale);
    return RECT{shown_left, shown_top, shown_left + scaled(c.bounds.width, scale),
                shown_top + scaled(c.bounds.height, scale)};
}

HFONT Win32Surface::font_for(UINT dpi) {
    HFONT& font = fonts_[dpi];
    if (!font)
        font = CreateFontW(-MulDiv(kFontPixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI), 0,
                           0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                           font_face_.c_str());
    return font;
}

void Win32Surface::create_window(WindowId id) {
    const WindowState& s = state(id);
    DWORD ex = WS_EX_TOPMOST | (s.def->in_taskbar ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW) |
               (s.def->takes_focus ? 0 : WS_EX_NOACTIVATE);
    HWND hwnd = CreateWindowExW(ex, kWindowClass, widen(s.title).c_str(),
                                WS_POPUP | WS_CLIPCHILDREN, s.bounds.left, s.bounds.top,
                                std::max(s.bounds.width, 1), std::max(s.bounds.height, 1), nullptr,
                                nullptr, instance_, this);
    // Keys are commands here, not text: no input method may turn them into a composition.
    ImmAssociateContextEx(hwnd, nullptr, 0);
    if (rt_->listens(id, Event::Dropped)) take_drops(id, hwnd);
    Live& l = live(id);
    l = Live{};
    l.hwnd = hwnd;
    l.dpi = dpi_of(hwnd);
    l.children.assign(s.controls.size(), nullptr);
    l.pictures.resize(s.controls.size());
    for (size_t i = 0; i < s.controls.size(); ++i)
        if (s.controls[i].def->kind == ControlKind::PictureBox)
            l.pictures[i].box = std::make_unique<PictureBox>(codec_, [hwnd] { PostMessageW(hwnd, kPictureDecoded, 0, 0); });
    if (const Image* icon = codec_.decode(s.def->icon)) {
        HICON handle = icon_from(*icon);
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(handle));
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(handle));
    }
    create_children(id);
    place(id);  // at the size its monitor's DPI gives it, known now that it exists
}

void Win32Surface::create_children(WindowId id) {
    const WindowState& s = state(id);
    Live& l = live(id);
    HWND hwnd = l.hwnd;
    for (size_t i = 0; i < s.controls.size(); ++i) {
        const ControlState& c = s.controls[i];
        const RECT r = client_rect(id, i);
        DWORD visible = c.visible ? WS_VISIBLE : 0;
        HWND child = nullptr;
        if (c.def->kind == ControlKind::Button) {
            DWORD align = c.def->align == Align::Left ? BS_LEFT : BS_CENTER;
            child = CreateWindowExW(0, L"BUTTON", widen(c.caption).c_str(),
                                    WS_CHILD | BS_PUSHBUTTON | align | visible, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, hwnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1000 + i)),
                                    instance_, nullptr);
        } else if (c.def->kind == ControlKind::EditBox) {
            child = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", widen(c.def->text).c_str(),
                                    WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                        ES_AUTOVSCROLL | visible,
                                    r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1000 + i)),
                                    instance_, nullptr);
        } else if (c.def->kind == ControlKind::PictureBox) {
            set_picture(id, i);
        }
        if (child) {
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_for(l.dpi)), TRUE);
            // Keys on a child still reach the window: Esc closes it.
            SetWindowLongPtrW(child, GWLP_USERDATA,
                              SetWindowLongPtrW(child, GWLP_WNDPROC,
                                                reinterpret_cast<LONG_PTR>(child_proc)));
            l.children[i] = child;
        }
    }
}

void Win32Surface::destroy_window(WindowId id) {
    Live& l = live(id);
    HWND hwnd = l.hwnd;
    l = Live{};
    if (!hwnd) return;
    RevokeDragDrop(hwnd);
    DestroyWindow(hwnd);
}

// Through OLE, which browsers drag their images' addresses with; taken once the drop has ended,
// as opening may ask with a dialog while the source waits.
void Win32Surface::take_drops(WindowId id, HWND hwnd) {
    auto* target = new DropTarget(
        [this, id](Transfer dropped) {
            call_later(std::chrono::milliseconds(0), [this, id, dropped = std::move(dropped)] { rt_->user_drop(id, dropped); });
        },
        png_from_dib());
    RegisterDragDrop(hwnd, target);
    target->Release();  // the registration holds it
}

void* Win32Surface::system_window(WindowId id) const { return live_[static_cast<size_t>(id)].hwnd; }

void Win32Surface::place(WindowId id) {
    Live& l = live(id);
    if (telling_placement_) {
        PostMessageW(l.hwnd, kPlaceAgain, 0, 0);
        return;
    }
    const Bounds shown = shown_window(id), asked = system_place(id);
    move_origin(id, {asked.left - shown.left, asked.top - shown.top});
    l.answers.asked(asked, std::chrono::steady_clock::now());
    SetWindowPos(l.hwnd, nullptr, asked.left, asked.top, asked.width, asked.height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetTimer(l.hwnd, kSettledTimer, static_cast<UINT>(PlacementAnswers::kSettleTime.count()), nullptr);
    report_system_placement(id);  // the system may have placed it otherwise
}

// The window shows elsewhere or at another size than the surface put it: moved or resized from
// outside (the keyboard, snapping, another program), or the system adjusted the surface's own
// move. The runtime takes what the screen shows; a size the surface showed for the model's
// (a clamped or scaled one) stays the model's.
void Win32Surface::report_system_placement(WindowId id) {
    HWND hwnd = live(id).hwnd;
    if (!hwnd || !IsWindowVisible(hwnd) || IsIconic(hwnd)) return;
    RECT r;
    GetWindowRect(hwnd, &r);
    const Bounds actual = bounds_of(r);
    const Bounds asked = system_place(id);
    if (!live(id).answers.is_news(actual, asked, std::chrono::steady_clock::now())) return;
    const Bounds& model = state(id).bounds;
    const POINT origin = live(id).origin;
    const double scale = scale_of(id);
    telling_placement_ = true;
    rt_->system_placed_window(
        id, {actual.left - origin.x, actual.top - origin.y,
             actual.width == asked.width ? model.width : scaled(actual.width + origin.x, 1 / scale),
             actual.height == asked.height ? model.height : scaled(actual.height + origin.y, 1 / scale)});
    telling_placement_ = false;
}

// The window went to a monitor of another DPI. Its texts take the new one; a window laid out for
// its texts grows or shrinks with them, where the system suggests. A picture keeps its pixels,
// so a window that shows pictures stays as it is.
void Win32Surface::take_dpi(WindowId id, UINT dpi, const RECT& suggested) {
    Live& l = live(id);
    l.dpi = dpi;
    lay_out_children(id);
    if (state(id).def->sized_for_text) {
        const Bounds shown = shown_window(id);
        SetWindowPos(l.hwnd, nullptr, suggested.left, suggested.top, shown.width, shown.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(l.hwnd, nullptr, FALSE);
}

void Win32Surface::lay_out_children(WindowId id) {
    const Live& l = live(id);
    for (size_t i = 0; i < l.children.size(); ++i) {
        HWND child = l.children[i];
        if (!child) continue;
        const RECT r = client_rect(id, i);
        MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_for(l.dpi)), TRUE);
    }
}

void Win32Surface::window_changed(WindowId id, WindowChange change) {
    HWND hwnd = live(id).hwnd;
    if (!hwnd) return;
    const WindowState& s = state(id);
    switch (change) {
        case WindowChange::Geometry: place(id); break;
        case WindowChange::Visible:
            if (s.visible) live(id).answers.mapped();
            ShowWindow(hwnd, !s.visible ? SW_HIDE : s.def->takes_focus ? SW_SHOW : SW_SHOWNOACTIVATE);
            break;
        case WindowChange::Title: SetWindowTextW(hwnd, widen(s.title).c_str()); break;
        case WindowChange::AlwaysOnTop:
            SetWindowPos(hwnd, s.always_on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            break;
        case WindowChange::Style: break;  // the system's own style calls already did it
        case WindowChange::Background: InvalidateRect(hwnd, nullptr, FALSE); break;
    }
}

void Win32Surface::set_picture(WindowId id, size_t index) {
    PictureShown& shown = live(id).pictures[index];
    const Picture& picture = state(id).controls[index].picture;
    if (picture.same_as(shown.box->picture()) && !picture.empty()) return;
    KillTimer(live(id).hwnd, kAnimationTimerBase + index);
    shown.frames = codec_.animation(picture);
    shown.frame = 0;
    shown.drawn_at = {};
    shown.box->set_picture(picture, !shown.frames.empty());
    // What the first paint waits for is decoded while the window is being shown.
    if (shown.box->first_paint_waits()) shown.box->plan(box_view(id, index));
    if (!shown.frames.empty())
        SetTimer(live(id).hwnd, kAnimationTimerBase + index,
                 static_cast<UINT>(shown.frames[0].delay_ms), nullptr);
}

void Win32Surface::control_changed(WindowId id, size_t index, ControlChange change) {
    Live& l = live(id);
    if (!l.hwnd || index >= l.children.size()) return;
    const WindowState& s = state(id);
    const ControlState& c = s.controls[index];
    if (HWND child = l.children[index]) {
        const RECT r = client_rect(id, index);
        if (change == ControlChange::Geometry)
            MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        if (change == ControlChange::Visible) ShowWindow(child, c.visible ? SW_SHOW : SW_HIDE);
        if (change == ControlChange::Text) SetWindowTextW(child, widen(c.caption).c_str());
        return;
    }
    if (change == ControlChange::Picture && c.def->kind == ControlKind::PictureBox) set_picture(id, index);
    if (change == ControlChange::Aids && index < l.pictures.size()) {
        PictureAids& shown = l.pictures[index].aids;
        const bool countdown_alone = c.aids.same_beside_countdown(shown);
        shown = c.aids;
        if (countdown_alone) {
            // A countdown's step: its strip alone is drawn anew.
            const RECT box = client_rect(id, index);
            const Bounds seen = box_view(id, index).visible;
            const RECT strip{box.left + seen.left, box.top + seen.top + seen.height - kCountdownBarHeight,
                             box.left + seen.left + seen.width, box.top + seen.top + seen.height};
            InvalidateRect(l.hwnd, &strip, FALSE);
            return;
        }
    }
    InvalidateRect(l.hwnd, nullptr, FALSE);
}

void Win32Surface::activate_window(WindowId id) {
    if (HWND hwnd = live(id).hwnd) {
        SetForegroundWindow(hwnd);
        SetActiveWindow(hwnd);
    }
}

void Win32Surface::focus_window(WindowId id) {
    if (HWND hwnd = live(id).hwnd) SetFocus(hwnd);
}

bool Win32Surface::has_focus(WindowId id) const {
    HWND hwnd = live_[static_cast<size_t>(id)].hwnd;
    if (!hwnd) return false;
    HWND focus = GetFocus();
    return GetForegroundWindow() == hwnd || focus == hwnd || (focus && GetParent(focus) == hwnd);
}

// The foreground window is the system's own, changed at once for every program; this thread's
// focus follows only as it takes its messages.
bool Win32Surface::has_system_focus(WindowId id) const {
    HWND hwnd = live_[static_cast<size_t>(id)].hwnd;
    return hwnd && GetForegroundWindow() == hwnd;
}

std::optional<std::string> Win32Surface::popup_menu(WindowId owner, const MenuDef& def) {
    std::vector<std::string> captions;
    auto build = [&](auto&& self, const std::vector<MenuItemDef>& items) -> HMENU {
        HMENU menu = CreatePopupMenu();
        for (const MenuItemDef& item : items) {
            if (!item.visible) continue;
            if (item.caption == "-") {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            } else if (!item.items.empty()) {
                AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(self(self, item.items)),
                            widen(item.caption).c_str());
            } else {
                captions.push_back(item.caption);
                const bool check = item.checkable && item.checked;
                const UINT flags = MF_STRING | (item.enabled ? 0 : MF_GRAYED) | (check ? MF_CHECKED : 0);
                AppendMenuW(menu, flags, captions.size(), widen(item.caption).c_str());
            }
        }
        return menu;
    };
    HMENU menu = build(build, def.items);
    POINT at;
    GetCursorPos(&at);
    HWND hwnd = live(owner).hwnd;
    SetForegroundWindow(hwnd);
    UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x,
                                                   at.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    PostMessageW(hwnd, WM_NULL, 0, 0);
    if (chosen == 0 || chosen > captions.size()) return std::nullopt;
    return captions[chosen - 1];
}

std::optional<std::string> Win32Surface::run_open_dialog(const ControlDef& dialog,
                                                         const std::string& file_name) {
    std::wstring buffer(32768, L'\0');
    std::wstring preset = widen(file_name);
    std::copy_n(preset.begin(), std::min(preset.size(), buffer.size() - 1), buffer.begin());
    std::wstring filter = dialog_filter(dialog.filter);
    std::wstring title = widen(dialog.dialog_title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = live(WindowId::Picture).hwnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return narrow(buffer.c_str());
}

// Where a picture box stands: its size, and the part of it that is in the window and on a
// monitor.
BoxView Win32Surface::box_view(WindowId id, size_t index) const {
    const RECT r = control_rect(id, index);
    const Bounds box{r.left, r.top, r.right - r.left, r.bottom - r.top};
    const HWND hwnd = live_[static_cast<size_t>(id)].hwnd;
    return {{box.width, box.height}, seen_in_box(monitors(), placed_window(id), box), largest_monitor(monitors()),
            hwnd && IsWindowVisible(hwnd)};
}

void Win32Surface::take_decoded(WindowId id) {
    for (size_t i = 0; i < live(id).pictures.size(); ++i)
        if (PictureBox* box = live(id).pictures[i].box.get(); box && box->take_decoded(box_view(id, i)))
            InvalidateRect(live(id).hwnd, nullptr, FALSE);
}

void Win32Surface::prepare_next_steps(WindowId id) {
    for (size_t i = 0; i < live(id).pictures.size(); ++i)
        if (PictureBox* box = live(id).pictures[i].box.get())
            box->prepare_next_steps(box_view(id, i), state(id).controls[i].aids.value_levels);
}

// The box shows what it has and plans the rest. Its first paint waits a while for the sharp
// picture; a snapshot waits for every decode. Only what dc's clip shows is drawn.
void Win32Surface::paint_picture(WindowId id, size_t index, HDC dc, const RECT& box, int value_levels) {
    PictureShown& shown = live(id).pictures[index];
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return;
    RECT clip;
    if (GetClipBox(dc, &clip) == NULLREGION || !IntersectRect(&clip, &clip, &box)) return;
    if (!shown.frames.empty()) {
        const Image& frame = shown.frames[shown.frame].image;
        const Image studied = value_levels ? value_study(frame, value_levels) : Image();
        draw_image(dc, value_levels ? studied : frame, box.left, box.top, w, h);
        return;
    }
    PictureBox& picture = *shown.box;
    const BoxView view = box_view(id, index);
    if (shown.drawn_at != view.box) {
        if (shown.drawn_at.width > 0) picture.resized();
        shown.drawn_at = view.box;
        SetTimer(live(id).hwnd, kPauseTimer, kPauseBeforeDecodingAhead, nullptr);
    }
    if (snapshotting_)
        picture.finish_decoding(view);
    else if (picture.first_paint_waits())
        picture.first_paint(view, std::chrono::steady_clock::now() + kLongestPaintWait);
    if (!snapshotting_) picture.drawn_on_screen();
    const BoxDrawing drawing = picture.drawing(view.box, value_levels);
    const POINT origin{box.left, box.top};
    if (drawing.whole)
        for (const RECT& around : outside(clip, drawing.sharp_covers, origin)) draw_stretched(dc, *drawing.whole, origin, around);
    if (drawing.sharp) draw_stretched(dc, *drawing.sharp, origin, clip);
    if (picture.plan(view)) InvalidateRect(live(id).hwnd, nullptr, FALSE);
}

namespace {
// What draw() paints on a width × height bitmap of its own, as an image.
template <typename Draw>
Image drawn_offscreen(int width, int height, Draw&& draw) {
    Image image(width, height);
    BITMAPINFO info = top_down_info(width, height);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    draw(dc);
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; bits && i < image.pixels.size(); ++i) image.pixels[i] = 0xFF000000u | pixels[i];
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

// A dark line with a light one beside it, to show on any picture.
void draw_grid(HDC dc, const RECT& box, PictureAids::Grid grid) {
    const GridLines lines = grid_lines(grid, box.right - box.left, box.bottom - box.top);
    for (const auto& [colour, offset] : {std::pair{RGB(0, 0, 0), 0}, std::pair{RGB(255, 255, 255), 1}}) {
        for (int x : lines.across) {
            RECT line{box.left + x + offset, box.top, box.left + x + offset + 1, box.bottom};
            fill(dc, line, colour);
        }
        for (int y : lines.down) {
            RECT line{box.left, box.top + y + offset, box.right, box.top + y + offset + 1};
            fill(dc, line, colour);
        }
    }
}

// The time left of a practice picture: a dark bar, red in its last seconds, under a light line.
void draw_countdown(HDC dc, const RECT& box, const std::optional<CountdownBar>& bar) {
    if (!bar) return;
    const auto rect = [&](const Bounds& b) {
        return RECT{box.left + b.left, box.top + b.top, box.left + b.left + b.width, box.top + b.top + b.height};
    };
    fill(dc, rect(bar->light), RGB(255, 255, 255));
    fill(dc, rect(bar->dark), bar->ends ? RGB(220, 30, 30) : RGB(20, 20, 20));
}
}  // namespace

// The picture, then the aids over it, unless the window is being taken as a snapshot.
void Win32Surface::paint_picture_with_aids(WindowId id, size_t index, HDC dc, const RECT& box) {
    const PictureAids& aids = state(id).controls[index].aids;
    paint_picture(id, index, dc, box, snapshotting_ ? 0 : aids.value_levels);
    if (snapshotting_) return;
    draw_grid(dc, box, aids.grid);
    draw_countdown(dc, box, countdown_bar(box_view(id, index).visible, aids));
}

// Clicks pass through the picture: a frame in the red dot's colour round what shows of it, over
// the box's own border.
void Win32Surface::frame_picture_if_clicks_pass(WindowId id, size_t index, HDC dc, const RECT& box) {
    const Bounds seen = box_view(id, index).visible;
    if (snapshotting_ || !state(id).controls[index].aids.frame || seen.width <= 0 || seen.height <= 0) return;
    const RECT frame{box.left + seen.left, box.top + seen.top, box.left + seen.left + seen.width,
                     box.top + seen.top + seen.height};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FrameRect(dc, &frame, red);
    DeleteObject(red);
}

// Where the window shows, as far as the system's window reaches: where the system shows that,
// less origin. A window manager may have put it elsewhere than the model says, and the model
// learns of it only once the system's answers have settled.
Bounds Win32Surface::placed_window(WindowId id) const {
    const Bounds system = system_rect(id);
    const POINT origin = live_[static_cast<size_t>(id)].origin;
    return {system.left - origin.x, system.top - origin.y, system.width + origin.x, system.height + origin.y};
}

Bounds Win32Surface::system_rect(WindowId id) const {
    RECT r;
    if (const HWND hwnd = live_[static_cast<size_t>(id)].hwnd; hwnd && GetWindowRect(hwnd, &r)) return bounds_of(r);
    return system_place(id);
}

// Where the system is asked to show the window: where the model has it, but where a window that
// shows pictures at their own pixels is larger than the desktop, or covers a whole monitor, only
// its part on the desktop. A window manager moves a window larger than the screen (Wine's, to the
// screen's top-left corner), and under Wine a window covering a monitor is made full screen,
// fitted to the monitor; nothing shows off the desktop anyway.
Bounds Win32Surface::system_place(WindowId id) const {
    const Bounds shown = shown_window(id);
    if (state(id).def->sized_for_text) return shown;
    const std::vector<Bounds> screens = monitors();
    const Bounds desktop = desktop_of(screens), on_desktop = common_part(shown, desktop);
    if (on_desktop.width <= 0 || on_desktop.height <= 0) return shown;
    const bool covers_a_monitor =
        std::any_of(screens.begin(), screens.end(), [&](const Bounds& m) { return covers(shown, m); });
    Bounds asked = shown;
    if (covers_a_monitor || shown.width > desktop.width) {
        asked.left = on_desktop.left;
        asked.width = on_desktop.width;
    }
    if (covers_a_monitor || shown.height > desktop.height) {
        asked.top = on_desktop.top;
        asked.height = on_desktop.height;
    }
    return asked;
}

// The system's window shows the window's own from origin on. Where origin moves while the system's
// window stays, what it shows is scrolled along, and what comes into it is drawn.
void Win32Surface::move_origin(WindowId id, POINT origin) {
    Live& l = live(id);
    if (origin.x == l.origin.x && origin.y == l.origin.y) return;
    ScrollWindowEx(l.hwnd, l.origin.x - origin.x, l.origin.y - origin.y, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE);
    l.origin = origin;
    lay_out_children(id);
}

// A control's place in the system's window.
RECT Win32Surface::client_rect(WindowId id, size_t index) const {
    RECT r = control_rect(id, index);
    const POINT origin = live_[static_cast<size_t>(id)].origin;
    OffsetRect(&r, -origin.x, -origin.y);
    return r;
}

// What of the system's window the monitors may show (their bounds together), in its coordinates.
RECT Win32Surface::on_screen_part(WindowId id) const {
    const Bounds window = system_rect(id), desktop = desktop_of(monitors());
    const RECT all{0, 0, window.width, window.height};
    const RECT screens{desktop.left - window.left, desktop.top - window.top, right_of(desktop) - window.left,
                       bottom_of(desktop) - window.top};
    RECT part{};
    IntersectRect(&part, &all, &screens);
    return part;
}

// Drawn into a bitmap of its own, then shown at once: only what is to be painted and is on a
// monitor. A window larger than the screen is mostly off it. The window's own coordinates start
// origin before the system's window.
void Win32Surface::paint_on_screen(WindowId id, HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const RECT screens = on_screen_part(id);
    RECT area;
    if (IntersectRect(&area, &ps.rcPaint, &screens)) {
        const int w = area.right - area.left, h = area.bottom - area.top;
        HDC buffer = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = SelectObject(buffer, bitmap);
        const POINT origin = live(id).origin;
        SetViewportOrgEx(buffer, -area.left - origin.x, -area.top - origin.y, nullptr);
        paint(id, buffer);
        BitBlt(dc, area.left, area.top, w, h, buffer, area.left + origin.x, area.top + origin.y, SRCCOPY);
        SelectObject(buffer, old);
        DeleteObject(bitmap);
        DeleteDC(buffer);
    }
    EndPaint(hwnd, &ps);
}

// A paint draws only what is on a monitor, and the system keeps what it drew: where the window
// has moved so that more of it shows, that part is drawn now.
void Win32Surface::draw_newly_on_screen(WindowId id) {
    Live& lv = live(id);
    const RECT now = on_screen_part(id);
    HRGN fresh = CreateRectRgnIndirect(&now), before = CreateRectRgnIndirect(&lv.on_screen);
    if (CombineRgn(fresh, fresh, before, RGN_DIFF) != NULLREGION) InvalidateRgn(lv.hwnd, fresh, FALSE);
    DeleteObject(before);
    DeleteObject(fresh);
    lv.on_screen = now;
}

void Win32Surface::paint(WindowId id, HDC dc) {
    const WindowState& s = state(id);
    const Bounds shown = shown_window(id);
    RECT all{0, 0, shown.width, shown.height};
    fill(dc, all, s.def->background ? colorref(*s.def->background) : kWindowGrey);
    if (const Image* background = codec_.decode(s.background_picture))
        draw_image(dc, *background, 0, 0, background->width, background->height);
    HFONT old_font = static_cast<HFONT>(SelectObject(dc, font_for(live(id).dpi)));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < s.controls.size(); ++i) {
        const ControlState& c = s.controls[i];
        if (!c.visible || live(id).children[i]) continue;
        RECT r = control_rect(id, i);
        switch (c.def->kind) {
            case ControlKind::PictureBox:
                fill(dc, r, c.def->background ? colorref(*c.def->background) : kWindowGrey);
                paint_picture_with_aids(id, i, dc, r);
                if (c.def->border) FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                frame_picture_if_clicks_pass(id, i, dc, r);
                break;
            case ControlKind::DrawingBoard:
                draw_image(dc, c.board, r.left, r.top, c.board.width, c.board.height);
                break;
            case ControlKind::GroupBox: {
                RECT frame = r;
                frame.top += scaled(kGroupFrameOffset, scale_of(id));
                DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
                break;
            }
            case ControlKind::TransparentLabel:
            case ControlKind::Label: {
                std::wstring text = widen(c.title);
                SetTextColor(dc, c.def->text_colour ? colorref(*c.def->text_colour) : RGB(0, 0, 0));
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
                break;
            }
            default:
                break;
        }
    }
    SelectObject(dc, old_font);
}

Image Win32Surface::snapshot(WindowId id) {
    if (!live(id).hwnd) return {};
    const Bounds shown = shown_window(id);
    snapshotting_ = true;
    Image image = drawn_offscreen(shown.width, shown.height, [&](HDC dc) { paint(id, dc); });
    snapshotting_ = false;
    return image;
}

namespace {
std::map<UINT_PTR, std::function<void()>> later_tasks;

void CALLBACK run_later_task(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto it = later_tasks.find(id);
    if (it == later_tasks.end()) return;
    std::function<void()> task = std::move(it->second);
    later_tasks.erase(it);
    task();
}
}  // namespace

void Win32Surface::copy_text(const std::string& text) {
    const std::wstring wide = widen(text);
    if (!OpenClipboard(session_window_)) return;
    EmptyClipboard();
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* into = GlobalLock(memory)) {
            std::memcpy(into, wide.c_str(), bytes);
            GlobalUnlock(memory);
            if (SetClipboardData(CF_UNICODETEXT, memory)) memory = nullptr;  // the clipboard's now
        }
        if (memory) GlobalFree(memory);
    }
    CloseClipboard();
}

std::pair<int, int> Win32Surface::pointer() const {
    POINT at{};
    GetCursorPos(&at);
    return {at.x, at.y};
}

// Registered with the system: one that another program registered first is refused, and one the
// keyboard layout has no key for (no scan code gives its virtual key) is not asked for.
std::vector<RefusedKey> Win32Surface::grab_global_keys(const std::vector<GlobalKey>& keys) {
    for (size_t i = 0; i < hot_keys_; ++i) UnregisterHotKey(session_window_, static_cast<int>(i));
    hot_keys_ = keys.size();
    std::vector<RefusedKey> refused;
    for (size_t i = 0; i < keys.size(); ++i) {
        const int m = keys[i].keys.modifiers;
        const UINT modifiers = MOD_NOREPEAT | ((m & kCtrl) ? MOD_CONTROL : 0) | ((m & kAlt) ? MOD_ALT : 0) |
                               ((m & kShift) ? MOD_SHIFT : 0) | ((m & kWin) ? MOD_WIN : 0);
        const auto key = static_cast<UINT>(keys[i].keys.key);
        if (MapVirtualKeyW(key, MAPVK_VK_TO_VSC_EX) == 0)
            refused.push_back({i, KeyRefusal::NoSuchKey});
        else if (!RegisterHotKey(session_window_, static_cast<int>(i), modifiers, key))
            refused.push_back({i, KeyRefusal::Held});
    }
    return refused;
}

void Win32Surface::call_later(std::chrono::milliseconds delay, std::function<void()> task) {
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(std::max<long long>(delay.count(), USER_TIMER_MINIMUM)),
                                 run_later_task);
    if (id) later_tasks[id] = std::move(task);
}

// The work's end is handed to this thread through the message-only window.
void Win32Surface::in_background(std::function<void()> work, std::function<void()> done) {
    run_on_a_thread_of_its_own([this, work = std::move(work), done = std::move(done)]() mutable {
        give_way_to_the_ui();
        work();
        {
            std::lock_guard lock(background_mutex_);
            background_done_.push_back(std::move(done));
        }
        PostMessageW(session_window_, kBackgroundDone, 0, 0);
    });
}

void Win32Surface::take_background_done() {
    std::vector<std::function<void()>> done;
    {
        std::lock_guard lock(background_mutex_);
        done.swap(background_done_);
    }
    for (auto& task : done) task();
}

std::unique_ptr<Download> Win32Surface::download(const std::string& url, const DownloadLimits& limits,
                                                 DownloadWatch watch) {
    if (!downloads_) downloads_ = std::make_unique<WinDownloads>(session_window_, kDownloadNews);
    return downloads_->start(url, limits, std::move(watch));
}

Transfer Win32Surface::clipboard() {
    IDataObject* data = nullptr;
    if (OleGetClipboard(&data) != S_OK || !data) return {};
    Transfer content = transfer_of(*data, png_from_dib());
    data->Release();
    return content;
}

PngFromDib Win32Surface::png_from_dib() {
    return [this](std::string_view dib) { return codec_.png_from_dib(dib); };
}

void Win32Surface::after_painted(WindowId id, std::function<void()> task) {
    Live& lv = live(id);
    if (!lv.hwnd) {
        task();
        return;
    }
    lv.after_paint.push_back(std::move(task));
    SetTimer(lv.hwnd, kAfterPaintTimer, USER_TIMER_MINIMUM, nullptr);
}

std::vector<Bounds> Win32Surface::monitors() const {
    std::vector<Bounds> found;
    EnumDisplayMonitors(nullptr, nullptr, monitor_found, reinterpret_cast<LPARAM>(&found));
    return found;
}

void Win32Surface::run_until(const std::function<bool()>& done) {
    MSG msg;
    while (!done() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Win32Surface::run_message_loop() {
    run_until([] { return false; });
}

void Win32Surface::end_process(int code) { ExitProcess(static_cast<UINT>(code)); }

int Win32Surface::control_at(WindowId id, int x, int y) const {
    const WindowState& s = *rt_->state(id);
    const Live& l = live_[static_cast<size_t>(id)];
    for (size_t i = s.controls.size(); i-- > 0;) {
        const ControlState& c = s.controls[i];
        if (!c.visible || l.children[i]) continue;
        const ControlKind kind = c.def->kind;
        // Text over the picture leaves the mouse to the picture beneath.
        if (kind == ControlKind::TransparentLabel || kind == ControlKind::OpenDialog) continue;
        RECT r = control_rect(id, i);
        POINT p{x, y};
        if (PtInRect(&r, p)) return static_cast<int>(i);
    }
    return -1;
}

void Win32Surface::mouse(WindowId id, UINT message, WPARAM w, LPARAM l) {
    Live& lv = live(id);
    const int x = GET_X_LPARAM(l) + lv.origin.x, y = GET_Y_LPARAM(l) + lv.origin.y;
    int index = lv.pressed_control >= 0 ? lv.pressed_control : control_at(id, x, y);
    const WindowState& s = state(id);
    std::string name = index >= 0 ? s.controls[static_cast<size_t>(index)].def->name : std::string();
    RECT r = index >= 0 ? control_rect(id, static_cast<size_t>(index)) : RECT{0, 0, 0, 0};
    const int cx = x - r.left, cy = y - r.top;
    POINT screen{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    ClientToScreen(lv.hwnd, &screen);
    const int mods = modifier_state();
    switch (message) {
        case WM_LBUTTONDOWN:
            SetCapture(lv.hwnd);
            lv.pressed_control = index;
            rt_->user_mouse_down(id, name, MouseButton::Left, cx, cy, mods, screen.x, screen.y);
            break;
        case WM_RBUTTONDOWN:
            rt_->user_mouse_down(id, name, MouseButton::Right, cx, cy, mods, screen.x, screen.y);
            break;
        case WM_LBUTTONUP:
            ReleaseCapture();
            lv.pressed_control = -1;
            rt_->user_mouse_up(id, name, MouseButton::Left, cx, cy, mods);
            break;
        case WM_LBUTTONDBLCLK:
            rt_->user_double_click(id, name, cx, cy, mods);
            break;
        case WM_MOUSEMOVE:
            rt_->user_mouse_move(id, name, cx, cy, mods, screen.x, screen.y, (w & MK_LBUTTON) != 0);
            break;
        default:
            break;
    }
}

LRESULT CALLBACK Win32Surface::child_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_KEYDOWN && w == VK_ESCAPE) {
        PostMessageW(GetParent(hwnd), WM_KEYDOWN, w, l);
        return 0;
    }
    return CallWindowProcW(previous, hwnd, message, w, l);
}

LRESULT CALLBACK Win32Surface::window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Surface*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && self->rt_ && hwnd == self->session_window_ && message == kSessionEnds)
        self->rt_->end_session();
    if (self && self->rt_ && hwnd == self->session_window_ && message == kBackgroundDone) {
        self->take_background_done();
        return 0;
    }
    if (self && self->rt_ && hwnd == self->session_window_ && message == kDownloadNews) {
        if (self->downloads_) self->downloads_->deliver(w);
        return 0;
    }
    if (self && self->rt_ && hwnd == self->session_window_ && message == WM_TIMER && self->downloads_ &&
        self->downloads_->timer(w))
        return 0;
    if (self && self->rt_ && hwnd == self->session_window_ && message == WM_HOTKEY) {
        self->rt_->user_global_key(static_cast<size_t>(w));
        return 0;
    }
    if (self && self->rt_) {
        for (int i = 0; i < kWindowCount; ++i)
            if (self->live_[static_cast<size_t>(i)].hwnd == hwnd)
                return self->handle(static_cast<WindowId>(i), hwnd, message, w, l);
    }
    return DefWindowProcW(hwnd, message, w, l);
}

LRESULT Win32Surface::handle(WindowId id, HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_PAINT:
            paint_on_screen(id, hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case kPictureDecoded:
            take_decoded(id);
            return 0;
        case kPlaceAgain:
            place(id);
            return 0;
        case WM_TIMER: {
            if (w == kSettledTimer) {
                KillTimer(hwnd, kSettledTimer);
                report_system_placement(id);
                return 0;
            }
            if (w == kPauseTimer) {
                KillTimer(hwnd, kPauseTimer);
                prepare_next_steps(id);
                return 0;
            }
            if (w == kAfterPaintTimer) {
                KillTimer(hwnd, kAfterPaintTimer);
                std::vector<std::function<void()>> tasks = std::move(live(id).after_paint);
                live(id).after_paint.clear();
                for (auto& task : tasks) task();
                return 0;
            }
            if (w < kAnimationTimerBase) break;
            size_t index = w - kAnimationTimerBase;
            Live& lv = live(id);
            if (index < lv.pictures.size() && !lv.pictures[index].frames.empty()) {
                PictureShown& shown = lv.pictures[index];
                shown.frame = (shown.frame + 1) % shown.frames.size();
                SetTimer(hwnd, w, static_cast<UINT>(shown.frames[shown.frame].delay_ms), nullptr);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (message == WM_SYSKEYDOWN && w == VK_F4) break;  // Alt+F4 closes as Esc does
            rt_->user_key_down(id, static_cast<int>(w), modifier_state());
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            rt_->user_key_up(id, static_cast<int>(w), modifier_state());
            return 0;
        case WM_SYSCHAR:
            return 0;
        case WM_RBUTTONDBLCLK:  // a quick second right-click is a right-click all the same
            mouse(id, WM_RBUTTONDOWN, w, l);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
            mouse(id, message, w, l);
            return 0;
        case WM_MOUSEWHEEL: {
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            ScreenToClient(hwnd, &p);
            int index = control_at(id, p.x + live(id).origin.x, p.y + live(id).origin.y);
            rt_->user_wheel(id, index >= 0 ? state(id).controls[static_cast<size_t>(index)].def->name : std::string(),
                            GET_WHEEL_DELTA_WPARAM(w), modifier_state());
            return 0;
        }
        case WM_COMMAND:
            if (HIWORD(w) == BN_CLICKED && LOWORD(w) >= 1000) {
                size_t index = LOWORD(w) - 1000u;
                std::string name = state(id).controls[index].def->name;
                SetFocus(hwnd);
                rt_->user_button_click(id, name);
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC:
            // Read-only edit boxes: black on white.
            SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 0));
            SetBkColor(reinterpret_cast<HDC>(w), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        case WM_CLOSE:  // Alt+F4 and the like close the window as Esc does
            rt_->user_key_down(id, VK_ESCAPE, 0);
            return 0;
        case WM_CAPTURECHANGED:
            live(id).pressed_control = -1;
            break;
        case WM_ACTIVATE:
            if (LOWORD(w) != WA_INACTIVE) SetFocus(hwnd);
            return 0;
        case WM_WINDOWPOSCHANGED:
            report_system_placement(id);
            draw_newly_on_screen(id);
            break;
        case WM_DPICHANGED:
            take_dpi(id, LOWORD(w), *reinterpret_cast<const RECT*>(l));
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (w) rt_->end_session();  // logging off or shutting down: end as closing does
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

}  // namespace vellora
