#include "view/headless.hpp"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace cellsim {

Outcome init_headless_allegro() {
    static const Outcome started = [] {
        if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
            return Outcome::failure(std::string("Unable to start the image library\n") +
                                    allegro_error);
        }
        // The program's display mode: makecol then gives the same palette indices.
        set_color_depth(8);
        set_palette(default_palette);
        return Outcome::success();
    }();
    return started;
}

}  // namespace cellsim
