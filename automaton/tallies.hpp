// The count rows of one generation: for every tally of the plan (a type list counted in a
// shape of a radius), the counts at each cell of a grid row, made row after row.
//
// Memory stays within a budget whatever the rule set. When the images and running sums of every
// tally at once would pass it, the grid is done in bands of rows: for each band, the tallies are
// taken a group at a time (each group's images of just the rows it reaches, and its sums, within
// half the budget), their counts kept for the band's rows (within the other half), and the rows
// then handed out from there. The floor is one row of counts for every tally.
//
// Readers on several threads share the images; each has its own sums, and in bands its own
// share of the budget. The budget is the automaton's (Automaton::counting_budget).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/count_rows.hpp"
#include "automaton/exact_counter.hpp"
#include "automaton/step_plan.hpp"

namespace cellsim::tallies {

// Kept from one generation to the next: as large as the grid, or as a ring of its rows.
// A reader's buffers where the counts are made band by band. Kept from one band and one
// generation to the next: made anew for each band, their page faults and zeroing cost several
// times the counting itself.
struct BandBuffers {
    std::vector<std::vector<std::int16_t>> images;  // one per type list
    std::vector<rows::SumStorage> sums;             // one per tally
    std::vector<std::int16_t> narrow;               // the band's counts
    std::vector<std::int32_t> wide;
};

struct TallyBuffers {
    std::vector<std::vector<std::int16_t>> images;  // one per type list
    std::vector<rows::SumStorage> sums;             // one per tally and reader
    std::vector<BandBuffers> bands;                 // one per reader, where counts are made in bands
};

// What a tally's counts need, known before any is made.
struct TallyTraits {
    bool fast = false;       // by running sums (else by the exact counter)
    bool saturated = false;  // every count is INT32_MAX
    bool narrow = false;     // every count fits 16 bits
    std::int32_t largest = 0;
    std::int64_t outside_part = 0;  // outside * positions: what positions beyond the grid count
};

// Where the images lie over the grid. previous holds `visited` columns and `visited_rows` rows;
// the image may be wider and taller. Along a fixed axis, image column (row) i is grid column
// (row) i, and beyond the grid are positions of the used part that no cell is stored for: they
// read 0. Along a wrapping axis, the torus is padded on both sides by as much as the shapes
// reach, with copies of its other side; the image's row 0 stays a row of 0s, which the sums
// never read; grid column x is image column x + x_offset, grid row y image row y + y_offset.
struct ImageShape {
    std::int32_t visited = 0, visited_rows = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t x_offset = 0, y_offset = 0;
    bool wrap_x = false, wrap_y = false;
};

// The count row of one tally: by running sums where the used part lies in the allocation and the
// sums fit, else by the exact counter cell by cell (slower, but bounded whatever the radius).
class TallyRow {
public:
    // image: the list's image (count_rows.hpp), or null where running sums cannot serve; exact:
    // the list's exact counter where they cannot. Rows are then asked for from `start` on;
    // grid row y is image row y + row_offset.
    TallyRow(const TallyTraits& traits, const plan::Tally& tally, const ExactCounter* exact,
           const rows::ListImage* image, rows::SumStorage& storage, std::int32_t start,
           std::int32_t row_offset = 0);

    // Made by running sums over the image's width (else each count is made for the grid's).
    bool summed() const { return sums_ != nullptr; }

    // The counts of grid row y; rows are asked for in order.
    void fill(std::int32_t y, std::int32_t width, std::int16_t* out);
    void fill(std::int32_t y, std::int32_t width, std::int32_t* out);

private:
    TallyTraits traits_;
    plan::Tally tally_;
    const ExactCounter* exact_ = nullptr;
    std::unique_ptr<rows::ShapeSums> sums_;
    std::int32_t row_offset_ = 0;
};

class Tallies {
public:
    // previous: the previous generation's used part, width x height, row by row. `readers`:
    // how many readers (below) will run at once, each on its own thread; the budget holds for
    // all of them together.
    Tallies(const Automaton& a, const plan::StepPlan& plan, const std::vector<Cell>& previous,
              std::int32_t width, std::int32_t height, TallyBuffers& buffers, std::int32_t readers = 1);
    Tallies(const Tallies&) = delete;
    Tallies& operator=(const Tallies&) = delete;

    std::int32_t size() const { return static_cast<std::int32_t>(traits_.size()); }

    // How many readers may run at once: fewer than asked for where the budget is too small for
    // each to have its share.
    std::int32_t readers() const { return readers_; }

    // Every count of every tally fits 16 bits.
    bool narrow() const;

    // The count rows of a run of grid rows, asked for in order from its first row on. Readers
    // of different indices may run at once on different threads: they share only what the
    // Tallies made, and read it.
    class Reader {
    public:
        // Tally k's counts at grid row y into out[k * width ...]; rows in order first, first + 1, ...
        void fill(std::int32_t y, std::int16_t* out) { fill_row(y, out); }
        void fill(std::int32_t y, std::int32_t* out) { fill_row(y, out); }

    private:
        friend class Tallies;
        Reader(Tallies& tallies, std::int32_t index, std::int32_t first, std::int32_t last);

        template <typename N>
        void fill_row(std::int32_t y, N* out);
        template <typename N>
        void fill_tally(TallyRow& tally, std::int32_t y, N* out);
        template <typename N>
        void make_band(std::int32_t y0, std::vector<N>& band);
        template <typename N>
        void fill_from_band(std::int32_t y, N* out);

        const Tallies* tallies_;
        BandBuffers* band_buffers_ = nullptr;  // in bands: this reader's
        std::int32_t last_;  // the row after the reader's last
        std::vector<rows::ListImage> windows_;    // the images from the rows first reaches on
        std::vector<TallyRow> rows_;                // everything at once (a packed tally's makes nothing)
        std::vector<TallyRow> pack_rows_;           // one per pack
        std::vector<std::int16_t> narrow_wider_;  // a row of counts over the image's width
        std::vector<std::int32_t> wide_wider_;
        // In bands:
        std::int32_t band_first_ = 0, band_end_ = 0;
        bool band_made_ = false;
    };

    // The images of grid rows rows.first .. rows.last - 1, from those rows of previous: bands of
    // rows may be made at once on several threads, and every row must be made before any reader
    // is asked for counts.
    void make_images(std::int32_t first, std::int32_t last);
    // The exact counters read a.previous_cells, which the step fills band by band after the tallies
    // are planned: they are made once it is whole, before any reader is asked for counts.
    void make_exact_counters(const Automaton& a);
    // Rows of the images, which make_images() is asked for (none when the images are made band by
    // band within the readers).
    std::int32_t image_rows() const { return banded_ ? 0 : shape_.height; }

    // Reader `index` (below `readers`), for rows first .. last - 1. Each index once at a time.
    Reader reader(std::int32_t index, std::int32_t first, std::int32_t last);

private:
    struct Group {
        std::size_t first_tally = 0, end_tally = 0;
        std::int32_t reach = 0;  // rows above and below a centre row its shapes reach
    };

    // Tallies of one shape and radius whose counts are small share one image and one set of sums:
    // each tally's counts in a field of bits of the sum (the sums are linear, and no field carries
    // into the next), taken apart row by row. A typical rule file counts several types among the
    // eight neighbours, and then makes one sum where it made several.
    static constexpr std::int32_t kPackedBits = 15;  // the packed sums stay within INT16_MAX
    struct Pack {
        std::size_t list = 0;  // its image's list, in lists_
        plan::Tally tally;
        TallyTraits traits;
        std::vector<std::pair<std::size_t, std::int32_t>> members;  // (tally, shift), in tally order
    };

    // False where a group of one tally, or a row of counts, takes more than a reader's share.
    bool plan_bands();
    void plan_packs(std::int64_t cells);

    const plan::StepPlan& plan_;
    std::vector<plan::TypeList> lists_;  // the plan's, then one for each pack
    const std::vector<Cell>& previous_;
    std::int32_t width_, height_;              // the visited part: used and stored
    ImageShape shape_;  // what of the used part the images take in, and where
    std::int32_t readers_;
    std::int64_t budget_;  // bytes, for all readers together
    TallyBuffers& buffers_;
    std::vector<TallyTraits> traits_;
    std::vector<std::unique_ptr<ExactCounter>> exact_;  // by type list, where one is needed
    std::vector<bool> exact_wanted_;
    std::vector<std::int16_t> zeros_;                   // a row of 0s
    // Everything at once:
    std::vector<rows::ListImage> images_;  // by type list; the sums keep references into it
    std::vector<bool> imaged_;
    std::vector<Pack> packs_;
    std::vector<std::int32_t> pack_of_;    // by tally: its pack, or -1
    // In bands:
    bool banded_ = false;
    std::int32_t band_rows_ = 0;
    std::vector<Group> groups_;
};

}  // namespace cellsim::tallies
