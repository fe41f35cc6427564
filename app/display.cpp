#include "app/display.hpp"

#include <allegro.h>

#include <string>

#include "app/title.hpp"
#include "files/settings.hpp"

namespace cellsim {

std::atomic<std::int32_t> tick_count{0};

WindowSize load_window_size() {
    return read_window_size(std::string(".") + OTHER_PATH_SEPARATOR + "settings.ini");
}

namespace {

void timer_tick() { tick_count.fetch_add(1); }

bool set_window_mode(WindowSize size) {
    set_window_title(kProgramName);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, size.width, size.height, 0, 0) == 0) return true;
    return set_gfx_mode(GFX_SAFE, size.width, size.height, 0, 0) == 0;
}

}  // namespace

int init_display(WindowSize size) {
    if (allegro_init() != 0) return 1;
    install_keyboard();
    install_mouse();
    install_timer();
    install_int_ex(timer_tick, BPS_TO_TIMER(30));
    show_os_cursor(MOUSE_CURSOR_ARROW);
    if (!set_window_mode(size)) {
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        allegro_message("Unable to set any graphic mode\n%s\n", allegro_error);
        return 1;
    }
    // X11 picks the pointer only once the window exists: ask again, or the window shows none.
    show_os_cursor(MOUSE_CURSOR_ARROW);
    set_palette(default_palette);
    return 0;
}

}  // namespace cellsim
