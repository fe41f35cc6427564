// Parameter sweeps: --sweep NAME=V1,V2,... or NAME=START:STOP:STEP, several giving their product,
// each point crossed with the --runs seeds, every run in a process of its own as an ensemble's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cellsim::runner {

struct Options;

struct Sweep {
    std::string name;
    std::vector<std::string> values;  // as they are put in place of ${name}
};

// One point of a sweep: a value for every swept parameter, in the order of the --sweep options.
using SweepPoint = std::vector<std::pair<std::string, std::string>>;

// "NAME=V1,V2" or "NAME=START:STOP:STEP" (STOP included where the steps reach it within a
// millionth of a step; values written with 12 significant digits, so 0.1:0.3:0.1 gives 0.1, 0.2,
// 0.3). Nothing, with why, when the text is neither.
std::optional<Sweep> read_sweep(std::string_view text, std::string& why);

// Every combination, the first sweep's values changing slowest.
std::vector<SweepPoint> sweep_points(const std::vector<Sweep>& sweeps);

// `name` with every {NAME} of the point replaced by its value.
std::string with_point(std::string_view name, const SweepPoint& point);

// The options of one point's runs: its values among the parameters, {NAME} in every name written
// per run replaced, --fill read with them, no --report (the parent writes it once).
std::optional<Options> point_options(const Options& options, const SweepPoint& point, std::string& why);

// The whole sweep: every point's --runs seeds from first_seed; the exit code.
int run_sweep(const Options& options, unsigned first_seed);

}  // namespace cellsim::runner
