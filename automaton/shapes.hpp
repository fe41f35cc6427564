// The neighbourhood shapes, one row each in kShapes: the rule loader and writer, the rule checks,
// rule strings, the exact counter, the step's row sums and the tests' oracle all read it. The fast counting code still names each
// shape in a switch of its own (each shape has its own algorithm there); those switches have
// no default, so a shape added here makes the compiler list every place that must learn it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace cellsim {

// Stored as a signed 32-bit number; a value that is_shape() refuses selects no position at all.
// A new shape takes the next value, raises kShapeCount and gets its row in kShapes.
enum NeighbourhoodPattern : std::int32_t {
    PatternSquare = 0,
    PatternDiamond = 1,
    PatternCircle = 2,
    PatternCross = 3,
    PatternX = 4,
    PatternHorizontal = 5,
    PatternVertical = 6,
};

inline constexpr std::int32_t kShapeCount = 7;  // the shapes are 0 .. kShapeCount - 1

constexpr bool is_shape(std::int32_t pattern) { return pattern >= 0 && pattern < kShapeCount; }

// Far beyond any count a cell can report: position counts stop here, which keeps their
// products with a list's weights in range.
inline constexpr std::int64_t kManyPositions = std::int64_t{1} << 40;

// Euclidean distance in single precision, as the circle shape tests it.
float distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// Half-width of the circle's row at |dy| = d (0 <= d <= radius): the largest w such that
// (w, d) lies inside, by the same single-precision distance test that defines the shape.
std::int64_t circle_half_width(std::int64_t d, std::int32_t radius);

struct ShapeInfo {
    NeighbourhoodPattern pattern;
    std::string_view name;   // one word, fit for identifiers (test names, options)
    std::string_view words;  // as messages name it: "the " + words reads as English
    // The child element of a condition that selects the shape. The square has none: it is what
    // a condition naming no shape gets.
    std::string_view element;
    // Whether the offset (dx, dy), not (0, 0), lies in the shape of this radius (>= 1).
    bool (*contains)(std::int64_t dx, std::int64_t dy, std::int32_t radius);
    // How many positions the shape of this radius (>= 1) has, the centre left out; from
    // kManyPositions on, only that it has at least that many.
    std::int64_t (*positions)(std::int32_t radius);
};

namespace shape_rows {

constexpr std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

//   #####
//   #####
//   ##.##
//   #####
//   #####
inline bool in_square(std::int64_t dx, std::int64_t dy, std::int32_t r) {
    return magnitude(dx) <= r && magnitude(dy) <= r;
}
inline std::int64_t square_positions(std::int32_t r) {
    return r > (1 << 19) ? kManyPositions : (2 * std::int64_t{r} + 1) * (2 * std::int64_t{r} + 1) - 1;
}

//     #
//    ###
//   ##.##
//    ###
//     #
inline bool in_diamond(std::int64_t dx, std::int64_t dy, std::int32_t r) {
    return magnitude(dx) + magnitude(dy) <= r;
}
inline std::int64_t diamond_positions(std::int32_t r) {
    return r > (1 << 19) ? kManyPositions : 2 * std::int64_t{r} * (r + 1);
}

//    ###
//   #####
//   ##.##    every position within the radius by distance()
//   #####
//    ###
inline bool in_circle(std::int64_t dx, std::int64_t dy, std::int32_t r) {
    return distance(0, 0, static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)) <=
           static_cast<float>(r);
}
std::int64_t circle_positions(std::int32_t r);

//     #
//     #
//   ##.##
//     #
//     #
inline bool in_cross(std::int64_t dx, std::int64_t dy, std::int32_t r) {
    return (dy == 0 && magnitude(dx) <= r) || (dx == 0 && magnitude(dy) <= r);
}
inline std::int64_t cross_positions(std::int32_t r) { return 4 * std::int64_t{r}; }

//   #   #
//    # #
//     .
//    # #
//   #   #
inline bool in_x(std::int64_t dx, std::int64_t dy, std::int32_t r) {
    return magnitude(dx) == magnitude(dy) && magnitude(dx) <= r;
}
inline std::int64_t x_positions(std::int32_t r) { return 4 * std::int64_t{r}; }

//   ##.##
inline bool in_horizontal(std::int64_t dx, std::int64_t dy, std::int32_t r) {
    return dy == 0 && magnitude(dx) <= r;
}
inline std::int64_t horizontal_positions(std::int32_t r) { return 2 * std::int64_t{r}; }

//   #
//   #
//   .
//   #
//   #
inline bool in_vertical(std::int64_t dx, std::int64_t dy, std::int32_t r) {
    return dx == 0 && magnitude(dy) <= r;
}
inline std::int64_t vertical_positions(std::int32_t r) { return 2 * std::int64_t{r}; }

}  // namespace shape_rows

// In the order of the enum, which is also the order in which the loader looks for the elements:
// a condition with several takes the first.
inline constexpr std::array<ShapeInfo, kShapeCount> kShapes{{
    {PatternSquare, "square", "square", "", shape_rows::in_square, shape_rows::square_positions},
    {PatternDiamond, "diamond", "diamond", "pattern_diamond", shape_rows::in_diamond,
     shape_rows::diamond_positions},
    {PatternCircle, "circle", "circle", "pattern_circle", shape_rows::in_circle, shape_rows::circle_positions},
    {PatternCross, "cross", "cross", "pattern_cross", shape_rows::in_cross, shape_rows::cross_positions},
    {PatternX, "x", "X", "pattern_x", shape_rows::in_x, shape_rows::x_positions},
    {PatternHorizontal, "horizontal", "horizontal line", "pattern_horizontal", shape_rows::in_horizontal,
     shape_rows::horizontal_positions},
    {PatternVertical, "vertical", "vertical line", "pattern_vertical", shape_rows::in_vertical,
     shape_rows::vertical_positions},
}};

constexpr bool rows_in_enum_order() {
    for (std::int32_t p = 0; p < kShapeCount; ++p)
        if (kShapes[static_cast<std::size_t>(p)].pattern != p) return false;
    return true;
}
static_assert(rows_in_enum_order(), "kShapes[p] must describe shape p, and every shape needs a row");

// For a value is_shape() accepts.
constexpr const ShapeInfo& shape(NeighbourhoodPattern pattern) {
    return kShapes[static_cast<std::size_t>(pattern)];
}

// How many positions the pattern selects at this radius: none for a value that is no shape or a
// radius below 1; saturates at kManyPositions.
inline std::int64_t shape_positions(NeighbourhoodPattern pattern, std::int32_t radius) {
    if (!is_shape(pattern) || radius < 1) return 0;
    return shape(pattern).positions(radius);
}

// Ends a function after a switch that names every shape, for a value is_shape() has accepted.
[[noreturn]] inline void not_a_shape() { std::abort(); }

}  // namespace cellsim
