// Runs a fuzz target without libFuzzer: every file of the seed corpus, then deterministic
// mutations of each (bounded count), so that CTest re-checks the targets' invariants on every
// build.   zn_fuzz_replay_<target> CORPUS_DIR [MUTATIONS_PER_SEED]
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Supplied by whichever fuzz target this runner is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS_PER_SEED]\n", argv[0]);
        return 2;
    }
    // Default of 2000 mutations per seed; atoi gives 0 for a non-number, and then only the seeds
    // themselves run.
    const int mutations = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in %s\n", argv[1]);
        return 2;
    }
    // A fixed seed means the same corpus always yields the same mutated inputs, so a failure can
    // be repeated.
    std::mt19937 rng(12345);
    // Characters that the insert edit draws from.
    const std::string alphabet = "0123456789-/,[]{}\":_placeholdernumtrue\x1e" "b=+";
    std::size_t runs = 0;
    for (const auto& seed : seeds) {
        auto run = [&](const std::string& s) {
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
            ++runs;
        };
        run(seed);
        for (int m = 0; m < mutations; ++m) {
            std::string s = seed;
            // Between 1 and 4 edits per mutation.
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                // pos may equal s.size(), which inserts at the end; the erase and overwrite edits
                // check pos < size first.
                const std::size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
                switch (rng() % 4) {
                    case 0: s.insert(s.begin() + static_cast<long>(pos), alphabet[rng() % alphabet.size()]); break;
                    case 1: if (pos < s.size()) s.erase(pos, 1); break;
                    case 2: if (pos < s.size()) s[pos] = static_cast<char>(rng() & 0xff); break;
                    // Truncates at pos; a pos of 0 empties the string.
                    case 3: s = s.substr(0, pos); break;
                }
            }
            run(s);
        }
    }
    std::printf("%zu inputs, no invariant broken\n", runs);
    return 0;
}
