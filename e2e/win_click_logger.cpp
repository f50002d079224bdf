// A plain Windows window for the end-to-end run under Wine: filled with one colour, it prints
// "click X Y" for every left click it receives, so a test can see whether a click went through
// the window above it. Usage: win_click_logger X Y WIDTH HEIGHT
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {
LRESULT CALLBACK logger_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_LBUTTONDOWN:
            std::printf("click %d %d\n", static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
            std::fflush(stdout);
            return 0;
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH green = CreateSolidBrush(RGB(0, 192, 0));
            FillRect(reinterpret_cast<HDC>(w), &r, green);
            DeleteObject(green);
            return 1;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, w, l);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = logger_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = L"ClickLogger";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, L"ClickLogger", L"beneath", WS_POPUP | WS_VISIBLE,
                                std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                                std::atoi(argv[4]), nullptr, nullptr, wc.hInstance, nullptr);
    std::printf("ready %p\n", static_cast<void*>(hwnd));
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
