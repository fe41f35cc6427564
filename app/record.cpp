#include "app/record.hpp"

#include <allegro.h>

#include <cstdio>
#include <filesystem>

#include "files/png.hpp"

namespace cellsim {

namespace {

// The image writers take a model: a picture's pixels are its cells, the palette's 256 entries
// its types, so that each pixel keeps the colour it was drawn in.
void take_picture(BITMAP* bitmap, std::unique_ptr<Automaton>& picture) {
    if (!picture || picture->window_width() != bitmap->w ||
        picture->window_height() != bitmap->h) {
        picture = std::make_unique<Automaton>(bitmap->w, bitmap->h);
        picture->width = bitmap->w;
        picture->height = bitmap->h;
    }
    PALETTE palette;
    get_palette(palette);
    picture->cell_types.resize(256);
    for (std::size_t i = 0; i < 256; ++i) {
        // The palette's channels have six bits.
        const auto eight = [](unsigned char c) { return static_cast<std::uint8_t>(c * 255 / 63); };
        picture->cell_types[i].r = eight(palette[i].r);
        picture->cell_types[i].g = eight(palette[i].g);
        picture->cell_types[i].b = eight(palette[i].b);
    }
    for (int y = 0; y < bitmap->h; ++y)
        for (int x = 0; x < bitmap->w; ++x)
            picture->cells.set_cell(x, y, to_cell(getpixel(bitmap, x, y)));
}

}  // namespace

std::string unused_name(const std::string& prefix, const std::string& extension) {
    std::error_code error;
    for (int n = 1; n <= 999; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "-%03d", n);
        const std::string path = prefix + name + extension;
        if (!std::filesystem::exists(path, error)) return path;
    }
    return prefix + extension;
}

Outcome save_window_png(BITMAP* bitmap, const std::string& path) {
    std::unique_ptr<Automaton> picture;
    take_picture(bitmap, picture);
    // The window's pixels are no grid: L reads the file by its colours, as any picture.
    return save_png(*picture, path, {.cell_values = false});
}

// Frames come as fast as the window is drawn, 30 a second.
WindowRecording::WindowRecording(std::string path)
    : path_(std::move(path)), writer_(path_, GifOptions{1, 3}) {}

Outcome WindowRecording::add(BITMAP* bitmap) {
    take_picture(bitmap, picture_);
    return writer_.add_frame(*picture_);
}

Outcome WindowRecording::finish() { return writer_.finish(); }

}  // namespace cellsim
