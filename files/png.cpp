#include "files/png.hpp"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "files/default_palette.hpp"
#include "files/grid_pixels.hpp"
#include "files/whole_file.hpp"
#include "io/stream_file.hpp"

namespace cellsim {

namespace {

// The text chunk that marks a PNG whose palette entries are cell values: such a file loads by
// entry, whatever colours the types share; any other PNG loads by colour.
constexpr std::string_view cell_values_keyword = "cellsim";
constexpr std::string_view cell_values_text = "palette entry = cell value";

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Spng = std::unique_ptr<spng_ctx, SpngFree>;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

bool encode(const GridPixels& pixels, std::FILE* file, int compression_level, bool cell_values, FileNotes notes) {
    Spng ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx || spng_set_png_file(ctx.get(), file) != 0) return false;
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(pixels.width());
    ihdr.height = static_cast<std::uint32_t>(pixels.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = 256;
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb c = pixels.palette()[i];
        plte.entries[i] = {c.r, c.g, c.b, 0};
    }
    spng_text marker{};
    std::copy_n(cell_values_keyword.data(), cell_values_keyword.size(), marker.keyword);
    marker.type = SPNG_TEXT;
    std::string marker_text(cell_values_text);
    marker.length = marker_text.size();
    marker.text = marker_text.data();
    std::vector<spng_text> texts;
    if (cell_values) texts.push_back(marker);
    std::vector<std::string> note_texts;  // kept alive until the image is encoded
    note_texts.reserve(notes.size());
    for (const auto& [key, value] : notes) {
        spng_text note{};
        const std::size_t length = std::min<std::size_t>(key.size(), sizeof note.keyword - 1);
        if (length == 0) continue;
        std::copy_n(key.data(), length, note.keyword);
        note.type = SPNG_TEXT;
        note_texts.push_back(value);
        note.length = note_texts.back().size();
        note.text = note_texts.back().data();
        texts.push_back(note);
    }
    // Rows of palette entries gain nothing from the filters, which cost time.
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0 || spng_set_plte(ctx.get(), &plte) != 0 ||
        (!texts.empty() && spng_set_text(ctx.get(), texts.data(), static_cast<std::uint32_t>(texts.size())) != 0) ||
        spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, compression_level) != 0 ||
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE) != 0 ||
        spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0) {
        return false;
    }
    int status = 0;
    pixels.for_each_row([&](std::span<std::uint8_t> row) {
        status = spng_encode_row(ctx.get(), row.data(), row.size());
        return status == 0;
    });
    return status == SPNG_EOI;  // the last row ends the image
}

std::string bad_file(const std::string& name, const std::string& problem) {
    return "BAD GRID FILE: " + name + ": " + problem;
}

std::string problem_of(int status) {
    switch (status) {
        case SPNG_ESIGNATURE:
            return "not a PNG image";
        case SPNG_IO_EOF:
        case SPNG_EOF:
            return "the file ends in the middle of the image";
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
            return "the image is larger than " + std::to_string(max_image_side) + " pixels a side";
        case SPNG_IO_ERROR:
            return "the file cannot be read";
        default:
            return std::string("a damaged PNG image (") + spng_strerror(status) + ")";
    }
}

// The eight bytes every PNG file begins with. Checked before the decoder sees a file: it reads
// more than these at once and would call a short text file a cut image.
constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool has_png_signature(std::span<const std::uint8_t> head) {
    return head.size() >= png_signature.size() &&
           std::equal(png_signature.begin(), png_signature.end(), head.begin());
}

// Reads up to `size` bytes in order; fewer only at the end of the file.
using ByteSource = std::function<std::size_t(std::uint8_t* into, std::size_t size)>;

std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Every chunk after the signature, whole and with its check sum, up to the end chunk. The decoder
// stops at the last row the grid keeps and would never see damage or a cut beyond it; a check sum
// costs a small fraction of what decompressing the same bytes would.
std::optional<std::string> check_chunks(const ByteSource& read) {
    std::array<std::uint8_t, png_signature.size()> signature{};
    if (read(signature.data(), signature.size()) != signature.size()) {
        return "not a PNG image";
    }
    std::vector<std::uint8_t> block(std::size_t{64} << 10);
    std::uint64_t at = signature.size();
    for (;;) {
        std::array<std::uint8_t, 8> head{};
        const std::size_t got = read(head.data(), head.size());
        if (got == 0) return "the file ends before the image's end chunk (IEND)";
        if (got != head.size()) return "the file ends in the middle of the image";
        const std::uint32_t length = big_endian(head.data());
        const std::string type(reinterpret_cast<const char*>(head.data() + 4), 4);
        if (length > 0x7FFFFFFFu) {
            return "a damaged PNG image (chunk " + type + " at byte " + std::to_string(at) +
                   " claims " + std::to_string(length) + " bytes)";
        }
        uLong crc = crc32(0L, head.data() + 4, 4);
        for (std::uint32_t left = length; left > 0;) {
            const std::size_t want = std::min<std::size_t>(left, block.size());
            if (read(block.data(), want) != want) return "the file ends in the middle of the image";
            crc = crc32(crc, block.data(), static_cast<uInt>(want));
            left -= static_cast<std::uint32_t>(want);
        }
        std::array<std::uint8_t, 4> stored{};
        if (read(stored.data(), stored.size()) != stored.size()) {
            return "the file ends in the middle of the image";
        }
        // Damage to an ancillary chunk (a lower-case first letter) loses nothing of the grid.
        const bool critical = (head[4] & 0x20) == 0;
        if (critical && big_endian(stored.data()) != static_cast<std::uint32_t>(crc)) {
            return "a damaged PNG image (chunk " + type + " at byte " + std::to_string(at) +
                   " fails its check sum)";
        }
        if (type == "IEND") return std::nullopt;
        at += 12 + std::uint64_t{length};
    }
}

// Interlaced images spread every row over seven passes and are decoded whole: refused beyond
// this many pixels, or four times the cells the grid keeps when that is more (a 4096 x 4096
// image takes about a second), and beyond this many bytes of the rows the grid keeps.
constexpr std::uint64_t max_interlaced_pixels = std::uint64_t{1} << 24;
constexpr std::size_t max_interlaced_bytes = std::size_t{256} << 20;

// Ancillary chunks (text, colour profiles) that the decoder keeps in memory: a few megabytes are
// plenty for any image, and the limit stops a file from claiming gigabytes of them.
constexpr std::size_t max_chunk_cache = std::size_t{8} << 20;

// Whether the file carries the mark of a PNG written here, with the palette that goes with it.
bool holds_cell_values(spng_ctx* ctx, const spng_ihdr& ihdr, const spng_plte& plte) {
    if (ihdr.color_type != SPNG_COLOR_TYPE_INDEXED || ihdr.bit_depth != 8 ||
        plte.n_entries != 256) {
        return false;
    }
    std::uint32_t count = 0;
    if (spng_get_text(ctx, nullptr, &count) != 0 || count == 0) return false;
    std::vector<spng_text> texts(count);
    if (spng_get_text(ctx, texts.data(), &count) != 0) return false;
    return std::any_of(texts.begin(), texts.end(), [](const spng_text& text) {
        return text.type == SPNG_TEXT && std::string_view(text.keyword) == cell_values_keyword &&
               std::string_view(text.text, text.length) == cell_values_text;
    });
}

ImageGridResult decode(spng_ctx* ctx, const std::string& name, std::int32_t max_columns,
                       std::int32_t max_rows, const std::vector<CellType>& types) {
    auto failed = [&name](const std::string& problem) {
        return ImageGridResult{Outcome::failure(bad_file(name, problem)), LoadedGrid{}};
    };
    spng_set_image_limits(ctx, max_image_side, max_image_side);
    spng_set_chunk_limits(ctx, max_chunk_cache, max_chunk_cache);
    spng_ihdr ihdr{};
    if (const int status = spng_get_ihdr(ctx, &ihdr)) return failed(problem_of(status));

    const std::int32_t columns = std::clamp(static_cast<std::int32_t>(ihdr.width), 0, max_columns);
    const std::int32_t rows = std::clamp(static_cast<std::int32_t>(ihdr.height), 0, max_rows);
    const bool indexed = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    if (indexed) {
        if (const int status = spng_get_plte(ctx, &plte)) return failed(problem_of(status));
    }
    // Palette images as their entries, each checked against the palette; others as colours.
    const int format = indexed ? SPNG_FMT_PNG : SPNG_FMT_RGB8;
    std::size_t image_bytes = 0;
    if (const int status = spng_decoded_image_size(ctx, format, &image_bytes)) {
        return failed(problem_of(status));
    }
    const std::size_t row_bytes = image_bytes / ihdr.height;
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const std::uint64_t pixels = std::uint64_t{ihdr.width} * ihdr.height;
    const std::uint64_t kept_cells = std::uint64_t(columns) * std::uint64_t(rows);
    if (interlaced && (pixels > std::max(max_interlaced_pixels, 4 * kept_cells) ||
                       row_bytes * static_cast<std::size_t>(rows) > max_interlaced_bytes)) {
        return failed("an interlaced image too large to read (" + std::to_string(ihdr.width) +
                      " x " + std::to_string(ihdr.height) + " pixels)");
    }
    const bool cell_values = holds_cell_values(ctx, ihdr, plte);
    if (const int status = spng_decode_image(ctx, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE)) {
        return failed(problem_of(status));
    }

    std::vector<std::uint8_t> kept(row_bytes * static_cast<std::size_t>(interlaced ? rows : 1));
    std::vector<std::uint8_t> spare(row_bytes);
    LoadedGrid cells(columns, rows);
    cells.file_columns = ihdr.width;
    cells.file_rows = ihdr.height;
    const std::array<Cell, 256> cell_of = cells_of_palette_entries(types);
    PaletteMatcher matcher;
    std::optional<std::string> problem;
    // The entry of pixel x of a row of entries of bit_depth bits, packed from the high bits.
    const unsigned depth = ihdr.bit_depth;
    auto entry_at = [depth](const std::uint8_t* row, std::uint32_t x) {
        if (depth == 8) return row[x];
        const std::uint32_t bit = x * depth;
        const unsigned mask = (1u << depth) - 1;
        return static_cast<std::uint8_t>(row[bit / 8] >> (8 - depth - bit % 8) & mask);
    };
    auto take_row = [&](const std::uint8_t* row, std::int32_t y) {
        if (!indexed) {
            const std::uint8_t* rgb = row;
            for (std::int32_t x = 0; x < columns; ++x, rgb += 3) {
                cells.at(x, y) = cell_of[matcher.entry(Rgb{rgb[0], rgb[1], rgb[2]})];
            }
            return;
        }
        for (std::uint32_t x = 0; x < ihdr.width; ++x) {
            const std::uint8_t entry = entry_at(row, x);
            if (entry >= plte.n_entries) {
                problem = "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                          ") is palette entry " + std::to_string(entry) + " of a palette of " +
                          std::to_string(plte.n_entries);
                return;
            }
            if (x >= static_cast<std::uint32_t>(columns)) continue;
            const spng_plte_entry& c = plte.entries[entry];
            cells.at(static_cast<std::int32_t>(x), y) =
                cell_values ? to_cell(entry) : cell_of[matcher.entry(Rgb{c.red, c.green, c.blue})];
        }
    };
    // A progressive decoder returns SPNG_EOI with the image's last row.
    int status = 0;
    if (interlaced) {
        while (status == 0) {
            spng_row_info info{};
            if ((status = spng_get_row_info(ctx, &info)) != 0) break;
            const auto y = static_cast<std::size_t>(info.row_num);
            std::uint8_t* into =
                y < static_cast<std::size_t>(rows) ? kept.data() + y * row_bytes : spare.data();
            status = spng_decode_row(ctx, into, row_bytes);
        }
        if (status != SPNG_EOI) return failed(problem_of(status));
        for (std::int32_t y = 0; y < rows && !problem; ++y) {
            take_row(kept.data() + static_cast<std::size_t>(y) * row_bytes, y);
        }
    } else {
        // Rows are decoded in order; those below the grid are never decoded.
        for (std::int32_t y = 0; y < rows && status == 0 && !problem; ++y) {
            status = spng_decode_row(ctx, kept.data(), row_bytes);
            if (status == 0 || status == SPNG_EOI) take_row(kept.data(), y);
        }
        if (status != 0 && status != SPNG_EOI) return failed(problem_of(status));
    }
    if (problem) return failed(*problem);
    return {Outcome::success(), std::move(cells)};
}

}  // namespace

Outcome save_png(const Automaton& automaton, const std::string& path, const PngOptions& options) {
    const GridPixels pixels(automaton, options.scale);
    if (const std::string problem = pixels.problem(); !problem.empty()) {
        return not_saved(path, problem);
    }
    const std::error_code error = replace_file_through_stream(
        path, [&](std::FILE* file) { return encode(pixels, file, options.compression_level, options.cell_values, options.notes); });
    return error ? not_saved(path, error) : Outcome::success();
}

ImageGridResult read_png_grid(std::span<const std::uint8_t> bytes, const std::string& name,
                              std::int32_t max_columns, std::int32_t max_rows,
                              const std::vector<CellType>& types) {
    const ImageGridResult not_png{Outcome::failure(bad_file(name, "not a PNG image")),
                                  LoadedGrid{}};
    if (!has_png_signature(bytes)) return not_png;
    std::size_t at = 0;
    const auto problem = check_chunks([&](std::uint8_t* into, std::size_t size) {
        const std::size_t count = std::min(size, bytes.size() - at);
        std::copy_n(bytes.data() + at, count, into);
        at += count;
        return count;
    });
    if (problem) return {Outcome::failure(bad_file(name, *problem)), LoadedGrid{}};
    Spng ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return not_png;
    return decode(ctx.get(), name, max_columns, max_rows, types);
}

ImageGridResult read_png_grid_file(const std::string& path, std::int32_t max_columns,
                                   std::int32_t max_rows, const std::vector<CellType>& types) {
    const ImageGridResult not_found{Outcome::failure("FILE NOT FOUND: " + path), LoadedGrid{}};
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return not_found;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return not_found;
    std::array<std::uint8_t, png_signature.size()> head{};
    const std::size_t count = std::fread(head.data(), 1, head.size(), file.get());
    if (std::ferror(file.get())) return not_found;
    if (!has_png_signature(std::span(head.data(), count))) {
        return {Outcome::failure(bad_file(path, "not a PNG image")), LoadedGrid{}};
    }
    std::rewind(file.get());
    const auto problem = check_chunks([&](std::uint8_t* into, std::size_t size) {
        return std::fread(into, 1, size, file.get());
    });
    if (std::ferror(file.get())) return not_found;
    if (problem) return {Outcome::failure(bad_file(path, *problem)), LoadedGrid{}};
    std::rewind(file.get());
    Spng ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_file(ctx.get(), file.get()) != 0) return not_found;
    return decode(ctx.get(), path, max_columns, max_rows, types);
}

Outcome load_png_grid(Automaton& automaton, const std::string& path) {
    ImageGridResult result = read_png_grid_file(path, loadable_columns(automaton),
                                                loadable_rows(automaton), automaton.cell_types);
    if (result.outcome) {
        replace_cells(automaton, result.cells);
        result.outcome.warning = cut_warning(path, result.cells);
    }
    return result.outcome;
}

}  // namespace cellsim
