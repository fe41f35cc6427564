#include "automaton/parallel.hpp"

#include <exception>
#include <thread>
#include <vector>

namespace cellsim {

std::int32_t all_cores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<std::int32_t>(n);
}

void in_bands(std::int32_t bands, const std::function<void(std::int32_t band)>& work) {
    if (bands <= 1) {
        work(0);
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(bands));
    auto run = [&](std::int32_t band) {
        try {
            work(band);
        } catch (...) {
            failures[static_cast<std::size_t>(band)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;
        others.reserve(static_cast<std::size_t>(bands - 1));
        for (std::int32_t band = 1; band < bands; ++band) others.emplace_back(run, band);
        run(0);
    }  // joined here
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace cellsim
