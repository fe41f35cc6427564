// The automaton as a Python object: made from a rule file, a rule file's text or a rule string;
// its cells a numpy view; grids loaded and saved in every format; the step without the
// interpreter lock.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <new>
#include <optional>
#include <utility>

#include "automaton/generation.hpp"
#include "automaton/population.hpp"
#include "binding.hpp"
#include "files/formats.hpp"
#include "files/random_fill.hpp"
#include "rules/rule_checks.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"
#include "rules/rule_string_set.hpp"
#include "view/headless.hpp"

namespace cellsim::python {

namespace {

using Window = std::pair<std::int32_t, std::int32_t>;

// A str or an os.PathLike.
std::string path_text(const py::object& path) {
    // os.fsdecode() calls __fspath__ where there is one and decodes bytes with the file system's
    // encoding, so a bytes path is taken too; anything else raises TypeError.
    return py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
}

// As cellsim-run's --window takes them.
constexpr std::int32_t kLargestSide = 32767;

// Both ends count: 1 x 32767 passes, while 0 x 10 and 32768 x 10 raise ValueError. The window
// comes back unchanged, so a caller can check it inside an expression; `what` names the argument
// in the message.
Window checked_window(Window w, const char* what) {
    if (w.first < 1 || w.first > kLargestSide || w.second < 1 || w.second > kLargestSide) {
        throw py::value_error(std::string(what) + " must be 1 to 32767 cells each way, not " +
                              std::to_string(w.first) + " x " + std::to_string(w.second));
    }
    return w;
}

Automaton make_automaton(Window w) {
    try {
        return Automaton(w.first, w.second);
    } catch (const std::bad_alloc&) {
        // No value is returned after this call, so raise_with() has to throw.
        raise_with(PyExc_MemoryError, "Not enough memory for a window of " + std::to_string(w.first) + " x " +
                                          std::to_string(w.second) + " cells.");
    }
}

// The rule set in a new automaton of the window (the set's own size when none is given), with the
// warnings cellsim-run gives for it.
std::unique_ptr<Engine> engine_for(RuleSet rules, const RuleFilePlaces* places, std::optional<Window> window,
                                   const std::string& name) {
    // A window the caller asked for is refused when out of range, but the rule set's own size is
    // brought into range without an error: a set of 40000 x 0 cells gets a window of 32767 x 1.
    const Window w = window ? checked_window(*window, "window")
                            : Window{std::clamp(rules.width, 1, kLargestSide), std::clamp(rules.height, 1, kLargestSide)};
    auto engine = std::make_unique<Engine>(make_automaton(w), name);
    // The rules go into the automaton before the checks, which read them from there. They are
    // swapped in, not copied; `rules` is this function's own parameter, so what it holds
    // afterwards is simply dropped.
    rules.swap_with(engine->automaton);
    // places is null for rules that came without a text to point into: a rule string, or a RuleSet
    // made in Python.
    std::vector<RuleWarning> warnings =
        places ? check_rules(engine->automaton, *places) : check_rules(engine->automaton);
    if (auto cut = window_warning(engine->automaton, w.first, w.second)) warnings.insert(warnings.begin(), *cut);
    for (const RuleWarning& warning : warnings) warn(errors().rule_warning, warning_message(name, warning));
    return engine;
}

}  // namespace

// Shared by load() and from_xml(). Running out of memory is told apart from a fault in the text,
// which becomes a rule file error carrying path, line and column. The callers dereference
// parsed.rules unchecked, so every failure has to leave here as an exception. `name` serves only
// the message and the path attribute; nothing is opened by it.
ParsedRules parsed_or_raise(std::string_view bytes, const std::string& name, RuleFilePlaces* places,
                            const std::map<std::string, std::string>& define) {
    const Parameters parameters(define.begin(), define.end());
    ParsedRules parsed = parse_rules(bytes, {}, places, parameters);
    if (!parsed) {
        if (parsed.out_of_memory) raise_with(PyExc_MemoryError, parsed.message(name));
        raise_with(errors().rule_file, parsed.message(name),
                   py::dict(py::arg("path") = name, py::arg("line") = parsed.fault.line,
                            py::arg("column") = parsed.fault.column));
    }
    return parsed;
}

namespace {

std::unique_ptr<Engine> load(const py::object& given, std::optional<Window> window,
                             const std::map<std::string, std::string>& define) {
    const std::string path = path_text(given);
    RuleFileBytes file;
    try {
        file = read_rule_file(path);
    } catch (const std::bad_alloc&) {
        // This ParsedRules is made only for its message(), so the text is worded in the same place
        // as the one parsed_or_raise() gives.
        raise_with(PyExc_MemoryError, ParsedRules{{}, {}, true}.message(path));
    }
    if (!file.fault) {
        // Nothing has been parsed yet, so there is no place to name: line and column are 0. They
        // are still set, so Python code finds the same three attributes as on a fault in the text.
        raise_with(errors().rule_file, file.fault.message(path),
                   py::dict(py::arg("path") = path, py::arg("line") = 0, py::arg("column") = 0));
    }
    RuleFilePlaces places;
    ParsedRules parsed = parsed_or_raise(file.bytes, path, &places, define);
    return engine_for(std::move(*parsed.rules), &places, window, path);
}

std::unique_ptr<Engine> from_xml(const std::string& text, std::optional<Window> window, const std::string& name,
                                 const std::map<std::string, std::string>& define) {
    RuleFilePlaces places;
    ParsedRules parsed = parsed_or_raise(text, name, &places, define);
    return engine_for(std::move(*parsed.rules), &places, window, name);
}

std::unique_ptr<Engine> from_rule(const std::string& text, Window size) {
    // Checked here so that the error speaks of "size", the argument's name in Python, and before
    // rule_set_for() uses the numbers. engine_for() checks the same pair again as "window", which
    // then passes.
    checked_window(size, "size");
    const RuleStringResult parsed = parse_rule_string(text);
    if (!parsed) {
        // The position counts from 0 and the message from 1: a fault at position 3 reads
        // "character 4", while the exception's position attribute stays 3.
        raise_with(errors().rule_string,
                   "bad rule string at character " + std::to_string(parsed.position + 1) + ": " + parsed.problem,
                   py::dict(py::arg("position") = parsed.position));
    }
    RuleStringSet set = rule_set_for(*parsed.rule, size.first, size.second);
    for (const std::string& difference : set.differences) warn(errors().rule_warning, difference);
    // The size is passed on as the window too, so both agree. The rule's canonical text, not the
    // text as typed, becomes the automaton's name.
    return engine_for(std::move(set.rules), nullptr, size, parsed.rule->canonical());
}

// The rule set may be larger than the allocated grid: a width of 800 in a window of 640 gives 640
// used columns, and a negative width gives 0. Sizes shown to Python go through these two
// functions, so they never reach past the storage.
std::int32_t used_columns(const Automaton& a) { return std::clamp(a.width, 0, a.window_width()); }
std::int32_t used_rows(const Automaton& a) { return std::clamp(a.height, 0, a.window_height()); }

py::array_t<std::int8_t> cells_view(py::object self) {
    Engine& e = self.cast<Engine&>();
    Automaton& a = e.automaton;
    // The stride is the full height of the storage, not the used rows, or columns after the first
    // would start at the wrong byte. With 480 rows stored, row 2 of column 3 lies at 2 + 3 * 480 =
    // 1442. Passing self as the base also makes pybind11 wrap the memory; without a base it would
    // copy the cells.
    const py::ssize_t column_stride = a.cells.rows();
    // (rows, columns) over column-major storage: stepping a row is one byte, a column a window's
    // height. The array keeps the automaton alive.
    return py::array_t<std::int8_t>({py::ssize_t{used_rows(a)}, py::ssize_t{used_columns(a)}},
                                    {py::ssize_t{1}, column_stride}, a.cells.column(0), self);
}

void step(Engine& e, std::uint64_t n) {
    // Taken before the interpreter lock is released, so the automaton is already claimed when
    // other Python threads begin to run.
    Exclusive exclusive(e);
    // A failure is only noted inside the loop and raised after it: raising touches Python objects,
    // and the interpreter lock is not held in there.
    Outcome failed = Outcome::success();
    std::uint64_t done = 0;
    bool interrupted = false;
    {
        py::gil_scoped_release released;
        using Clock = std::chrono::steady_clock;
        // Ctrl-C reaches Python only when it holds the lock: look for it a few times a second.
        auto next_look = Clock::now() + std::chrono::milliseconds(100);
        for (; done < n; ++done) {
            if (Outcome o = next_generation(e.automaton); !o) {
                failed = std::move(o);
                break;
            }
            // A call for one generation skips the clock, as it is about to return to Python
            // anyway. The look comes after a whole generation, so an interrupt never leaves one
            // half done.
            if (n > 1 && Clock::now() >= next_look) {
                py::gil_scoped_acquire held;
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    ++done;
                    break;
                }
                // Counted from now, not from the last deadline: when a generation takes 300 ms
                // there is one look after it, not three to catch up on.
                next_look = Clock::now() + std::chrono::milliseconds(100);
            }
        }
    }
    // The exception raised by Python's signal handler has stayed in this thread's error indicator.
    // error_already_set fetches it from there, which needs the interpreter lock, held again since
    // `released` went out of scope.
    if (interrupted) throw py::error_already_set();
    if (!failed) {
        // The counter holds the generations finished, so the one that failed is the next: with the
        // counter at 41 the message begins "Generation 42: ".
        failed.message = "Generation " + std::to_string(e.automaton.generation + 1) + ": " + failed.message;
        raise_outcome(failed, PyExc_RuntimeError);
    }
}

void start_image_library() {
    if (const Outcome started = init_headless_allegro(); !started) raise_outcome(started, PyExc_RuntimeError);
}

// The row of the format table that reads (or writes) files named like `path`, in any letter
// case; ValueError naming the extensions there are.
const FileFormat& format_of(const std::string& path, bool saving) {
    std::string offered;
    for (const FileFormat& format : file_formats()) {
        // A format may work in one direction only; a null function marks the missing one. Such a
        // row is neither chosen nor listed in `offered`, so the message names just the extensions
        // that would have worked. The row is returned by reference, so the table must outlive the
        // call.
        if (saving ? format.save == nullptr : format.load == nullptr) continue;
        if (has_extension(path, format.extension)) return format;
        offered += (offered.empty() ? "" : ", ") + std::string(format.extension);
    }
    throw py::value_error("cannot tell the format of '" + path + "': " + (saving ? "saves" : "grids") +
                          " are " + offered);
}

void load_grid_file(Engine& e, const py::object& given) {
    // Converting the path can run Python code, the object's own __fspath__, so it is done before
    // the automaton is claimed.
    const std::string path = path_text(given);
    Exclusive exclusive(e);
    const FileFormat& format = format_of(path, false);
    if (format.image_library) start_image_library();
    const Outcome loaded = format.load(e.automaton, path);
    if (!loaded) raise_outcome(loaded, errors().grid_file, py::dict(py::arg("path") = path));
    // Reached only when the load succeeded: the cells have already been replaced by the time this
    // warning is given.
    if (!loaded.warning.empty()) warn(errors().grid_warning, loaded.warning);
}

void save(const Engine& e, const py::object& given, std::int32_t scale) {
    const std::string path = path_text(given);
    // The range holds for every format, even those that ignore the scale: 65 is refused for a .txt
    // file as well.
    if (scale < 1 || scale > 64) throw py::value_error("scale must be 1 to 64, not " + std::to_string(scale));
    const FileFormat& format = format_of(path, true);
    if (format.image_library) start_image_library();
    const Outcome saved = format.save(e.automaton, path, {.scale = scale});
    if (!saved) raise_outcome(saved, errors().save, py::dict(py::arg("path") = path));
}

// The checks and texts of cellsim-run's --fill, for shares given as pairs.
void fill(Engine& e, const std::vector<std::pair<std::string, double>>& given, std::uint64_t seed) {
    Exclusive exclusive(e);
    std::vector<FillShare> shares;
    for (const auto& [type, fraction] : given) shares.push_back({type, fraction});
    // Two checks in order: check_fill() sees the shares alone, then resolve_fill() matches them to
    // this automaton's types and gives either a problem as text or the resolved shares.
    // random_fill() comes after both, so the std::get there finds the shares.
    if (const std::string problem = check_fill(shares); !problem.empty()) throw py::value_error(problem);
    auto resolved = resolve_fill(e.automaton, shares);
    if (const auto* problem = std::get_if<std::string>(&resolved)) throw py::value_error(*problem);
    random_fill(e.automaton, std::get<std::vector<TypeShare>>(resolved), seed);
}

// These spellings must stay the same as those the random_mode getter returns, so that a mode read
// from one automaton can be assigned to another.
RandomMode mode_from(const std::string& text) {
    if (text == "sequential") return RandomMode::Sequential;
    if (text == "per-cell") return RandomMode::PerCell;
    throw py::value_error("random_mode is 'sequential' or 'per-cell', not '" + text + "'");
}

void set_rules(Engine& e, const RuleSet& given) {
    Exclusive exclusive(e);
    // A RuleSet arrives as a value built or edited in Python, so its name table may hold an index
    // that belongs to no type. The check runs before the swap, and a refused set leaves the
    // automaton's rules as they were.
    for (const auto& [name, index] : given.type_by_name) {
        if (!given.is_type_index(index)) {
            throw py::value_error("type_by_name gives '" + name + "' the index " + std::to_string(index) + " of no type");
        }
    }
    // `given` is the caller's own object. Swapping it directly would leave the automaton's old
    // rules in it, so a copy is swapped instead.
    RuleSet copy = given;
    copy.swap_with(e.automaton);
}

py::dict populations(const Engine& e) {
    const Population p = count_population(e.automaton);
    const std::vector<std::string> names = type_names(e.automaton);
    py::dict out;
    // Names and counts are matched by position, so type_names() and count_population() must list
    // the types in the same order.
    for (std::size_t t = 0; t < names.size(); ++t) out[py::str(names[t])] = p.of_type[t];
    if (p.no_type != 0) out["(no type)"] = p.no_type;
    return out;
}

py::array_t<std::int64_t> population_array(const Engine& e) {
    const Population p = count_population(e.automaton);
    // The last element is there even when it is 0, unlike the dict's "(no type)" entry. Counts of
    // 10, 5 and 0 with no stray cells give [10, 5, 0, 0], so the typeless count is always found at
    // index len(types).
    py::array_t<std::int64_t> out(static_cast<py::ssize_t>(p.of_type.size() + 1));
    auto put = out.mutable_unchecked<1>();
    for (std::size_t t = 0; t < p.of_type.size(); ++t) put(static_cast<py::ssize_t>(t)) = p.of_type[t];
    put(static_cast<py::ssize_t>(p.of_type.size())) = p.no_type;
    return out;
}

}  // namespace

// Registers the class and the underscored functions that make its objects. No constructor is
// bound, so Python gets an automaton only from those functions or by copying one. Methods and
// setters that change the automaton hold an Exclusive while they do.
void bind_automaton(py::module_& m) {
    py::class_<Engine>(m, "Automaton", R"(One automaton: its grid, rule set, random numbers and threads.

Made by cellsim.load, cellsim.from_xml or cellsim.from_rule. The grid is allocated at the window's
size once; the rule set's width and height (the used part) are the cells that are stepped, shown
by `cells`, counted and saved.)")
        .def_property_readonly("cells", &cells_view, R"(The used part as a numpy int8 array of shape
(rows, columns), a view of the grid without a copy: writing into it changes the cells. A cell
holds its type's index. The view keeps the automaton alive; after a rule set of another size it
still shows the old used part (read `cells` again).)")
        .def("step", &step, py::arg("n") = 1, R"(Computes n generations. The interpreter lock is
released meanwhile, so other Python threads run. MemoryError when memory runs out (the grid is
then as the generation found it); KeyboardInterrupt stops between generations.)")
        .def(
            "fill",
            [](Engine& e, const py::dict& shares, std::optional<std::uint32_t> seed) {
                std::vector<std::pair<std::string, double>> given;
                // str() turns an index used as a key into text, so 2 arrives as "2" beside real
                // names. The dict's insertion order is kept and matters: with tree 0.45 then fire
                // 0.002, a draw of 0.451 passes over tree and takes fire (0.452), but with fire
                // first it would take tree.
                for (const auto& [type, fraction] : shares) given.emplace_back(py::str(type), fraction.cast<double>());
                fill(e, given, seed.value_or(static_cast<std::uint32_t>(e.automaton.random_seed)));
            },
            py::arg("shares"), py::arg("seed") = py::none(), R"(A random start, as cellsim-run --fill draws it:
shares maps cell types (names, or indices) to fractions in [0, 1] adding up to at most 1, e.g.
{"tree": 0.45, "fire": 0.002}. Every cell is first set to the default cell; then each cell of
the used part, row by row from the top, takes the first type whose running total of fractions
exceeds a uniform number drawn from a generator of its own (std::mt19937_64 seeded with seed,
by default the automaton's seed), else the default cell. The step's numbers are not touched.)")
        .def("load_grid", &load_grid_file, py::arg("path"), R"(Loads a grid file, chosen by its extension
(any letter case): .txt, .bmp, .png or .rle. GridFileError (or MemoryError) leaves the cells as they
were; a file larger than the grid is cut to it with a GridCutWarning.)")
        .def("save", &save, py::arg("path"), py::arg("scale") = 1, R"(Saves the used part, in the
format the extension names (any letter case): .txt a text grid, .rle a run-length pattern, .png
an 8-bit palette image in the types' colours (read back cell for cell), .bmp, .pcx or .tga in
the default palette; pictures with every cell scale x scale pixels (.txt and .rle ignore it). The file is replaced whole:
SaveError leaves the old one as it was.)")
        .def(
            "clear",
            [](Engine& e, std::optional<std::int32_t> value) {
                Exclusive exclusive(e);
                // The default cell is looked up at the call, so it follows a rule set assigned
                // since the automaton was made.
                e.automaton.fill(to_cell(value.value_or(e.automaton.default_cell)));
            },
            py::arg("value") = py::none(), "Sets every cell to value (default: the rule set's default cell).")
        .def_property(
            "rules", [](const Engine& e) { return RuleSet::of(e.automaton); }, &set_rules,
            "The rule set, as a value (a copy); assign one to change the automaton's.")
        .def_property_readonly("type_names", [](const Engine& e) { return type_names(e.automaton); },
                               "Each type's name, in type order.")
        .def_property_readonly(
            "window", [](const Engine& e) { return Window{e.automaton.window_width(), e.automaton.window_height()}; },
            "(width, height) of the grid as allocated; the used part never exceeds it.")
        .def_property_readonly(
            "shape", [](const Engine& e) { return Window{used_rows(e.automaton), used_columns(e.automaton)}; },
            "(rows, columns) of the used part, the shape of `cells`.")
        .def_property(
            "seed", [](const Engine& e) { return e.automaton.random_seed; },
            [](Engine& e, std::uint32_t seed) {
                Exclusive exclusive(e);
                e.automaton.seed(seed);
            },
            R"(The step's seed, 0 to 4294967295. Setting it starts both sources of random numbers
afresh, as cellsim-run --seed does; it is also fill()'s seed unless told another.)")
        .def_property(
            "random_mode",
            [](const Engine& e) { return e.automaton.random_mode == RandomMode::PerCell ? "per-cell" : "sequential"; },
            [](Engine& e, const std::string& mode) {
                Exclusive exclusive(e);
                // mode_from() throws before the assignment, so an unknown word leaves the mode as
                // it was.
                e.automaton.random_mode = mode_from(mode);
            },
            "'sequential' (the C library's sequence, the default) or 'per-cell', as cellsim-run --random.")
        .def_property(
            "threads", [](const Engine& e) { return e.automaton.threads; },
            [](Engine& e, std::int32_t threads) {
                if (threads < 0 || threads > 256) throw py::value_error("threads must be 0 to 256");
                Exclusive exclusive(e);
                e.automaton.threads = threads;
            },
            R"(Threads each generation is shared among, 1 to 256; 0 (the default) lets the step time one
thread against all and take the faster. The grid is the same for any number.)")
        .def_property(
            "generation", [](const Engine& e) { return e.automaton.generation; },
            [](Engine& e, std::uint32_t g) {
                Exclusive exclusive(e);
                e.automaton.generation = g;
            },
            "Generations computed since the start (per-cell numbers are keyed by it).")
        .def("populations", &populations,
             "Cells of each type in the used part, as a dict by type name ('(no type)' when some cells name none).")
        .def("population_array", &population_array,
             "Cells of each type in the used part by type index, then the cells of no type: int64, len(types) + 1.")
        .def("to_xml", [](const Engine& e) { return rules_to_xml(RuleSet::of(e.automaton)); },
             "The rule file of the automaton's rule set.")
        .def("report", [](const Engine& e) { return rule_report_text(e.automaton); },
             "The rule set as understood, as cellsim-run --report writes it.")
        .def("__copy__", [](const Engine& e) { return std::make_unique<Engine>(e); })
        .def("__deepcopy__", [](const Engine& e, const py::dict&) { return std::make_unique<Engine>(e); })
        .def("copy", [](const Engine& e) { return std::make_unique<Engine>(e); },
             "An independent automaton with the same cells, rules and random state.")
        .def_property_readonly("name", [](const Engine& e) { return e.name; }, "The rule file it was read from.")
        .def("__repr__", [](const Engine& e) {
            // Columns come first here, as in `window` and the reverse of `shape`: 480 rows of 640
            // columns print as "640x480".
            const Automaton& a = e.automaton;
            return "<cellsim.Automaton '" + e.name + "' " + std::to_string(used_columns(a)) + "x" +
                   std::to_string(used_rows(a)) + ", " + std::to_string(a.cell_types.size()) +
                   " types, generation " + std::to_string(a.generation) + ">";
        });

    // A window of None arrives as an empty optional, which makes engine_for() take the size from
    // the rule file.
    m.def("_load", &load, py::arg("path"), py::arg("window") = py::none(),
          py::arg("define") = std::map<std::string, std::string>{});
    m.def("_from_xml", &from_xml, py::arg("text"), py::arg("window") = py::none(), py::arg("name") = "<string>",
          py::arg("define") = std::map<std::string, std::string>{});
    // A rule string brings no grid size of its own, so the default is a real one, width first,
    // instead of None.
    m.def("_from_rule", &from_rule, py::arg("rule"), py::arg("size") = Window{640, 480});
    m.def(
        "_from_rules", [](const RuleSet& rules, std::optional<Window> window, const std::string& name) {
            // engine_for() takes its set by value, so the caller's RuleSet is copied here and
            // keeps its contents when the copy is swapped into the automaton.
            return engine_for(rules, nullptr, window, name);
        },
        py::arg("rules"), py::arg("window") = py::none(), py::arg("name") = "<rules>");
}

}  // namespace cellsim::python
