#include "app/display.hpp"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/title.hpp"
#include "files/settings.hpp"

namespace cellsim {

std::atomic<std::int32_t> tick_count{0};

WindowSize load_window_size() {
    return read_window_size(std::string(".") + OTHER_PATH_SEPARATOR + "settings.ini");
}

RandomMode load_random_mode() {
    return read_random_mode(std::string(".") + OTHER_PATH_SEPARATOR + "settings.ini");
}

bool load_rules_palette() {
    return read_rules_palette(std::string(".") + OTHER_PATH_SEPARATOR + "settings.ini");
}

namespace {

void timer_tick() { tick_count.fetch_add(1); }

bool set_window_mode(WindowSize size) {
    set_window_title(kProgramName);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, size.width, size.height, 0, 0) == 0) return true;
    return set_gfx_mode(GFX_SAFE, size.width, size.height, 0, 0) == 0;
}

// Why the library could not start: what it says, else what the environment shows.
std::string no_display_reason() {
    if (allegro_error[0] != '\0') return allegro_error;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') return "DISPLAY is not set";
    return std::string("the display '") + display + "' cannot be opened";
}

}  // namespace

int init_display(WindowSize size) {
    if (allegro_init() != 0) {
        // No box can be shown without a display: the terminal is all there is.
        std::fprintf(stderr, "cellsim: cannot open a window: no X display (%s)\n",
                     no_display_reason().c_str());
        return 1;
    }
    install_keyboard();
    install_mouse();
    install_timer();
    install_int_ex(timer_tick, BPS_TO_TIMER(30));
    show_os_cursor(MOUSE_CURSOR_ARROW);
    if (!set_window_mode(size)) {
        const std::string reason = allegro_error;
        std::fprintf(stderr, "cellsim: cannot open a window of %d x %d pixels (%s)\n", size.width,
                     size.height, reason.c_str());
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        allegro_message("Unable to set any graphic mode\n%s\n", reason.c_str());
        return 1;
    }
    // X11 picks the pointer only once the window exists: ask again, or the window shows none.
    show_os_cursor(MOUSE_CURSOR_ARROW);
    set_palette(default_palette);
    return 0;
}

}  // namespace cellsim
