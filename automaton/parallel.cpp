#include "automaton/parallel.hpp"

#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace cellsim {

std::int32_t all_cores() {
    // The processors this process may run on (taskset, a container's share), not the machine's.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<std::int32_t>(n);
}

using Work = std::function<void(std::int32_t worker, std::int32_t piece)>;

class Workers::Pool {
public:
    Pool() : owner_(::getpid()) {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    ~Pool() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) {
            // In a child process made by fork() the threads were the parent's: there is nothing
            // to join.
            if (::getpid() == owner_) t.join();
            else t.detach();
        }
    }

    void run(std::int32_t workers, std::int32_t pieces, const Work& work) {
        const std::lock_guard one_job(job_mutex_);  // one phase at a time, whoever asks
        // A child of fork() has none of the parent's threads: its calling thread does it all.
        if (::getpid() != owner_) workers = 1;
        std::unique_lock lock(mutex_);
        while (static_cast<std::int32_t>(threads_.size()) < workers - 1) {
            const auto index = static_cast<std::int32_t>(threads_.size()) + 1;
            threads_.emplace_back([this, index] { serve(index); });
        }
        work_ = &work;
        workers_ = workers;
        pieces_ = pieces;
        claimed_.assign(static_cast<std::size_t>(pieces), 0);
        left_ = pieces;
        failures_.assign(static_cast<std::size_t>(pieces), nullptr);
        ++job_;
        lock.unlock();
        if (workers > 1) wake_.notify_all();
        lock.lock();
        take_pieces(lock, 0);
        done_.wait(lock, [this] { return active_ == 0; });
        work_ = nullptr;
        for (const std::exception_ptr& failure : failures_)
            if (failure) std::rethrow_exception(failure);
    }

private:
    // Runs pieces until none is left; the lock is held between them.
    void take_pieces(std::unique_lock<std::mutex>& lock, std::int32_t worker) {
        while (work_ && worker < workers_ && left_ > 0) {
            const std::int32_t piece = claim(worker);
            ++active_;
            lock.unlock();
            try {
                (*work_)(worker, piece);
            } catch (...) {
                failures_[static_cast<std::size_t>(piece)] = std::current_exception();
            }
            lock.lock();
            --active_;
        }
        if (active_ == 0) done_.notify_all();
    }

    // A worker's own pieces first: a run of neighbouring ones, the same run every phase, so the
    // rows it made in one phase are still in its caches in the next. Then any a worker not yet
    // running has left, from the far end of its run.
    std::int32_t claim(std::int32_t worker) {
        --left_;
        for (std::int32_t p = 0; p < pieces_; ++p) {
            if (!claimed_[static_cast<std::size_t>(p)] && owner(p) == worker) {
                claimed_[static_cast<std::size_t>(p)] = 1;
                return p;
            }
        }
        for (std::int32_t p = pieces_ - 1; p >= 0; --p) {
            if (!claimed_[static_cast<std::size_t>(p)]) {
                claimed_[static_cast<std::size_t>(p)] = 1;
                return p;
            }
        }
        return -1;  // not reached: left_ counted one
    }

    std::int32_t owner(std::int32_t piece) const {
        return static_cast<std::int32_t>(std::int64_t{piece} * workers_ / pieces_);
    }

    void serve(std::int32_t worker) {
        std::unique_lock lock(mutex_);
        std::uint64_t seen = 0;
        while (true) {
            wake_.wait(lock, [&] { return stop_ || job_ != seen; });
            if (stop_) return;
            seen = job_;
            take_pieces(lock, worker);
        }
    }

    const pid_t owner_;
    std::mutex job_mutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
    std::uint64_t job_ = 0;
    const Work* work_ = nullptr;
    std::int32_t workers_ = 0, pieces_ = 0, left_ = 0, active_ = 0;
    std::vector<char> claimed_;  // by piece
    std::vector<std::exception_ptr> failures_;
};

Workers::Workers() = default;
Workers::~Workers() = default;

void Workers::in_pieces(std::int32_t workers, std::int32_t pieces, const Work& work) {
    if (pieces <= 0) return;
    if (workers <= 1 || pieces == 1) {
        for (std::int32_t piece = 0; piece < pieces; ++piece) work(0, piece);
        return;
    }
    if (!pool_) pool_ = std::make_unique<Pool>();
    pool_->run(workers, pieces, work);
}

}  // namespace cellsim
