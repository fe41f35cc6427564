/*
 * Turns the counts of a population series into the text of an SVG line chart. layout_of() scans
 * the series first and fixes the chart's height and the range of both axes; Layout then maps
 * generations and counts to coordinates for axes and lines alike. stats_svg() appends the parts to
 * one string in painting order, since SVG paints later elements over earlier ones: ground, axes,
 * lines, legend. points() thins long series by pixel column, and chart_column() repeats its
 * arithmetic so that a caller can find a generation's column.
 */
#include "files/chart_svg.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "files/whole_file.hpp"

namespace cellsim {

namespace {

// The length of the UTF-8 sequence starting at `text[i]` and its code point; 0 when the bytes
// are no valid sequence (a stray continuation byte, an overlong form, a surrogate, beyond
// U+10FFFF).
std::pair<std::size_t, char32_t> utf8_at(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {1, lead};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // The length is checked before the loop reads the continuation bytes, so a sequence cut short
    // by the end of the text gives 0 instead of a read past it. Leads above 0xF4 could start
    // nothing but code points beyond U+10FFFF.
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return {0, 0};
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
    // 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by the length. C1 81 decodes to
    // 0x41, below 0x80, and so is refused as overlong.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return {0, 0};
    }
    return {length, code};
}

// Text as XML character data: valid UTF-8 kept, markup escaped, bytes that are no character and
// characters XML forbids as '?', white space as blanks; cut to `limit` characters with an
// ellipsis. Not the rule writer's escaping: that one keeps every byte to be read back, where a
// label must be characters a viewer shows.
std::string xml_text(std::string_view text,
                     std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Tested while text is left, so a text of exactly `limit` characters stays whole; with a
        // limit of 22, one of 23 becomes 22 and the ellipsis.
        if (characters == limit) {
            out += "\u2026";
            break;
        }
        ++characters;
        const auto [length, code] = utf8_at(text, i);
        if (length == 0 || (code < 0x20 && code != '\t' && code != '\n' && code != '\r') ||
            code == 0xFFFE || code == 0xFFFF) {
            out += '?';
            // An invalid byte has length 0 and must still move on by one, or the loop would not
            // end; each such byte gives its own '?'. A well-formed but forbidden character is
            // passed over whole: U+FFFE, three bytes, gives one '?'.
            i += std::max<std::size_t>(length, 1);
            continue;
        }
        switch (code) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
            case '\n':
            case '\r':
                out += ' ';
                break;
            default:
                out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

// to_chars writes a decimal point whatever the locale; a decimal comma would split a coordinate in
// two, as commas separate x from y in the point lists. It adds no terminating null, so the end
// pointer gives the length.
std::string number(double v) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
    return std::string(buffer, end.ptr);
}

std::string hex(Rgb c) {
    constexpr char digits[] = "0123456789abcdef";
    std::string text = "#";
    for (std::uint8_t v : {c.r, c.g, c.b}) {
        text += digits[v >> 4];
        text += digits[v & 15];
    }
    return text;
}

// The step between ticks: 1, 2 or 5 times a power of ten, the smallest that cuts `range` into
// at most `most` parts.
std::int64_t tick_step(std::int64_t range, std::int64_t most) {
    // Tries 1, 2, 5, 10, 20, 50 and so on, with the remainder of the division dropped: for range
    // 27 and `most` 5 the quotients are 27, 13 and 5, so the step is 5. A range of 0 gives 1; the
    // step is at least 1, and callers divide by it.
    for (std::int64_t power = 1;; power *= 10) {
        for (std::int64_t m : {1, 2, 5}) {
            if (range / (m * power) <= most) return m * power;
        }
        // Stops before m * power could overflow: the powers tried end at 10^17, and if 5 * 10^17
        // is still too small the answer is 10^18.
        if (power > std::numeric_limits<std::int64_t>::max() / 100) return power * 10;
    }
}

// Where things go on the chart.
struct Layout {
    static constexpr double width = 860;
    static constexpr double plot_left = 90;
    static constexpr double plot_top = 44;
    static constexpr double plot_width = 560;
    static constexpr double below_plot = 64;
    static constexpr double legend_left = plot_left + plot_width + 24;
    static constexpr double legend_row = 20;
    double height = 460;
    // Stays 0 until layout_of() sets it; y() needs it, x() does not.
    double plot_height = 0;
    std::int64_t first = 0, last = 1;  // generations at the left and right edges
    std::int64_t top = 1;              // cells at the top edge

    // Needs last > first, or it divides by zero; layout_of() sees to that for the chart, the
    // caller for chart_column().
    double x(std::int64_t generation) const {
        return plot_left + static_cast<double>(generation - first) * plot_width /
                               static_cast<double>(last - first);
    }
    // SVG's y grows downwards, so the count is subtracted: 0 cells lie on the plot's bottom edge
    // and `top` cells on its top edge.
    double y(std::int64_t cells) const {
        return plot_top + plot_height -
               static_cast<double>(cells) * plot_height / static_cast<double>(top);
    }
};

// The points of one line: every sample while there are few; else, per horizontal pixel, the
// samples with the lowest and the highest count, in order.
template <typename Count>
std::string points(const PopulationSeries& series, const Layout& layout, Count count) {
    std::string text;
    auto put = [&](std::size_t sample) {
        if (!text.empty()) text += ' ';
        text += number(layout.x(series.generation(sample))) + "," + number(layout.y(count(sample)));
    };
    const std::size_t samples = series.samples();
    // Up to 1120 samples, two for each of the plot's 560 pixels, are drawn as they are.
    if (samples <= 2 * static_cast<std::size_t>(Layout::plot_width)) {
        for (std::size_t s = 0; s < samples; ++s) put(s);
        if (samples == 1) put(0);  // a dot, with the round line caps
        return text;
    }
    // The last generation lies on the right edge: counted with the pixel before it.
    auto pixel = [&](std::size_t s) {
        return std::min(
            static_cast<std::int64_t>(layout.x(series.generation(s)) - Layout::plot_left),
            static_cast<std::int64_t>(Layout::plot_width) - 1);
    };
    // Each round takes the run of neighbouring samples that share a pixel, so samples must come in
    // order of generation. `end` moves at least once, as the first sample matches itself. On equal
    // counts the earlier sample is kept.
    for (std::size_t start = 0; start < samples;) {
        std::size_t end = start, low = start, high = start;
        while (end < samples && pixel(end) == pixel(start)) {
            if (count(end) < count(low)) low = end;
            if (count(end) > count(high)) high = end;
            ++end;
        }
        // The two extremes go out in the order they were sampled, so that the line does not run
        // backwards within a pixel; a run of one constant count gives a single point.
        put(std::min(low, high));
        if (low != high) put(std::max(low, high));
        start = end;
    }
    return text;
}

// The same grey as the fallback in cell_colours(), but fixed here: the line stays grey even when
// the default cell names a type.
constexpr Rgb no_type_grey{150, 150, 150};

Layout layout_of(const PopulationSeries& series) {
    Layout layout;
    const std::size_t entries = series.names().size() + (series.any_no_type() ? 1 : 0);
    // The legend may need more room than the plot: 18 entries fit in the usual 460, while 25 need
    // 44 + 500 + 40 = 584. The plot grows with the chart.
    layout.height = std::max(
        460.0,
        std::ceil(Layout::plot_top + Layout::legend_row * static_cast<double>(entries) + 40));
    layout.plot_height = layout.height - Layout::plot_top - Layout::below_plot;
    if (series.samples() > 0) {
        layout.first = layout.last = series.generation(0);
        for (std::size_t s = 1; s < series.samples(); ++s) {
            layout.first = std::min(layout.first, series.generation(s));
            layout.last = std::max(layout.last, series.generation(s));
        }
        // A single generation would leave a range of 0, by which x() divides; widened by one, its
        // dot lies on the left edge.
        if (layout.last == layout.first) ++layout.last;
    }
    // Starts at 1, so that `top` is positive for y() even when there are no samples or all counts
    // are 0.
    std::int64_t most = 1;
    for (std::size_t s = 0; s < series.samples(); ++s) {
        for (std::size_t t = 0; t < series.names().size(); ++t)
            most = std::max(most, series.count(s, t));
        if (series.any_no_type()) most = std::max(most, series.no_type(s));
    }
    const std::int64_t step = tick_step(most, 5);
    // Rounded up to a whole step to leave the highest count inside the plot: 37 has step 10 and
    // gives 40.
    layout.top = (most + step - 1) / step * step;
    return layout;
}

void axes(std::string& svg, const Layout& l) {
    const double left = Layout::plot_left, right = Layout::plot_left + Layout::plot_width;
    // Worked out from the rounded top, so the step can differ from the one in layout_of(): a
    // highest count of 27 gives step 5 and top 30 there, and 30 gives step 10 here. Zero gets a
    // label below but no grid line, as the frame's bottom edge lies there.
    const double top = Layout::plot_top, bottom = Layout::plot_top + l.plot_height;
    // Counts: grid lines across, labels at the left.
    const std::int64_t cell_step = tick_step(l.top, 5);
    svg += "<g stroke=\"#dddddd\">\n";
    for (std::int64_t c = cell_step; c <= l.top; c += cell_step) {
        svg += "<line x1=\"" + number(left) + "\" y1=\"" + number(l.y(c)) + "\" x2=\"" +
               number(right) + "\" y2=\"" + number(l.y(c)) + "\"/>\n";
    }
    svg += "</g>\n<g text-anchor=\"end\">\n";
    for (std::int64_t c = 0; c <= l.top; c += cell_step) {
        svg += "<text x=\"" + number(left - 8) + "\" y=\"" + number(l.y(c) + 4) + "\">" +
               std::to_string(c) + "</text>\n";
    }
    // Generations: ticks and labels below.
    const std::int64_t range = l.last - l.first;
    const std::int64_t generation_step = tick_step(range, 8);
    // The first multiple of the step at or after `first`. Integer division cuts towards zero,
    // which already rounds a negative number up: with step 5, -7 gives -5, while 7 needs the added
    // 4 to give 10.
    const std::int64_t first_tick =
        l.first >= 0 ? (l.first + generation_step - 1) / generation_step * generation_step
                     : l.first / generation_step * generation_step;
    svg += "</g>\n<g text-anchor=\"middle\">\n";
    for (std::int64_t g = first_tick; g <= l.last; g += generation_step) {
        const std::string x = number(l.x(g));
        svg += "<line x1=\"" + x + "\" y1=\"" + number(bottom) + "\" x2=\"" + x + "\" y2=\"" +
               number(bottom + 5) + "\" stroke=\"#555555\"/>\n";
        svg += "<text x=\"" + x + "\" y=\"" + number(bottom + 19) + "\">" + std::to_string(g) +
               "</text>\n";
    }
    svg += "</g>\n";
    svg += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" +
           number(Layout::plot_width) + "\" height=\"" + number(l.plot_height) +
           "\" fill=\"none\" stroke=\"#555555\"/>\n";
    svg += "<text x=\"" + number(left + Layout::plot_width / 2) + "\" y=\"" + number(bottom + 44) +
           "\" text-anchor=\"middle\">generation</text>\n";
    const std::string middle = number(top + l.plot_height / 2);
    svg += "<text x=\"24\" y=\"" + middle + "\" text-anchor=\"middle\" transform=\"rotate(-90 24 " +
           middle + ")\">cells</text>\n";
}

struct Line {
    std::string name;
    Rgb colour;
    bool dashed;
};

}  // namespace

std::string stats_svg(const PopulationSeries& series, FileNotes notes) {
    const Layout l = layout_of(series);
    const std::string title = "Cells of each type by generation";
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const auto& [key, value] : notes) {
        // A comment may hold no "--" and no line break a reader would keep.
        std::string text = key + ": " + value;
        // Searches again after each replacement, because a longer run leaves a new pair behind:
        // "---" becomes "- --", then "- - -".
        for (std::size_t at; (at = text.find("--")) != std::string::npos;) text.replace(at, 2, "- -");
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        if (!text.empty() && text.back() == '-') text += ' ';
        svg += "<!-- " + text + " -->\n";
    }
    const std::string width = std::to_string(static_cast<int>(Layout::width));
    const std::string height = std::to_string(static_cast<int>(l.height));
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height +
           "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#222222\">\n";
    svg += "<title>" + title + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + number(Layout::plot_left + Layout::plot_width / 2) +
           "\" y=\"26\" text-anchor=\"middle\" font-size=\"15\">" + title + "</text>\n";
    axes(svg, l);

    // Types keep their index, and the line for cells of no type comes last; the choice of counts
    // below relies on that order, and the legend follows it.
    std::vector<Line> lines;
    for (std::size_t t = 0; t < series.names().size(); ++t) {
        lines.push_back({series.names()[t], series.colours()[t], false});
    }
    if (series.any_no_type()) lines.push_back({no_type_name, no_type_grey, true});
    // Each line drawn twice: a dark, wider outline under the colour keeps light colours visible.
    svg += "<g fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string at =
            i < series.names().size()
                ? points(series, l, [&](std::size_t s) { return series.count(s, i); })
                : points(series, l, [&](std::size_t s) { return series.no_type(s); });
        // Begins with the quote that closes stroke-width and leaves its own value open, for the
        // quote that follows at both places of use.
        const std::string dash = lines[i].dashed ? "\" stroke-dasharray=\"6 4" : "";
        svg += "<polyline points=\"" + at +
               "\" stroke=\"#000000\" stroke-opacity=\"0.6\" stroke-width=\"4" + dash + "\"/>\n";
        // The title child carries the full name, which viewers can show as a tooltip; the legend
        // cuts it to 22 characters.
        svg += "<polyline points=\"" + at + "\" stroke=\"" + hex(lines[i].colour) +
               "\" stroke-width=\"2" + dash + "\"><title>" + xml_text(lines[i].name) +
               "</title></polyline>\n";
    }
    svg += "</g>\n";

    svg += "<g>\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = Layout::plot_top + Layout::legend_row * static_cast<double>(i);
        svg += "<rect x=\"" + number(Layout::legend_left) + "\" y=\"" + number(y) +
               "\" width=\"14\" height=\"14\" fill=\"" + hex(lines[i].colour) +
               "\" stroke=\"#000000\"/>\n";
        svg += "<text x=\"" + number(Layout::legend_left + 20) + "\" y=\"" + number(y + 11.5) +
               "\">" + xml_text(lines[i].name, 22) + "</text>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

// Only x() is used, so the rest of the layout keeps its defaults. For generations 0 to 1120,
// generation 560 falls in column 280, and 1120 would reach 560 but is held to 559, the last
// column.
std::int64_t chart_column(std::int64_t first, std::int64_t last, std::int64_t generation) {
    Layout layout;
    layout.first = first;
    layout.last = last;
    // As points() finds a sample's pixel.
    return std::min(static_cast<std::int64_t>(layout.x(generation) - Layout::plot_left),
                    static_cast<std::int64_t>(Layout::plot_width) - 1);
}

Outcome save_stats_svg(const PopulationSeries& series, const std::string& path, FileNotes notes) {
    return write_whole_file(path, stats_svg(series, notes));
}

}  // namespace cellsim
