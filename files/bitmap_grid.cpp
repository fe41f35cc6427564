/*
 * Turns a palette bitmap into the automaton's cells, one pixel to one cell. A path is read in two
 * steps, the header first and then the rest the header calls for, while bytes already in memory go
 * straight to the shared decoding step. That step checks header and run lengths, lets Allegro
 * decode through a read-only in-memory stream, maps each palette index to a cell type and replaces
 * the cells last, so a refused file changes nothing. Running out of memory while loading comes
 * back as an Outcome.
 */
#include "files/bitmap_grid.hpp"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/bitmap_header.hpp"
#include "files/bitmap_ptr.hpp"
#include "files/palette.hpp"
#include "files/text_grid.hpp"
#include "io/input_file.hpp"

namespace cellsim {

namespace {

// The cell each palette index loads as: the lowest type drawn in it, else type 0.
std::array<Cell, 256> cell_by_palette_index(const std::vector<CellType>& types) {
    std::array<Cell, 256> cells{};
    std::array<bool, 256> taken{};
    for (std::size_t j = 0; j < types.size(); ++j) {
        const int index = palette_index(types[j]);
        // The first type to claim an index keeps it: if types 2 and 5 both give index 40, pixels
        // of 40 load as 2. The index must lie in 0 to 255, the bounds of both arrays.
        if (!taken[index]) {
            taken[index] = true;
            cells[index] = to_cell(static_cast<std::int64_t>(j));
        }
    }
    return cells;
}

// Bytes in memory as the library's file type: its decoder reads them like a file, and past
// their end finds the end of a file, never other memory.
struct MemoryStream {
    // Borrowed, not copied: the buffer must outlive the stream. The position never passes
    // bytes.size(), which keeps the subtractions below from wrapping round.
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

MemoryStream& stream_of(void* userdata) { return *static_cast<MemoryStream*>(userdata); }

int memory_getc(void* userdata) {
    MemoryStream& s = stream_of(userdata);
    return s.at < s.bytes.size() ? s.bytes[s.at++] : EOF;
}

// Steps back without storing c, which is right as long as c is the byte just read.
int memory_ungetc(int c, void* userdata) {
    MemoryStream& s = stream_of(userdata);
    if (s.at == 0) return EOF;
    --s.at;
    return c;
}

long memory_fread(void* p, long n, void* userdata) {
    MemoryStream& s = stream_of(userdata);
    // Clamped at both ends: a negative n counts as 0, and with 12 bytes and at = 10 a request for
    // 4 yields 2.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0L)), s.bytes.size() - s.at);
    if (count > 0) std::memcpy(p, s.bytes.data() + s.at, count);
    s.at += count;
    return static_cast<long>(count);
}

int memory_fseek(void* userdata, int offset) {
    MemoryStream& s = stream_of(userdata);
    if (offset < 0) return -1;
    s.at += std::min(static_cast<std::size_t>(offset), s.bytes.size() - s.at);
    return 0;
}

int memory_feof(void* userdata) {
    const MemoryStream& s = stream_of(userdata);
    return s.at >= s.bytes.size();
}

int read_only_putc(int, void*) { return EOF; }
long read_only_fwrite(const void*, long, void*) { return 0; }
int no_error(void*) { return 0; }

// Closing does nothing because the stream is a local of decode; the entries must keep Allegro's
// order.
const PACKFILE_VTABLE memory_vtable = {no_error,  memory_getc,   memory_ungetc,     memory_fread,
                                 read_only_putc, read_only_fwrite, memory_fseek, memory_feof,
                                 no_error};

struct PackfileCloser {
    void operator()(PACKFILE* file) const { pack_fclose(file); }
};
using PackfilePtr = std::unique_ptr<PACKFILE, PackfileCloser>;

std::string not_found(const std::string& name) { return "FILE NOT FOUND: " + name; }

Outcome no_memory_for(const std::string& name) {
    return Outcome::no_memory("Not enough memory to load the grid file '" + name + "'.");
}

Outcome decode(Automaton& automaton, std::span<const std::uint8_t> file, const std::string& name) {
    const auto header =
        check_bitmap_header(file.first(std::min(file.size(), bitmap_header_bytes)), file.size());
    if (!header) return Outcome::failure(not_found(name));
    if (const auto problem = check_run_lengths(file, *header)) {
        return Outcome::failure("BAD GRID FILE: " + name + ": " + *problem);
    }
    // Declared before packfile so that it is destroyed after it: the packfile holds a pointer to
    // it until closed.
    MemoryStream stream{file};
    const PackfilePtr packfile(pack_fopen_vtable(&memory_vtable, &stream));
    if (!packfile) return no_memory_for(name);
    BitmapPtr image(load_bmp_pf(packfile.get(), nullptr));
    // The checks leave the library no reason to refuse but memory for the image.
    if (!image) return no_memory_for(name);
    // The copy below reads one byte per pixel as a palette index, so an image of another depth
    // cannot be used.
    if (bitmap_color_depth(image.get()) != 8) return Outcome::failure(not_found(name));

    const std::array<Cell, 256> cell_of = cell_by_palette_index(automaton.cell_types);
    // The smaller side wins: an image 640 wide with 500 loadable columns gives 500, and the true
    // size is kept for the warning.
    const std::int32_t columns = std::min(image->w, loadable_columns(automaton));
    const std::int32_t rows = std::min(image->h, loadable_rows(automaton));
    LoadedGrid loaded(columns, rows);
    loaded.file_columns = image->w;
    loaded.file_rows = image->h;
    for (std::int32_t y = 0; y < rows; ++y) {
        const unsigned char* line = image->line[y];
        for (std::int32_t x = 0; x < columns; ++x) loaded.at(x, y) = cell_of[line[x]];
    }
    replace_cells(automaton, loaded);
    Outcome done = Outcome::success();
    done.warning = cut_warning(name, loaded);
    return done;
}

}  // namespace

Outcome load_bitmap_grid_from_bytes(Automaton& automaton, std::span<const std::uint8_t> file,
                                    const std::string& name) {
    try {
        return decode(automaton, file, name);
    } catch (const std::bad_alloc&) {
        return no_memory_for(name);
    }
}

Outcome load_bitmap_grid(Automaton& automaton, const std::string& path) {
    try {
        InputFile file = InputFile::open(path);
        if (file.error() == InputError::NotRegular) {
            return Outcome::failure(not_regular_file_message(path, file.kind()));
        }
        if (!file) return Outcome::failure(not_found(path));
        // The header first: it says how much of the file the library can use.
        std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(file.size(), bitmap_header_bytes));
        // Takes bytes.data() anew at each call, since resizing the vector can move its storage.
        const auto span_of = [&](std::size_t from) {
            return std::span(reinterpret_cast<char*>(bytes.data()) + from, bytes.size() - from);
        };
        std::ptrdiff_t count = file.read_fully(span_of(0));
        if (count < 0) return Outcome::failure(not_found(path));
        // Drops the unread tail, so the header check does not take filler zeros for file content.
        bytes.resize(static_cast<std::size_t>(count));
        const auto header = check_bitmap_header(bytes, file.size());
        if (!header) return Outcome::failure(not_found(path));
        const std::size_t head = bytes.size();
        bytes.resize(std::min(file.size(), bitmap_bytes_read(*header)));
        count = file.read_fully(span_of(head));
        if (count < 0) return Outcome::failure(not_found(path));
        bytes.resize(head + static_cast<std::size_t>(count));  // a file cut short meanwhile is judged as it is
        return decode(automaton, bytes, path);
    } catch (const std::bad_alloc&) {
        return no_memory_for(path);
    }
}

}  // namespace cellsim
