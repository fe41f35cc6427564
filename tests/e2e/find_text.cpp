// Where a text in the program's font stands in a screenshot, so that end-to-end scripts can read
// numbers the program draws.
//   find_text SHOT.rgb WIDTH HEIGHT R,G,B TEXT
// SHOT.rgb holds three bytes per pixel, row by row. Prints "x y" for each place where the text
// stands in that colour: every pixel of its box is the colour (within the palette's precision)
// exactly where the font sets one. Exit code 0 when found, 1 when not, 2 on bad arguments.
#include <allegro.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "files/bitmap_ptr.hpp"
#include "view/headless.hpp"

namespace {

bool parse(std::string_view s, int& value) {
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc{} && end == s.data() + s.size();
}

bool parse_colour(std::string_view s, int (&rgb)[3]) {
    for (int i = 0; i < 3; ++i) {
        const auto comma = s.find(',');
        if ((comma == std::string_view::npos) != (i == 2)) return false;
        if (!parse(s.substr(0, comma), rgb[i])) return false;
        if (comma != std::string_view::npos) s.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0, rgb[3] = {};
    if (argc != 6 || !parse(argv[2], width) || !parse(argv[3], height) ||
        !parse_colour(argv[4], rgb) || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: find_text SHOT.rgb WIDTH HEIGHT R,G,B TEXT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> shot{std::istreambuf_iterator<char>(in), {}};
    if (shot.size() != static_cast<std::size_t>(width) * height * 3) {
        std::fprintf(stderr, "find_text: %s is not %dx%d RGB\n", argv[1], width, height);
        return 2;
    }
    if (!cellsim::init_headless_allegro().ok) return 2;
    const std::string text = argv[5];
    const int w = text_length(font, text.c_str()), h = text_height(font);
    const cellsim::BitmapPtr mask(create_bitmap(w, h));
    clear_to_color(mask.get(), 0);
    textout_ex(mask.get(), font, text.c_str(), 0, 0, 1, 0);

    auto in_colour = [&](int x, int y) {
        const unsigned char* p = &shot[(static_cast<std::size_t>(y) * width + x) * 3];
        for (int c = 0; c < 3; ++c)
            if (std::abs(p[c] - rgb[c]) > 8) return false;
        return true;
    };
    auto stands_at = [&](int x, int y) {
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx)
                if ((getpixel(mask.get(), dx, dy) == 1) != in_colour(x + dx, y + dy)) return false;
        return true;
    };
    bool found = false;
    for (int y = 0; y + h <= height; ++y)
        for (int x = 0; x + w <= width; ++x)
            if (stands_at(x, y)) {
                std::printf("%d %d\n", x, y);
                found = true;
            }
    return found ? 0 : 1;
}
