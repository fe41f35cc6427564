#include "app/background_run.hpp"

#include <new>
#include <utility>

namespace cellsim {

BackgroundRun::~BackgroundRun() {
    if (!thread_) return;
    // As in reclaim(): a running thread holds the mutex from one generation to the next, and
    // lets go of it only once asked for it back.
    wanted_back_ = true;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    released_changed_.notify_one();
    thread_->join();
}

void BackgroundRun::release() {
    made_ = 0;
    out_of_memory_ = false;
    {
        // Cells published before the caller last changed the model are out of date.
        const std::lock_guard frame(frame_mutex_);
        fresh_ = false;
        frame_wanted_ = true;
    }
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
    }
    released_by_caller_ = true;
    if (!thread_) {
        thread_.emplace([this] { run(); });
    } else {
        released_changed_.notify_one();
    }
}

std::int64_t BackgroundRun::reclaim() {
    // Asked for first, so that the thread stops after its generation instead of taking the
    // mutex again at once.
    wanted_back_ = true;
    const std::lock_guard lock(mutex_);
    released_ = false;
    wanted_back_ = false;
    released_by_caller_ = false;
    return made_.exchange(0);
}

void BackgroundRun::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        released_changed_.wait(lock, [&] {
            return stop_ || (released_ && !wanted_back_ && !out_of_memory_);
        });
        if (stop_) return;
        try {
            history_.step(automaton_);
        } catch (const std::bad_alloc&) {
            // The history and the cells are as the last generation left them; the loop says so.
            out_of_memory_ = true;
            continue;
        }
        ++made_;
        if (frame_wanted_.exchange(false)) {
            const std::lock_guard frame(frame_mutex_);
            published_ = automaton_.cells;
            fresh_ = true;
        }
    }
}

bool BackgroundRun::take_cells(CellGrid& cells) {
    const std::lock_guard frame(frame_mutex_);
    frame_wanted_ = true;
    if (!fresh_) return false;
    std::swap(cells, published_);
    fresh_ = false;
    return true;
}

void FrameCopy::refresh(const Automaton& model, std::uint64_t rules_loads) {
    if (!copy_ || copy_->window_width() != model.window_width() ||
        copy_->window_height() != model.window_height()) {
        copy_.emplace(model.window_width(), model.window_height());
        rules_loads_.reset();
    }
    copy_->cells = model.cells;
    if (rules_loads_ != rules_loads) {
        copy_->cell_types = model.cell_types;
        copy_->type_by_name = model.type_by_name;
        rules_loads_ = rules_loads;
    }
    copy_->default_cell = model.default_cell;
    copy_->outside_cell = model.outside_cell;
    copy_->boundary = model.boundary;
    copy_->width = model.width;
    copy_->height = model.height;
}

const Automaton& FrameCopy::shown(BackgroundRun& run) {
    run.take_cells(copy_->cells);
    return *copy_;
}

}  // namespace cellsim
