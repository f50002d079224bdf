// Holds a global shortcut as another program would: `key_holder KEYSYM MODIFIERS` grabs the key
// on the root window with those X modifiers (and NumLock and CapsLock either way), prints
// "ready", and keeps it until killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const auto keysym = static_cast<xcb_keysym_t>(std::strtoul(argv[1], nullptr, 0));
    const auto modifiers = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 0));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const uint8_t first = setup->min_keycode, count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr), &std::free);
    if (!mapping) return 1;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int k = 0; k < count; ++k) {
        if (keysyms[k * mapping->keysyms_per_keycode] != keysym) continue;
        constexpr uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
        for (uint16_t lock : kLocks)
            xcb_grab_key(c, 1, root, modifiers | lock, static_cast<xcb_keycode_t>(first + k), XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the grabs are in
        std::printf("ready\n");
        std::fflush(stdout);
        pause();
        return 0;
    }
    return 1;
}
