// Name indexes over names that share their bytes: the object-set database's load (its check,
// relocation and indexes), the motion database's name index and the bone database's name
// indexes, each on one long name, names at each other's tails, many entries naming one name
// and names that differ only in their last bytes, at 1, 4 and 16 MiB of name bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/sorted_name_index.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "bench/bench_figures.h"
#include "tools/datagen/objset_writers.h"
#include "tools/datagen/shared_names.h"

namespace bench {

namespace {

// Entries of the shapes that share one long name; the near-equal shape gets its count from the
// size instead.
constexpr uint32_t kSharedEntries = 1u << 16;
// Counts the closing zero, so a name has 4095 characters and 1 MiB holds 256 names.
constexpr size_t kPrefixNameBytes = 4096;
constexpr int kNameRepetitions = 3;

enum class Shape { OneLongName, Tails, OneNameManyEntries, NearEqualPrefixes };

struct ShapeInfo {
    Shape shape;
    const char* key;
    const char* label;
};
constexpr ShapeInfo kShapes[] = {
    {Shape::OneLongName, "one_name", "one long name"},
    {Shape::Tails, "tails", "64K names at its tails"},
    {Shape::OneNameManyEntries, "many", "64K entries at one name"},
    {Shape::NearEqualPrefixes, "prefixes", "4 KiB names, last bytes differ"},
};
// Ascending, and exactly three: the printing below indexes the results 0 to 2 and divides the last
// by the first.
constexpr size_t kSizesMiB[] = {1, 4, 16};

struct ReaderInfo {
    const char* key;
    const char* label;
};
// The order matters: registration picks the function to run by the position in this table.
constexpr ReaderInfo kReaders[] = {
    {"objdb", "obj_db.bin load"},
    {"motnames", "mot_db.bin motion-name index"},
    {"bonenames", "bone_data.bin name indexes"},
};

// Registration and printing both build the name here, so a result is found again by the same
// string, such as names_objdb_tails_4.
std::string figure_name(const ReaderInfo& r, const ShapeInfo& s, size_t mib)
{
    return std::string("names_") + r.key + "_" + s.key + "_" + std::to_string(mib);
}

// The names of a shape over `bytes` bytes of text: the buffer and each name's offset in it.
struct NameSet {
    std::string text;
    // Offsets stay right while the text grows and moves; pointers into it would not.
    std::vector<size_t> at;
};

// A name of near-equal prefix i: the same bytes but the last two, which count i.
std::string prefix_name(size_t i)
{
    std::string s(kPrefixNameBytes - 1, 'P');
    // Two base-64 digits keep 64 * 64 = 4096 names apart, just the count at 16 MiB; a larger size
    // would repeat names. For i = 70 the digits are 1 and 6, so the name ends in "BG". No digit
    // gives a zero byte, which would end the name early.
    s[s.size() - 2] = char('A' + (i / 64) % 64);
    s[s.size() - 1] = char('A' + i % 64);
    return s;
}

NameSet name_set(Shape shape, size_t bytes)
{
    NameSet n;
    if (shape == Shape::NearEqualPrefixes) {
        for (size_t i = 0; i < bytes / kPrefixNameBytes; ++i) {
            n.at.push_back(n.text.size());
            n.text += prefix_name(i) + '\0';
        }
        return n;
    }
    n.text.assign(bytes - 1, 'N');
    n.text += '\0';
    const size_t count = shape == Shape::OneLongName ? 1 : kSharedEntries;
    // The remainder is at most bytes - 2, so every tail keeps at least one character before the
    // zero. 7919 shares no factor with bytes - 1 at the three sizes, so the 65536 offsets differ,
    // and they come in no sorted order: at 1 MiB entry 132 starts at 1045308 and entry 133 wraps
    // round to 4652. The tails average half the buffer, so reading each to its zero would touch
    // about 32 GiB at 1 MiB of text.
    for (size_t i = 0; i < count; ++i) n.at.push_back(shape == Shape::Tails ? (i * 7919) % (bytes - 1) : 0);
    return n;
}

datagen::Bytes objdb_image(Shape shape, size_t bytes)
{
    // A small valid database of one set and one object, whose object names the first three shapes
    // replace.
    const datagen::Bytes one = datagen::objset_db_image({{"SET", 1, "o.bin", "t.bin", ""}}, {{1u << 16, "OBJ"}});
    switch (shape) {
    case Shape::OneLongName: return datagen::with_shared_names(one, datagen::kObjDbObjectNames, 1, uint32_t(bytes - 1));
    case Shape::Tails: return datagen::with_shared_names(one, datagen::kObjDbObjectNames, kSharedEntries, uint32_t(bytes - 1), true);
    case Shape::OneNameManyEntries:
        return datagen::with_shared_names(one, datagen::kObjDbObjectNames, kSharedEntries, uint32_t(bytes - 1));
    // These names share no bytes in memory, so the database is written with one object per name,
    // with ids counting up from 0x10000.
    case Shape::NearEqualPrefixes: {
        std::vector<datagen::ObjsetDbNameIn> names(bytes / kPrefixNameBytes);
        for (size_t i = 0; i < names.size(); ++i) {
            names[i].object_id = uint32_t(0x10000 + i);
            names[i].name = prefix_name(i);
        }
        return datagen::objset_db_image({{"SET", 1, "o.bin", "t.bin", ""}}, names);
    }
    }
    return one;
}

void objdb_load(benchmark::State& state, Shape shape, size_t bytes)
{
    const datagen::Bytes image = objdb_image(shape, bytes);
    std::vector<uint8_t> data(image.size());
    create_objset_manager();
    for (auto _ : state) {
        state.PauseTiming();
        // The load relocates the image in place, so each pass needs a fresh copy; the copy is made
        // with the clock stopped.
        std::memcpy(data.data(), image.data(), image.size());
        state.ResumeTiming();
        if (!objset_db_take(data.data(), data.size())) {
            state.SkipWithError("the database was refused");
            // Leaving the loop here still reaches the manager's destruction below.
            break;
        }
        state.PauseTiming();
        objset_db_reset();
        state.ResumeTiming();
    }
    destroy_objset_manager();
}

void motion_names(benchmark::State& state, Shape shape, size_t bytes)
{
    // Built before the loop, so that making the text is not timed.
    const NameSet n = name_set(shape, bytes);
    for (auto _ : state) {
        SortedNameIndex index;
        index.reserve(n.at.size());
        for (size_t k = 0; k < n.at.size(); ++k) index.add(n.text.data() + n.at[k], uint32_t(k));
        if (!index.sort()) state.SkipWithError("the ranking was refused");
        // The text's start is the first name in every shape, so the lookup has an entry to find;
        // its result is kept so that the compiler cannot drop the work.
        benchmark::DoNotOptimize(index.find(n.text.data()));
    }
}

// The names over 16 skeletons, ranked once, each skeleton's table sorted, then the skeletons.
void bone_names(benchmark::State& state, Shape shape, size_t bytes)
{
    const NameSet n = name_set(shape, bytes);
    constexpr size_t kSkeletons = 16;
    for (auto _ : state) {
        std::vector<const char*> texts;
        for (size_t at : n.at) texts.push_back(n.text.data() + at);
        NameRanks ranks;
        // One ranking over all the names serves both kinds of sort below, since the skeletons' own
        // names are taken from the same texts.
        if (!ranks.rank(texts.data(), texts.size())) {
            state.SkipWithError("the ranking was refused");
            break;
        }
        SkeletonNameIndex skeletons;
        for (size_t s = 0; s < kSkeletons; ++s) {
            SortedNameIndex pairs;
            // Deals the names out in turn: skeleton 3 gets names 3, 19, 35 and so on, 4096 of them
            // from 65536. With one long name only skeleton 0 gets an entry and the other tables
            // stay empty.
            for (size_t k = s; k < texts.size(); k += kSkeletons) pairs.add(texts[k], uint32_t(k));
            pairs.sort(ranks);
            // The remainder keeps the index in range when there are fewer names than skeletons;
            // with one long name all 16 skeletons carry it.
            skeletons.add(texts[s % texts.size()], std::move(pairs));
        }
        skeletons.sort(ranks);
        benchmark::DoNotOptimize(skeletons.find(texts[0]));
    }
}

// The yardstick: one search for the zero over the same bytes, as a reader makes at the least.
void zero_search(benchmark::State& state, size_t bytes)
{
    const NameSet n = name_set(Shape::OneLongName, bytes);
    // The only zero is the last byte, so the search crosses the whole buffer.
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(n.text.data(), 0, n.text.size()));
}

std::string yardstick_name(size_t mib) { return "names_zero_search_" + std::to_string(mib); }

}  // namespace

void register_name_index_benchmarks()
{
    for (const size_t mib : kSizesMiB)
        benchmark::RegisterBenchmark(yardstick_name(mib).c_str(), [=](benchmark::State& st) { zero_search(st, mib << 20); })
            ->Iterations(1)
            ->Repetitions(kNameRepetitions)
            ->Unit(benchmark::kMillisecond);
    for (const ReaderInfo& r : kReaders) {
        for (const ShapeInfo& s : kShapes) {
            for (const size_t mib : kSizesMiB) {
                const Shape shape = s.shape;
                const size_t bytes = mib << 20;
                const std::string name = figure_name(r, s, mib);
                benchmark::internal::Benchmark* b = nullptr;
                // Comparing the pointers is enough, as r refers to an element of this same table.
                if (r.key == kReaders[0].key)
                    b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { objdb_load(st, shape, bytes); });
                else if (r.key == kReaders[1].key)
                    b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { motion_names(st, shape, bytes); });
                else
                    b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { bone_names(st, shape, bytes); });
                // One iteration per repetition gives three separate times, of which the printing
                // takes the least. The lambdas above hold copies of shape and bytes, because they
                // run after this loop has ended.
                b->Iterations(1)->Repetitions(kNameRepetitions)->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// The callback gives a benchmark's times in seconds, or null or an empty list when it has none.
void print_name_index_figures(const std::function<const std::vector<double>*(const std::string& name)>& times)
{
    std::printf("Names that share their bytes (best of %d, processor time; growth: 16 MiB over 1 MiB, 16 is linear)\n",
                kNameRepetitions);
    // With 2 ms at 1 MiB and 32 ms at 16 MiB the growth is 16.0; quadratic work would show about
    // 256. A first time of zero prints 0.0 instead of dividing by it.
    const auto print = [](const std::string& label, const double (&best)[std::size(kSizesMiB)]) {
        std::printf("%-64s %9.3f %9.3f %9.3f ms  growth %5.1f\n", label.c_str(), best[0] * 1e3, best[1] * 1e3, best[2] * 1e3,
                    best[0] > 0 ? best[2] / best[0] : 0.0);
    };
    double yardstick[std::size(kSizesMiB)] = {};
    for (size_t i = 0; i < std::size(kSizesMiB); ++i) {
        const std::vector<double>* t = times(yardstick_name(kSizesMiB[i]));
        // A yardstick without times counts as 0 and its row is still printed, unlike the readers'
        // rows below.
        yardstick[i] = t && !t->empty() ? *std::min_element(t->begin(), t->end()) : 0;
    }
    print("  one search for the zero over the bytes (yardstick)", yardstick);
    for (const ReaderInfo& r : kReaders) {
        for (const ShapeInfo& s : kShapes) {
            double best[std::size(kSizesMiB)] = {};
            bool all = true;
            for (size_t i = 0; i < std::size(kSizesMiB); ++i) {
                const std::vector<double>* t = times(figure_name(r, s, kSizesMiB[i]));
                if (!t || t->empty()) {
                    // One missing size withholds the whole row, since a zero in its place would
                    // pass for a measured time and spoil the growth.
                    all = false;
                    continue;
                }
                best[i] = *std::min_element(t->begin(), t->end());
            }
            std::string label = std::string("  ") + r.label + ", " + s.label;
            if (!all) {
                std::printf("%-64s not run or FAILED\n", label.c_str());
                continue;
            }
            print(label, best);
        }
    }
}

}  // namespace bench
