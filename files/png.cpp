#include "files/png.hpp"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "files/default_palette.hpp"
#include "files/grid_pixels.hpp"
#include "files/whole_file.hpp"

namespace cellsim {

namespace {

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Spng = std::unique_ptr<spng_ctx, SpngFree>;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

bool encode(const GridPixels& pixels, std::FILE* file, int compression_level) {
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
        const Rgb c = palette_colours()[i];
        plte.entries[i] = {c.r, c.g, c.b, 0};
    }
    // Rows of palette entries gain nothing from the filters, which cost time.
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0 || spng_set_plte(ctx.get(), &plte) != 0 ||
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

// Interlaced images spread every row over seven passes; they are decoded whole into the rows
// the grid keeps, and refused beyond this many bytes of them.
constexpr std::size_t max_interlaced_bytes = std::size_t{256} << 20;

// Ancillary chunks (text, colour profiles) that the decoder keeps in memory: a few megabytes are
// plenty for any image, and the limit stops a file from claiming gigabytes of them.
constexpr std::size_t max_chunk_cache = std::size_t{8} << 20;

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
    std::size_t image_bytes = 0;
    if (const int status = spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &image_bytes)) {
        return failed(problem_of(status));
    }
    const std::size_t row_bytes = image_bytes / ihdr.height;
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    if (interlaced && row_bytes * static_cast<std::size_t>(rows) > max_interlaced_bytes) {
        return failed("an interlaced image too large to read (" + std::to_string(ihdr.width) +
                      " x " + std::to_string(ihdr.height) + " pixels)");
    }
    if (const int status =
            spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE)) {
        return failed(problem_of(status));
    }

    std::vector<std::uint8_t> kept(row_bytes * static_cast<std::size_t>(interlaced ? rows : 1));
    std::vector<std::uint8_t> spare(row_bytes);
    LoadedGrid cells(columns, rows);
    const std::array<Cell, 256> cell_of = cells_of_palette_entries(types);
    PaletteMatcher matcher;
    auto take_row = [&](const std::uint8_t* rgb, std::int32_t y) {
        for (std::int32_t x = 0; x < columns; ++x, rgb += 3) {
            cells.at(x, y) = cell_of[matcher.entry(Rgb{rgb[0], rgb[1], rgb[2]})];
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
        for (std::int32_t y = 0; y < rows; ++y) {
            take_row(kept.data() + static_cast<std::size_t>(y) * row_bytes, y);
        }
    } else {
        // Rows are decoded in order; those below the grid are never decoded.
        for (std::int32_t y = 0; y < rows && status == 0; ++y) {
            status = spng_decode_row(ctx, kept.data(), row_bytes);
            if (status == 0 || status == SPNG_EOI) take_row(kept.data(), y);
        }
        if (status != 0 && status != SPNG_EOI) return failed(problem_of(status));
    }
    return {Outcome::success(), std::move(cells)};
}

}  // namespace

Outcome save_png(const Automaton& automaton, const std::string& path, const PngOptions& options) {
    const std::string not_saved = "FILE NOT SAVED: " + path;
    const GridPixels pixels(automaton, options.scale);
    if (const std::string problem = pixels.problem(); !problem.empty()) {
        return Outcome::failure(not_saved + " (" + problem + ")");
    }
    const bool written = replace_file_through_stream(
        path, [&](std::FILE* file) { return encode(pixels, file, options.compression_level); });
    return written ? Outcome::success() : Outcome::failure(not_saved);
}

ImageGridResult read_png_grid(std::span<const std::uint8_t> bytes, const std::string& name,
                              std::int32_t max_columns, std::int32_t max_rows,
                              const std::vector<CellType>& types) {
    const ImageGridResult not_png{Outcome::failure(bad_file(name, "not a PNG image")),
                                  LoadedGrid{}};
    if (!has_png_signature(bytes)) return not_png;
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
    Spng ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_file(ctx.get(), file.get()) != 0) return not_found;
    return decode(ctx.get(), path, max_columns, max_rows, types);
}

Outcome load_png_grid(Automaton& automaton, const std::string& path) {
    ImageGridResult result = read_png_grid_file(path, loadable_columns(automaton),
                                                loadable_rows(automaton), automaton.cell_types);
    if (result.outcome) replace_cells(automaton, result.cells);
    return result.outcome;
}

}  // namespace cellsim
