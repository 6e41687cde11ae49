// Name ranks and the sorted name index over names that share their bytes: the ranks order the
// texts as their compare does and are equal for equal texts, the index keeps the order and the
// lookups of a sort that compares the names, and ranking the heap cannot hold is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/motion/sorted_name_index.h"
#include "tests/support/module_heap_suite.h"

namespace {

// Texts in one buffer, and the names: offsets into it (npos for a null name).
struct SharedNameCase {
    const char* label;
    std::string bytes;
    std::vector<size_t> at;
};

constexpr size_t kNullName = std::string::npos;

std::string repeated(const std::string& unit, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i) s += unit;
    return s;
}

std::vector<SharedNameCase> shared_name_cases()
{
    std::vector<SharedNameCase> cases;
    {
        // One periodic name and its tails (each tail a prefix of a longer one), some named twice.
        SharedNameCase c{"tails of one long name", repeated("ab", 512) + '\0', {}};
        for (size_t i = 0; i <= 1024; i += 3) c.at.push_back(i);
        c.at.push_back(0);
        c.at.push_back(1023);
        cases.push_back(c);
    }
    {
        // Two runs whose tails are the same texts, and high bytes that order after ASCII.
        SharedNameCase c{"equal tails in two runs", "x" + std::string(300, 'a') + '\0' + "y" + std::string(300, 'a') +
                                                       '\0' + "\xff\x80" + std::string(40, 'a') + '\0',
                         {}};
        for (size_t i = 0; i < c.bytes.size(); i += 2) c.at.push_back(i);
        cases.push_back(c);
    }
    {
        SharedNameCase c{"many entries at one name", std::string(4096, 'N') + '\0' + "M" + '\0', {}};
        for (size_t i = 0; i < 500; ++i) c.at.push_back(i % 7 == 6 ? 4097 : 0);
        cases.push_back(c);
    }
    {
        // Names that differ only in their last byte, each text twice at different places, with
        // empty texts and null names between them.
        SharedNameCase c{"near-equal prefixes", "", {}};
        for (int copy = 0; copy < 2; ++copy) {
            for (int last : {int('c'), int('a'), 0x90, int('b'), 0x7f, 0xfe}) {
                c.at.push_back(c.bytes.size());
                c.bytes += std::string(700, 'p') + char(last) + '\0';
                c.at.push_back(c.bytes.size() + 1);
                c.bytes += std::string(700, 'p').substr(0, 650 + copy) + '\0';
            }
            c.at.push_back(c.bytes.size());
            c.bytes += '\0';
            c.at.push_back(kNullName);
        }
        cases.push_back(c);
    }
    return cases;
}

std::vector<const char*> names_of(const SharedNameCase& c)
{
    std::vector<const char*> names;
    for (size_t at : c.at) names.push_back(at == kNullName ? nullptr : c.bytes.data() + at);
    return names;
}

int sign(int v) { return (v > 0) - (v < 0); }

TEST(NameRanks, OrderTextsAsTheirCompareAndEqualTextsShareARank)
{
    for (const SharedNameCase& c : shared_name_cases()) {
        SCOPED_TRACE(c.label);
        const std::vector<const char*> names = names_of(c);
        NameRanks ranks;
        ASSERT_TRUE(ranks.rank(names.data(), names.size()));
        EXPECT_EQ(ranks.needed(), 0u);
        for (const char* a : names) {
            for (const char* b : names) {
                const uint32_t ra = ranks.of(a), rb = ranks.of(b);
                ASSERT_EQ(sign(prj::FixedCharPtr::compare(a, b)), (ra > rb) - (ra < rb))
                    << (a ? a - c.bytes.data() : -1) << " against " << (b ? b - c.bytes.data() : -1);
            }
        }
    }
}

// The index holds the pairs in the order the compare's sort gives them, equal names too, so
// that every lookup answers as it would.
TEST(SortedNameIndexShared, KeepsTheOrderAndLookupsOfTheComparingSort)
{
    for (const SharedNameCase& c : shared_name_cases()) {
        SCOPED_TRACE(c.label);
        const std::vector<const char*> names = names_of(c);
        SortedNameIndex index;
        std::vector<SortedNamePair> compared;
        for (size_t k = 0; k < names.size(); ++k) {
            index.add(names[k], uint32_t(k));
            compared.push_back(SortedNamePair{names[k], uint32_t(k)});
        }
        ASSERT_TRUE(index.sort());
        std::sort(compared.begin(), compared.end(),
                  [](const SortedNamePair& a, const SortedNamePair& b) { return a.name < b.name; });
        ASSERT_EQ(index.size(), compared.size());
        size_t i = 0;
        for (const SortedNamePair& p : index) {
            EXPECT_EQ(p.name.c_str(), compared[i].name.c_str()) << i;
            EXPECT_EQ(p.value, compared[i].value) << i;
            ++i;
        }
        for (const char* name : names) {
            if (!name) continue;
            const auto found = index.find(name);
            ASSERT_NE(found, index.end());
            const prj::FixedCharPtr key(name);
            const auto first = std::lower_bound(compared.begin(), compared.end(), key,
                                                [](const SortedNamePair& p, const prj::FixedCharPtr& k) { return p.name < k; });
            EXPECT_EQ(found->value, first->value);
        }
        EXPECT_EQ(index.find("not a name of the case"), index.end());
    }
}

// With the module heap almost full, ranking names that reach into one another asks for
// nothing and says how much it would need; the index stays as added.
class NameRanksOnAFullHeap : public ModuleHeapSuite {};

TEST_F(NameRanksOnAFullHeap, RefusesAndSaysWhatItNeeds)
{
    uint64_t total = 0, used = 0;
    ASSERT_TRUE(module_heap_status(&total, &used));
    void* filler = module_heap_alloc(0, size_t(total - used - (1u << 20)), "filler", 16);
    ASSERT_NE(filler, nullptr);
    // A name of 1 MiB and a thousand of its tails: nine times its bytes (the copy and the
    // ranking's work) would not fit.
    SharedNameCase c{"tails", std::string(1u << 20, 'a') + '\0', {}};
    for (size_t i = 0; i < 1000; ++i) c.at.push_back(i * 1000);
    const std::vector<const char*> names = names_of(c);
    NameRanks ranks;
    EXPECT_FALSE(ranks.rank(names.data(), names.size()));
    EXPECT_GE(ranks.needed(), 9 * c.bytes.size());
    SortedNameIndex index;
    for (size_t k = 0; k < names.size(); ++k) index.add(names[k], uint32_t(k));
    EXPECT_FALSE(index.sort());
    EXPECT_EQ(index.needed(), ranks.needed());
    EXPECT_EQ(index.begin()->value, 0u);
    module_heap_free(0, filler);
    EXPECT_TRUE(index.sort());
}

}  // namespace
