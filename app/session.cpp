#include "app/session.hpp"

namespace cellsim {

std::int32_t normalise_paint_type(std::int32_t paint_type, std::int32_t default_cell,
                                  std::int64_t type_count) {
    if (type_count <= 0) return 0;
    std::int64_t t = paint_type;
    if (t == default_cell) ++t;
    if (t < 0) t = type_count - 1;
    if (t > type_count - 1) t = 0;
    return static_cast<std::int32_t>(t);
}

void Session::normalise_paint_type(const Automaton& automaton) {
    paint_type = cellsim::normalise_paint_type(
        paint_type, automaton.default_cell, static_cast<std::int64_t>(automaton.cell_types.size()));
}

}  // namespace cellsim
