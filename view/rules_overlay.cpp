/*
 * Lays out rule descriptions as lines of text and draws one screenful of them. A caller gets the
 * width from overlay_columns, passes it to rules_overlay_lines, and hands the result to
 * draw_rules_overlay with the first line to show. The scroll position stays with the caller, and
 * overlay_rows gives the same page size that the drawing uses. The layout depends on the width, so
 * lines made for one bitmap width may not fit another.
 */
#include "view/rules_overlay.hpp"

#include <allegro.h>

#include <algorithm>

namespace cellsim {

namespace {

constexpr int kMargin = 8;
constexpr int kCharWidth = 8;
constexpr int kLineHeight = 10;
constexpr int kTop = kMargin + 16;  // below the title
constexpr int kSwatch = 8;
constexpr std::size_t kSwatchColumns = 2;  // the swatch and a space, before a heading's name
const std::string kRuleIndent = "  ";
const std::string kWrapIndent = "      ";

// Pieces of `text`, the first at most `first_columns` long and the rest `columns`, cut at the
// last space that allows it.
std::vector<std::string> wrap(const std::string& text, std::size_t first_columns,
                              std::size_t columns) {
    // With room for 3, "abc def" gives "abc" and "def": the search includes the character just
    // past the room, so a word that fills the line exactly stays whole. Empty text gives one empty
    // piece.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // At least one character a piece, or a width of 0 would never move start forward.
    std::size_t room = std::max<std::size_t>(first_columns, 1);
    while (text.size() - start > room) {
        std::size_t cut = text.rfind(' ', start + room);
        // No space after start means a word longer than the line, which is cut at the full width.
        if (cut == std::string::npos || cut <= start) cut = start + room;
        pieces.push_back(text.substr(start, cut - start));
        start = cut;
        while (start < text.size() && text[start] == ' ') ++start;
        room = std::max<std::size_t>(columns, 1);
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// What is left of `columns` after `used` of them.
std::size_t room_after(std::size_t columns, std::size_t used) {
    // The comparison comes first because an unsigned subtraction below zero would wrap to a huge
    // width.
    return columns > used ? columns - used : 1;
}

}  // namespace

std::vector<OverlayLine> rules_overlay_lines(const std::vector<TypeInWords>& types,
                                             std::size_t columns) {
    std::vector<OverlayLine> lines;
    for (const TypeInWords& type : types) {
        const std::size_t name_room = room_after(columns, kSwatchColumns);
        // Each piece of a long name is a heading of its own, so the swatch is repeated beside it.
        for (const std::string& piece : wrap(type.name, name_room, name_room))
            lines.push_back({piece, true, type.r, type.g, type.b});
        std::vector<std::string> rules = type.rules;
        if (rules.empty()) rules.push_back("no rules: stays as it is");
        for (const std::string& rule : rules) {
            // Lines after the first stand further in, under the first line's words.
            const std::vector<std::string> pieces =
                wrap(rule, room_after(columns, kRuleIndent.size()),
                     room_after(columns, kWrapIndent.size()));
            for (std::size_t i = 0; i < pieces.size(); ++i)
                lines.push_back({(i == 0 ? kRuleIndent : kWrapIndent) + pieces[i]});
        }
    }
    return lines;
}

// A bitmap 640 wide holds (640 - 16) / 8 = 78 characters.
std::size_t overlay_columns(int bitmap_width) {
    return static_cast<std::size_t>(std::max(1, (bitmap_width - 2 * kMargin) / kCharWidth));
}

// For a height of 480 this is (480 - 24 - 8) / 10 - 1 = 43, and never less than 1.
std::size_t overlay_rows(int bitmap_height) {
    // The last line says how to scroll and whether there is more.
    return static_cast<std::size_t>(std::max(1, (bitmap_height - kTop - kMargin) / kLineHeight - 1));
}

void draw_rules_overlay(BITMAP* b, const std::vector<OverlayLine>& lines, std::size_t first,
                        const char* title) {
    const int white = makecol(255, 255, 255), yellow = makecol(255, 255, 0);
    clear_to_color(b, makecol(0, 0, 0));
    textout_ex(b, font, title ? title : "The rules in words (any key but the arrows closes this)",
               kMargin, kMargin, yellow, -1);
    const std::size_t rows = overlay_rows(b->h);
    int y = kTop;
    for (std::size_t i = first; i < lines.size() && i < first + rows; ++i, y += kLineHeight) {
        const OverlayLine& line = lines[i];
        int x = kMargin;
        if (line.heading) {
            // The grey frame keeps a black type's swatch visible on the black background; the
            // colour fills the 6 by 6 pixels inside.
            rect(b, x, y, x + kSwatch - 1, y + kSwatch - 1, makecol(128, 128, 128));
            rectfill(b, x + 1, y + 1, x + kSwatch - 2, y + kSwatch - 2,
                     makecol(line.r, line.g, line.b));
            x += static_cast<int>(kSwatchColumns) * kCharWidth;
        }
        textout_ex(b, font, line.text.c_str(), x, y, line.heading ? yellow : white, -1);
    }
    if (first > 0 || first + rows < lines.size()) {
        const std::string where = "lines " + std::to_string(first + 1) + "-" +
                                  std::to_string(std::min(first + rows, lines.size())) + " of " +
                                  std::to_string(lines.size()) + ": arrows, Page Up/Down, wheel";
        textout_ex(b, font, where.c_str(), kMargin, kTop + static_cast<int>(rows) * kLineHeight,
                   yellow, -1);
    }
}

}  // namespace cellsim
