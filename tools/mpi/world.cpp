/*
 * Gives each process its place among the ranks and the means to end a step with one common exit
 * code. agree() takes the worst code of all ranks, root_says() spreads rank 0's, and settle() uses
 * both to decide who reports a failure. check_same_files() compares digests of the input files on
 * rank 0 and spreads the verdict. These four are collective: each rank must call them in the same
 * order, whether or not its own step failed, or the others wait forever.
 */
#include "tools/mpi/world.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "io/input_file.hpp"

namespace cellsim::mpi {

namespace {

// What one rank read of a file: whether it could, how many bytes, and their CRC-32. Ranks of
// other machines (or other working folders) may reach other files by one name.
struct FileDigest {
    std::uint64_t read = 0;  // 1 when the whole file was read
    std::uint64_t size = 0;
    std::uint64_t crc = 0;
    // Compares all three fields, so equal checksums of files of different sizes still count as
    // different.
    bool operator==(const FileDigest&) const = default;
};

FileDigest digest_of(const std::string& path) {
    InputFile file = InputFile::open(path);
    if (!file) return {};
    FileDigest digest;
    uLong crc = crc32_z(0, Z_NULL, 0);
    // Reading in pieces of 64 KiB keeps memory use constant however large the file is.
    std::vector<char> buffer(std::size_t{1} << 16);
    while (true) {
        const std::ptrdiff_t count = file.read(buffer);
        // A read that breaks off yields the blank digest, not one of the bytes so far, so it looks
        // the same as a file that could not be opened.
        if (count < 0) return {};
        if (count == 0) break;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()),
                      static_cast<z_size_t>(count));
        digest.size += static_cast<std::uint64_t>(count);
    }
    digest.read = 1;
    digest.crc = crc;
    return digest;
}

// "rank 2", "ranks 1 and 3", "ranks 1, 2 and 3".
std::string ranks_named(const std::vector<int>& ranks) {
    std::string text = ranks.size() == 1 ? "rank " : "ranks ";
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        if (i > 0) text += i + 1 == ranks.size() ? " and " : ", ";
        text += std::to_string(ranks[i]);
    }
    return text;
}

}  // namespace

World World::joined() {
    World world;
    MPI_Comm_rank(MPI_COMM_WORLD, &world.rank);
    MPI_Comm_size(MPI_COMM_WORLD, &world.ranks);
    MPI_Comm here = MPI_COMM_NULL;
    // Splits the ranks into groups that can share memory; the group's size is all that is kept, so
    // the communicator is freed again.
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, world.rank, MPI_INFO_NULL, &here);
    MPI_Comm_size(here, &world.ranks_here);
    MPI_Comm_free(&here);
    return world;
}

// Taking the maximum relies on exit_ok being the lowest code: 0, 0 and 3 give 3 on all ranks.
int agree(int code) {
    int worst = 0;
    MPI_Allreduce(&code, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return worst;
}

int root_says(int code) {
    MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return code;
}

// Any failure other than lack of memory counts as a file failure here; steps that need another
// code must choose it themselves.
int code_of(const Outcome& outcome) {
    if (outcome) return runner::exit_ok;
    return outcome.out_of_memory ? runner::exit_no_memory : runner::exit_file_failed;
}

void tell_rank(const World& world, const std::string& message) {
    std::fprintf(stderr, "%s: rank %d: %s\n", kProgram, world.rank, message.c_str());
}

void tell_root(const World& world, const std::string& message) {
    if (world.root()) std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

int settle(const World& world, int code, const std::string& message) {
    // Rank 0's code has to be known before anything is told. If ranks 0 and 2 fail, only rank 0
    // speaks; if rank 2 fails alone, it speaks for itself.
    const int root_code = root_says(code);
    if (code != runner::exit_ok && (world.root() || root_code == runner::exit_ok)) {
        if (world.ranks > 1)
            tell_rank(world, message);
        else
            tell_root(world, message);
    }
    return agree(code);
}

int check_same_files(const World& world, const runner::Options& options) {
    if (world.ranks == 1) return runner::exit_ok;
    constexpr int kFields = 3;
    // Without --grid the second entry is null and its slots stay zero; the loops below skip it.
    const std::array<const std::string*, 2> paths{&options.rules,
                                                  options.grid ? &*options.grid : nullptr};
    std::array<std::uint64_t, 2 * kFields> mine{};
    for (std::size_t f = 0; f < paths.size(); ++f) {
        if (!paths[f]) continue;
        const FileDigest d = digest_of(*paths[f]);
        std::copy_n(std::array{d.read, d.size, d.crc}.begin(), kFields, mine.begin() + f * kFields);
    }
    // MPI_Gather uses the receive buffer on the root only, so the other ranks leave theirs empty.
    std::vector<std::uint64_t> all(world.root() ? mine.size() * world.ranks : 0);
    MPI_Gather(mine.data(), static_cast<int>(mine.size()), MPI_UINT64_T, all.data(),
               static_cast<int>(mine.size()), MPI_UINT64_T, 0, MPI_COMM_WORLD);
    int code = runner::exit_ok;
    if (world.root()) {
        // Each rank sends 6 numbers, 3 per file, so the grid digest of rank 2 starts at 2 * 6 + 3
        // = 15.
        auto digest = [&](int rank, std::size_t f) {
            const std::uint64_t* at =
                all.data() + static_cast<std::size_t>(rank) * mine.size() + f * kFields;
            return FileDigest{at[0], at[1], at[2]};
        };
        for (std::size_t f = 0; f < paths.size(); ++f) {
            if (!paths[f]) continue;
            std::vector<int> others;
            bool every_read = true;
            for (int rank = 0; rank < world.ranks; ++rank) {
                every_read = every_read && digest(rank, f).read == 1;
                if (digest(rank, f) != digest(0, f)) others.push_back(rank);
            }
            // A rank that could not read the file has a blank digest and may be among the others,
            // which is why every_read is tested as well.
            if (!every_read || others.empty()) continue;
            tell_root(world, (f == 0 ? "the rule file " : "--grid ") + *paths[f] + ": " +
                                 ranks_named(others) + " read other bytes than rank 0; every "
                                 "rank must read the same file");
            // The loop goes on after a mismatch, so differences in both files are told in one run.
            code = runner::exit_usage;
        }
    }
    return root_says(code);
}

}  // namespace cellsim::mpi
