// The SVG chart of a population series, parsed as XML and checked for its lines, axes and
// legend.
#include "files/chart_svg.hpp"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

// The position in of_type is the number of the type; no_type counts the cells whose value names
// none.
Population population(std::vector<std::int64_t> of_type, std::int64_t no_type = 0) {
    return Population{std::move(of_type), no_type};
}

// An SVG document through libxml2, with the elements of one name in document order.
class Svg {
public:
    // Parsing is silent and does not touch the network. Text that is not well-formed XML leaves
    // doc_ null, which parsed() reports; tests check that before they look at elements.
    explicit Svg(const std::string& text)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "plot.svg", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
    bool parsed() const { return doc_ != nullptr; }
    xmlNode* root() const { return xmlDocGetRootElement(doc_.get()); }

    // Visits a node before its children and the children before the next sibling, which gives
    // document order. The chart tests rely on it, as they find lines by position.
    std::vector<xmlNode*> all(const std::string& name) const {
        std::vector<xmlNode*> found;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(xmlNode*)> visit = [&](xmlNode* node) {
            for (; node != nullptr; node = node->next) {
                if (node->type == XML_ELEMENT_NODE &&
                    name == reinterpret_cast<const char*>(node->name))
                    found.push_back(node);
                visit(node->children);
            }
        };
        visit(root());
        return found;
    }
    static std::string attribute(xmlNode* node, const char* name) {
        // xmlGetProp returns a copy that the caller must free, so the text is moved into a
        // std::string first. A missing attribute gives an empty string.
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    // Returns the text with entities resolved: &lt; in the file comes back as <, so labels can be
    // compared with the names as they were given. The copy is freed as in attribute().
    static std::string content(xmlNode* node) {
        xmlChar* value = xmlNodeGetContent(node);
        std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> found;
        for (xmlNode* node : all("text")) found.push_back(content(node));
        return found;
    }

private:
    // Lets unique_ptr release the document with libxml2's own function. The nodes handed out by
    // all() belong to the document and are valid as long as the Svg lives.
    struct Free {
        void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
    };
    std::unique_ptr<xmlDoc, Free> doc_;
};

struct Point {
    double x, y;
};
// Reads a points attribute of the form "x,y x,y". from_chars stops at the first character that is
// no part of the number, so adding 1 steps over the comma: "12.5,30 13,28" gives (12.5, 30) and
// (13, 28). The list must be well formed.
std::vector<Point> points_of(const std::string& text) {
    std::vector<Point> points;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        Point point{};
        p = std::from_chars(p, end, point.x).ptr + 1;  // past the comma
        p = std::from_chars(p, end, point.y).ptr;
        points.push_back(point);
        while (p < end && *p == ' ') ++p;
    }
    return points;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class ChartSvg : public testing::TempDir {};

TEST_F(ChartSvg, SvgHasAnOutlinedLineInItsColourPerTypeAxesAndALegend) {
    // The middle colour has unequal parts, so that its text #ffff55 shows both the order of the
    // channels and the two digits for each.
    const std::vector<Rgb> colours = {{0, 0, 0}, {255, 255, 85}, {255, 255, 255}};
    const std::string awkward = "<b>&\"'\xFF";  // markup, and a byte that is no UTF-8
    PopulationSeries series({"dead", awkward, std::string(40, 'w')}, colours);
    // Gives 101 samples of three shapes: type 0 falls, type 1 rises, and type 2 goes up and down,
    // with 0, 21, 42, 63 and then 14 cells.
    for (std::int64_t g = 0; g <= 300; g += 3)
        series.add(g, population({1000 - g, g, 7 * (g % 10)}));
    ASSERT_TRUE(save_stats_svg(series, path("plot.svg")).ok);

    const Svg svg(read(path("plot.svg")));
    ASSERT_TRUE(svg.parsed());
    EXPECT_STREQ(reinterpret_cast<const char*>(svg.root()->name), "svg");
    ASSERT_NE(svg.root()->ns, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(svg.root()->ns->href), "http://www.w3.org/2000/svg");

    // The plot's frame, to check that every point falls inside it.
    double left = 0, top = 0, right = 0, bottom = 0;
    // The frame is recognised as the rectangle without a fill. If there is none, all four sides
    // stay 0 and the two assertions after the loop stop the test.
    for (xmlNode* rect : svg.all("rect")) {
        if (Svg::attribute(rect, "fill") == "none") {
            left = std::stod(Svg::attribute(rect, "x"));
            top = std::stod(Svg::attribute(rect, "y"));
            right = left + std::stod(Svg::attribute(rect, "width"));
            bottom = top + std::stod(Svg::attribute(rect, "height"));
        }
    }
    ASSERT_GT(right, left);
    ASSERT_GT(bottom, top);

    const std::vector<xmlNode*> lines = svg.all("polyline");
    ASSERT_EQ(lines.size(), 6u);  // an outline and a coloured line per type
    const char* hex[] = {"#000000", "#ffff55", "#ffffff"};
    for (std::size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        // Lines come in pairs, the outline first. SVG paints later elements over earlier ones, so
        // the wider black line shows as an edge around the coloured one, which keeps white or
        // yellow visible.
        xmlNode* outline = lines[2 * t];
        xmlNode* line = lines[2 * t + 1];
        EXPECT_EQ(Svg::attribute(outline, "stroke"), "#000000");
        EXPECT_GT(std::stod(Svg::attribute(outline, "stroke-width")),
                  std::stod(Svg::attribute(line, "stroke-width")));
        EXPECT_EQ(Svg::attribute(line, "stroke"), hex[t]);
        EXPECT_EQ(Svg::attribute(line, "points"), Svg::attribute(outline, "points"));
        const std::vector<Point> points = points_of(Svg::attribute(line, "points"));
        ASSERT_EQ(points.size(), series.samples());
        for (std::size_t s = 0; s < points.size(); ++s) {
            EXPECT_GE(points[s].x, left);
            EXPECT_LE(points[s].x, right);
            EXPECT_GE(points[s].y, top);
            EXPECT_LE(points[s].y, bottom);
            if (s > 0) {
                EXPECT_GT(points[s].x, points[s - 1].x);
                // More cells, higher on the chart.
                const std::int64_t more = series.count(s, t) - series.count(s - 1, t);
                // y grows downwards in SVG, so more cells mean a smaller y. The two comparisons
                // cover a rise, a fall and no change.
                EXPECT_EQ(more > 0, points[s].y < points[s - 1].y) << s;
                EXPECT_EQ(more == 0, points[s].y == points[s - 1].y) << s;
            }
        }
    }
    // The time axis is stretched to the data: the first sample touches the left side of the frame
    // and the last one the right side.
    EXPECT_DOUBLE_EQ(points_of(Svg::attribute(lines[1], "points")).front().x, left);
    EXPECT_DOUBLE_EQ(points_of(Svg::attribute(lines[1], "points")).back().x, right);
    EXPECT_DOUBLE_EQ(points_of(Svg::attribute(lines[3], "points")).front().y, bottom);  // 0 cells

    const std::vector<std::string> texts = svg.texts();
    // 300 is the last generation and 1000 the highest count. The awkward name must return with its
    // markup characters intact and the invalid byte replaced by a question mark.
    for (const char* label : {"generation", "cells", "0", "300", "1000", "dead", "<b>&\"'?"}) {
        EXPECT_TRUE(contains(texts, label)) << label;
    }
    EXPECT_TRUE(contains(texts, std::string(22, 'w') + "\u2026"));  // long names are cut
}

TEST_F(ChartSvg, SvgOfALongRunKeepsEachPixelsExtremes) {
    PopulationSeries series({"a", "b"}, std::vector<Rgb>(2));
    // Far more samples than the chart has room for, with two spikes one generation long: 900 cells
    // of type a at 54321 and none of type b at 7777. Plain thinning of the samples could miss
    // either.
    for (std::int64_t g = 0; g < 100000; ++g) {
        series.add(
            g, population({g == 54321 ? 900 : 100 + g % 7, g == 7777 ? 0 : 50}, g == 3 ? 10 : 0));
    }
    const Svg svg(stats_svg(series));
    ASSERT_TRUE(svg.parsed());
    const std::vector<xmlNode*> lines = svg.all("polyline");
    ASSERT_EQ(lines.size(), 6u);  // with the cells naming no type, dashed
    EXPECT_FALSE(Svg::attribute(lines[5], "stroke-dasharray").empty());
    // The start values lie outside any coordinate of the chart, so the first point replaces them.
    // low_a and low_b are the smallest y, the highest place on the chart, and high_b is the
    // largest y.
    double low_a = 1e9, high_b = -1e9, low_b = 1e9;
    for (std::size_t i : {1u, 3u}) {
        const std::vector<Point> points = points_of(Svg::attribute(lines[i], "points"));
        // The 100000 samples must shrink to at most 1120 points, while the checks below demand
        // that both spikes survive.
        EXPECT_LE(points.size(), 2 * 560u);
        for (Point p : points) {
            if (i == 1) low_a = std::min(low_a, p.y);
            if (i == 3) high_b = std::max(high_b, p.y), low_b = std::min(low_b, p.y);
        }
    }
    // 900 cells once in type a, 0 cells once in type b: both still drawn.
    EXPECT_LT(low_a, low_b);                                                // 900 above 50
    EXPECT_GT(high_b, points_of(Svg::attribute(lines[3], "points"))[0].y);  // 0 below 50
    EXPECT_TRUE(contains(svg.texts(), "(no type)"));
    EXPECT_TRUE(contains(svg.texts(), "1000"));  // the top tick above 900
}

TEST_F(ChartSvg, FewOrNoSamplesStillMakeAChart) {
    PopulationSeries none({"a"}, std::vector<Rgb>(1));
    EXPECT_TRUE(Svg(stats_svg(none)).parsed());
    EXPECT_EQ(stats_csv(none), "generation,a\n");
    PopulationSeries one({"a"}, std::vector<Rgb>(1));
    // A single sample still has to give two points, since a line with one point would draw
    // nothing.
    one.add(5, population({3}));
    const Svg svg(stats_svg(one));
    ASSERT_TRUE(svg.parsed());
    EXPECT_EQ(points_of(Svg::attribute(svg.all("polyline")[1], "points")).size(), 2u);  // a dot
}

// A note holding what would end a comment early or break its line still leaves a document that
// parses, with each note one comment before the root.
TEST_F(ChartSvg, NotesAreCommentsThatKeepTheDocumentWhole) {
    PopulationSeries one({"a"}, std::vector<Rgb>(1));
    one.add(0, population({3}));
    // XML forbids two hyphens in a row inside a comment and a hyphen right before its end. The
    // first note has two such pairs, which must come out as "- -"; the second has a line break,
    // which becomes a space, and a final hyphen, which gets a space after it.
    const std::vector<FileNote> notes = {{"command", "cellsim-run --steps 3 -- x.xml"}, {"rules", "a\nb-"}};
    const std::string text = stats_svg(one, notes);
    // Parsing comes first: a note that ended its comment early would spoil the document, whatever
    // the text searches below found.
    ASSERT_TRUE(Svg(text).parsed()) << text.substr(0, 200);
    EXPECT_NE(text.find("\n<!-- command: cellsim-run - -steps 3 - - x.xml -->\n"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("\n<!-- rules: a b-  -->\n"), std::string::npos) << text.substr(0, 200);
    EXPECT_LT(text.find("<!-- rules"), text.find("<svg"));
}

}  // namespace
}  // namespace cellsim
