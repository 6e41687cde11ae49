// Shared name lists: sharing by content, lookups by name in the name order, the checksum and
// identity word, and the registry emptied by the last release.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <cstring>

#include "gs/qel_gs_name_list.h"
#include "gs/qel_gs_state.h"
#include "mm/qel_mm.h"

using qel::cgs_name_list;
using qel::csl_hash;

namespace {

// Each test starts on a freshly attached shared state, because SetUp detaches whatever an earlier
// test left. TearDown then expects the first loader tree to be empty again, so a test that forgets
// to release a list fails there. It runs even after the assertion in SetUp has failed, hence its
// null check.
class GsNameList : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::gs::detach();
        qel::gs::attach(nullptr);
        state_ = qel::gs::current_state();
        ASSERT_NE(state_, nullptr);
    }
    void TearDown() override
    {
        if (state_) {
            EXPECT_EQ(state_->loader_trees[0], 0u);
        }
    }
    qel::gs::shared_state* state_ = nullptr;
};

// A negative sum keeps the hash that the constructor computed; otherwise the low 16 bits of sum
// replace it, which lets a test force equal or ordered hashes.
csl_hash key(const char* text, int sum = -1)
{
    csl_hash k(text);
    if (sum >= 0) k.sum = uint16_t(sum);
    return k;
}

TEST_F(GsNameList, EqualNamesShareOneList)
{
    const csl_hash bones[3] = {key("root"), key("spine"), key("head")};
    csl_hash copy[3];
    std::memcpy(static_cast<void*>(copy), bones, sizeof bones);
    cgs_name_list* a = cgs_name_list::create(bones, 3);
    cgs_name_list* b = cgs_name_list::create(copy, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->reference_count, 2);
    EXPECT_EQ(a->count, 3u);
    // The checksum is a CRC-32C over the 16-bit sums in list order, seeded with all ones and
    // inverted at the end. Its low 16 bits fill the top of the identity word, above 48 bits of
    // address.
    uint32_t crc = 0xFFFFFFFFu;
    for (const csl_hash& k : bones) crc = qel::mm::crc32c(crc, &k.sum, 2);
    EXPECT_EQ(a->key.checksum, ~crc);
    EXPECT_EQ(a->identity, (reinterpret_cast<uint64_t>(a) & 0xFFFFFFFFFFFFull) | uint64_t(~crc & 0xFFFF) << 48);
    EXPECT_EQ(cgs_name_list::size_of(3), 56u + 108u);
    EXPECT_EQ(cgs_name_list::size_of(0), 88u);

    // The same hashes in other names make another list.
    csl_hash other[3];
    std::memcpy(static_cast<void*>(other), bones, sizeof bones);
    // Only a character changes and the sum stays that of "head", so equal checksums alone must not
    // merge two lists.
    other[2].name[0] = 'H';
    cgs_name_list* c = cgs_name_list::create(other, 3);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->key.checksum, a->key.checksum);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(cgs_name_list::find(a, &bones[i]), i);
    const csl_hash missing = key("tail");
    EXPECT_EQ(cgs_name_list::find(a, &missing), -1);

    EXPECT_EQ(cgs_name_list::add_ref_locked(a), 3);
    EXPECT_EQ(cgs_name_list::release(a), 2);
    EXPECT_EQ(cgs_name_list::release(a), 1);
    EXPECT_EQ(cgs_name_list::release(c), 0);
    // b is the same list as a, so this drops the last of its references.
    EXPECT_EQ(cgs_name_list::release(b), 0);
}

TEST_F(GsNameList, LookupsFollowTheNameOrder)
{
    // b before a, equal hash values: the index runs a, b; find answers array positions.
    const csl_hash names[2] = {key("b", 7), key("a", 7)};
    cgs_name_list* list = cgs_name_list::create(names, 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cgs_name_list::find(list, &names[1]), 1);
    EXPECT_EQ(cgs_name_list::find(list, &names[0]), 0);
    // An index entry is a byte offset counted from the entry itself.
    const auto* first = reinterpret_cast<const csl_hash*>(reinterpret_cast<const char*>(&list->index[0]) + list->index[0]);
    EXPECT_EQ(first, &list->names[1]);
    // A smaller hash sorts first whatever its characters.
    const csl_hash more[3] = {key("a", 9), key("z", 1), key("m", 5)};
    cgs_name_list* other = cgs_name_list::create(more, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cgs_name_list::find(other, &more[i]), i);
    cgs_name_list* empty = cgs_name_list::create(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(cgs_name_list::find(empty, &more[0]), -1);
    EXPECT_EQ(cgs_name_list::release(empty), 0);
    EXPECT_EQ(cgs_name_list::release(other), 0);
    EXPECT_EQ(cgs_name_list::release(list), 0);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
