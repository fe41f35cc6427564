// The runner's --fill: the shares' syntax, their types and the draws are shared with the
// desktop program (files/random_fill.hpp).
#pragma once

#include "files/random_fill.hpp"

namespace cellsim::runner {

using cellsim::FillDraws;
using cellsim::FillShare;
using cellsim::find_cell_type;
using cellsim::parse_fill;
using cellsim::random_fill;
using cellsim::resolve_fill;
using cellsim::TypeShare;

}  // namespace cellsim::runner
