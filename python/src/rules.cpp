// Rule sets as Python values: read from XML, changed field by field, written back as XML.
#include <optional>
#include <sstream>

#include "automaton/shapes.hpp"
#include "binding.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_writer.hpp"

namespace cellsim::python {

namespace {

// Gives a pattern's name, or its plain number when it has none; shape_from takes both forms, so a
// value read here can be assigned back unchanged. is_shape has to be asked first, because the
// pattern's number is used directly as the index into kShapes, which must therefore stay in the
// order of the pattern values.
py::object shape_of(const Condition& c) {
    if (is_shape(c.pattern)) return py::str(std::string(kShapes[static_cast<std::size_t>(c.pattern)].name));
    return py::int_(static_cast<std::int32_t>(c.pattern));
}

// A string must match a name in kShapes exactly, case included. Anything else is cast to an
// integer and taken as the pattern's number without a lookup, which lets the numbers shape_of
// gives for unnamed patterns come back.
NeighbourhoodPattern shape_from(const py::object& value) {
    if (py::isinstance<py::str>(value)) {
        const std::string name = value.cast<std::string>();
        for (const ShapeInfo& shape : kShapes)
            if (shape.name == name) return shape.pattern;
        // The accepted names are gathered from kShapes, so the message follows the table when a
        // shape is added.
        std::string known;
        for (const ShapeInfo& shape : kShapes) known += (known.empty() ? "" : ", ") + std::string(shape.name);
        throw py::value_error("no shape is named '" + name + "' (" + known + ")");
    }
    return static_cast<NeighbourhoodPattern>(value.cast<std::int32_t>());
}

// Every type first gets a placeholder, then the names in type_by_name overwrite theirs. With three
// types and {'dead': 0, 'live': 2} the result is dead, type 1, live. Python can assign any dict,
// so an index that belongs to no type is skipped rather than written outside the vector; where two
// names share an index, the one visited last stays.
std::vector<std::string> names_of(const RuleSet& rules) {
    std::vector<std::string> names(rules.cell_types.size());
    for (std::size_t t = 0; t < names.size(); ++t) names[t] = "type " + std::to_string(t);
    for (const auto& [name, index] : rules.type_by_name)
        if (rules.is_type_index(index)) names[static_cast<std::size_t>(index)] = name;
    return names;
}

}  // namespace

std::string rules_to_xml(const RuleSet& rules) {
    // Checked before writing, so the caller gets the reason instead of a file that reads back
    // differently. Pickling goes through here too and raises the same ValueError.
    if (const std::optional<std::string> problem = unwritable(rules)) {
        throw py::value_error("this rule set cannot be written as a rule file: " + *problem);
    }
    return to_xml(rules);
}

namespace {

// to_string writes a byte-sized channel as digits, as in (255, 0, 10), where a stream would write
// it as a character.
std::string color_text(const CellType& t) {
    return "(" + std::to_string(t.r) + ", " + std::to_string(t.g) + ", " + std::to_string(t.b) + ")";
}

}  // namespace

RuleSet rules_from_xml(const std::string& text, const std::string& name) {
    ParsedRules parsed = parsed_or_raise(text, name);
    // parsed_or_raise has thrown if there was no set to return, so the dereference needs no check
    // of its own.
    return std::move(*parsed.rules);
}

// The classes are registered from the inside out, each followed by its list type. Default
// arguments such as the empty condition list are turned into Python objects while the constructor
// is being defined, so the import would fail if their list type were not registered yet.
void bind_rules(py::module_& m) {
    // check_for is a vector of strings, which is not among the opaque types, so each read builds a
    // new Python list and appending to that list leaves the condition as it was. Both copy methods
    // return a C++ copy; the deep one can ignore its memo because a condition holds only values.
    py::class_<Condition>(m, "Condition", R"(One condition of a rule: it holds when the cells of the
`check_for` types around the cell (never the cell itself), within `radius` in the given `shape`,
number from `min` to `max`. A name listed twice is counted twice.)")
        .def(py::init([](std::vector<std::string> check_for, std::int32_t min, std::int32_t max,
                         std::int32_t radius, const py::object& shape) {
                 // shape arrives as a plain object so that a name or a number will do; an unknown
                 // name raises ValueError here, before a Condition exists.
                 return Condition{std::move(check_for), min, max, radius, shape_from(shape)};
             }),
             py::arg("check_for"), py::arg("min"), py::arg("max"), py::arg("radius") = 1,
             py::arg("shape") = "square")
        .def_readwrite("check_for", &Condition::check_for, "The type names counted (a list; assign a new one to change it).")
        .def_readwrite("min", &Condition::min)
        .def_readwrite("max", &Condition::max)
        .def_readwrite("radius", &Condition::radius)
        .def_property(
            "shape", &shape_of, [](Condition& c, const py::object& v) { c.pattern = shape_from(v); },
            "square, diamond, circle, cross, x, horizontal or vertical")
        .def(py::self == py::self)
        .def("__copy__", [](const Condition& c) { return c; })
        .def("__deepcopy__", [](const Condition& c, const py::dict&) { return c; })
        .def("__repr__", [](const Condition& c) {
            // Written in the constructor's own form, for example Condition(['live'], min=2, max=3,
            // radius=1, shape='square'). Taking the shape's Python repr puts quotes around a name
            // and leaves a number bare.
            std::string types;
            for (const std::string& t : c.check_for) types += (types.empty() ? "'" : ", '") + t + "'";
            return "Condition([" + types + "], min=" + std::to_string(c.min) + ", max=" + std::to_string(c.max) +
                   ", radius=" + std::to_string(c.radius) + ", shape=" + py::repr(shape_of(c)).cast<std::string>() + ")";
        });
    py::bind_vector<std::vector<Condition>>(m, "ConditionList");
    // Making the vector opaque turns off pybind11's own list conversion; this brings it back for
    // arguments and assignments by building a ConditionList from the Python list.
    py::implicitly_convertible<py::list, std::vector<Condition>>();

    py::class_<Rule>(m, "Rule", R"(A rule of a cell type: it turns the cell into `change_to`, with
`chance` percent, when all its conditions hold.)")
        .def(py::init([](std::string change_to, std::vector<Condition> conditions, std::int32_t chance) {
                 // The parameters are taken by value, so moving from them empties neither the
                 // caller's list nor the single default list that all calls share.
                 return Rule{std::move(change_to), std::move(conditions), chance};
             }),
             py::arg("change_to"), py::arg_v("conditions", std::vector<Condition>{}, "[]"), py::arg("chance") = 100)
        .def_readwrite("change_to", &Rule::change_to)
        .def_readwrite("conditions", &Rule::conditions)
        .def_readwrite("chance", &Rule::chance, "percent; 100 or more always fires, 0 or less never")
        .def(py::self == py::self)
        .def("__copy__", [](const Rule& r) { return r; })
        .def("__deepcopy__", [](const Rule& r, const py::dict&) { return r; })
        .def("__repr__", [](const Rule& r) {
            return "Rule('" + r.change_to + "', " + std::to_string(r.conditions.size()) +
                   " conditions, chance=" + std::to_string(r.chance) + ")";
        });
    py::bind_vector<std::vector<Rule>>(m, "RuleList");
    py::implicitly_convertible<py::list, std::vector<Rule>>();

    py::class_<CellType>(m, "CellType", R"(A cell type: its colour and its rules, tried in order.
Its name is kept by the rule set (Rules.type_by_name), as in the rule file.)")
        .def(py::init([](std::tuple<std::uint8_t, std::uint8_t, std::uint8_t> color, std::vector<Rule> rules) {
                 return CellType{std::get<0>(color), std::get<1>(color), std::get<2>(color), std::move(rules)};
             }),
             py::arg("color") = std::make_tuple(0, 0, 0), py::arg_v("rules", std::vector<Rule>{}, "[]"))
        .def_readwrite("rules", &CellType::rules)
        .def_property(
            "color", [](const CellType& t) { return std::make_tuple(t.r, t.g, t.b); },
            [](CellType& t, std::tuple<std::uint8_t, std::uint8_t, std::uint8_t> c) {
                // The tuple has been converted before this runs, so a channel outside 0 to 255, as
                // in (0, 300, 0), is refused with a TypeError and the old colour stays whole.
                std::tie(t.r, t.g, t.b) = c;
            },
            "(r, g, b), each 0 to 255")
        .def(py::self == py::self)
        .def("__copy__", [](const CellType& t) { return t; })
        .def("__deepcopy__", [](const CellType& t, const py::dict&) { return t; })
        .def("__repr__", [](const CellType& t) {
            return "CellType(color=" + color_text(t) + ", " + std::to_string(t.rules.size()) + " rules)";
        });
    py::bind_vector<std::vector<CellType>>(m, "CellTypeList");
    // A list assigned to cell_types is copied item by item, so changing one of the original
    // CellType objects afterwards does not reach the set.
    py::implicitly_convertible<py::list, std::vector<CellType>>();

    // Types are referred to by their place in cell_types. Removing or inserting one shifts those
    // after it, while type_by_name, default_cell and outside_cell keep their numbers, so whoever
    // edits the list must renumber them. A pickle holds the set's XML text, and unpickling parses
    // it again, with <pickle> as the name in any error.
    py::class_<RuleSet>(m, "Rules", R"(A rule set as a value: everything a rule file sets, apart from
the cells. Change it and give it back to an automaton (a.rules = r), or write it as a rule file
(to_xml). Reading a.rules gives a copy.)")
        .def(py::init<>())
        .def_static("from_xml", &rules_from_xml, py::arg("text"), py::arg("name") = "<string>",
                    "Reads a rule file's text; RuleFileError says where it cannot.")
        .def_readwrite("cell_types", &RuleSet::cell_types, "The types; a type's place is its index.")
        .def_readwrite("type_by_name", &RuleSet::type_by_name,
                       "A dict from names to type indices (assign a new one to change it).")
        .def_readwrite("default_cell", &RuleSet::default_cell, "The index of blank and erased cells.")
        .def_readwrite("outside_cell", &RuleSet::outside_cell,
                       "The index positions beyond the grid read as (-1: no type).")
        .def_readwrite("width", &RuleSet::width, "The used part's width in cells.")
        .def_readwrite("height", &RuleSet::height, "The used part's height in cells.")
        .def_property_readonly("names", &names_of, "Each type's name, in type order ('type N' for none).")
        .def(
            "add_type",
            [](RuleSet& r, const std::string& name, std::tuple<std::uint8_t, std::uint8_t, std::uint8_t> color,
               std::vector<Rule> rules) {
                // Refused before anything is changed: the assignment below would otherwise point
                // the existing name at the new type and leave the old type nameless.
                if (r.type_by_name.count(name) != 0) throw py::value_error("a type is already named '" + name + "'");
                // Taken before the append, when the size is the place the new type will get: with
                // three types present it becomes index 3.
                const auto index = static_cast<std::int32_t>(r.cell_types.size());
                r.cell_types.push_back({std::get<0>(color), std::get<1>(color), std::get<2>(color), std::move(rules)});
                r.type_by_name[name] = index;
                return index;
            },
            py::arg("name"), py::arg("color") = std::make_tuple(0, 0, 0), py::arg_v("rules", std::vector<Rule>{}, "[]"),
            "Appends a named type and returns its index.")
        .def("to_xml", &rules_to_xml, "The rule file of this set, which reads back as the same set.")
        .def(
            "problem", [](const RuleSet& r) { return unwritable(r); },
            "Why this set would not read back as itself from its rule file, or None.")
        .def(py::self == py::self)
        .def("__copy__", [](const RuleSet& r) { return r; })
        .def("__deepcopy__", [](const RuleSet& r, const py::dict&) { return r; })
        .def(py::pickle([](const RuleSet& r) { return rules_to_xml(r); },
                        [](const std::string& xml) { return rules_from_xml(xml, "<pickle>"); }))
        .def("__repr__", [](const RuleSet& r) {
            std::ostringstream out;
            out << "Rules(" << r.width << "x" << r.height << ", types=[";
            // Types without a name show up as their placeholder, so the list has one entry per
            // type, as in Rules(64x48, types=['dead', 'type 1']).
            const std::vector<std::string> names = names_of(r);
            for (std::size_t t = 0; t < names.size(); ++t) out << (t ? ", '" : "'") << names[t] << "'";
            out << "])";
            return out.str();
        });
}

}  // namespace cellsim::python
