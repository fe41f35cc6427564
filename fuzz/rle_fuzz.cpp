// RLE patterns: read whole or in pieces alike, never more than the grid kept, and a pattern read
// is written and read back to the same cells.
#include <cstdint>
#include <string_view>

#include "files/rle.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first three bytes choose the grid and how the file arrives.
    const std::int32_t columns = data[0] % 64;
    const std::int32_t rows = data[1] % 64;
    const std::size_t piece = 1 + data[2] % 16;
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

    const cellsim::RleResult whole = cellsim::parse_rle(text, "f.rle", columns, rows, 7);
    cellsim::RleParser parser(columns, rows, 7);
    for (std::size_t at = 0; at < text.size() && !parser.done(); at += piece) {
        parser.feed(text.substr(at, piece));
    }
    const cellsim::RleResult pieces = parser.finish("f.rle");
    if (whole.outcome.ok != pieces.outcome.ok || whole.outcome.message != pieces.outcome.message ||
        whole.cells.values != pieces.cells.values || whole.rule != pieces.rule)
        __builtin_trap();
    if (!whole.outcome.ok) {
        if (!whole.cells.values.empty() || whole.outcome.message.empty()) __builtin_trap();
        return 0;
    }
    if (whole.cells.columns != columns || whole.cells.rows != rows) __builtin_trap();

    cellsim::Automaton automaton(columns, rows);
    automaton.width = columns;
    automaton.height = rows;
    automaton.cell_types.resize(3);
    cellsim::replace_cells(automaton, whole.cells);
    const std::string saved = cellsim::rle_text(automaton, whole.rule);
    const cellsim::RleResult again = cellsim::parse_rle(saved, "g.rle", columns, rows, 5);
    if (!again.outcome.ok || again.cells.values != whole.cells.values) __builtin_trap();
    return 0;
}
