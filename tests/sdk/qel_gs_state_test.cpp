// The graphics state record: adoption of a host's record through the attach block, the
// built-in record's values, name keys, sampler lists, hooks, statistics and the lock check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "gs/qel_gs_state.h"
#include "sdk_log_capture.h"

namespace {

// Every test starts and ends with no active record.
class GsState : public ::testing::Test {
protected:
    // The result is ignored: with no record active, detach returns E_FAIL, which is the normal
    // case here.
    void SetUp() override { qel::gs::detach(); }
    // Several tests end while still attached and count on this call to drop the active record.
    void TearDown() override { qel::gs::detach(); }
};

// A record is about 2 MiB (its size field reads 0x202240), so it goes on the heap and not on the
// test's stack.
std::unique_ptr<qel::gs::shared_state> make_record() { return std::make_unique<qel::gs::shared_state>(); }

TEST_F(GsState, AttachRefusesBadBlocksAndChangesNothing)
{
    auto record = make_record();
    qel::gs::debug_table debug{};
    qel::gs::attach_block_t block{};
    block.size = 96;
    block.state = record.get();
    block.debug = &debug;

    // Each row breaks one condition and keeps the others valid. Sizes 95 and 97 show that the
    // block must be exactly 96 bytes, not at least that. The record's own size has to match as
    // well.
    struct Case {
        uint64_t size;
        uint32_t record_size;
        bool null_state;
    } cases[] = {{95, qel::gs::kStateSize, false},
                 {97, qel::gs::kStateSize, false},
                 {96, qel::gs::kStateSize - 64, false},
                 {96, 0, false},
                 {96, qel::gs::kStateSize, true}};
    for (const Case& c : cases) {
        // All three values are set on every pass, so nothing spoiled by one row carries over to
        // the next.
        block.size = c.size;
        record->size = c.record_size;
        block.state = c.null_state ? nullptr : record.get();
        EXPECT_EQ(qel::gs::attach(&block), E_FAIL) << c.size << " " << c.record_size << " " << c.null_state;
        EXPECT_EQ(qel::gs::current_state(), nullptr);
        EXPECT_EQ(qel::gs::current_debug(), nullptr);
    }
    // With no record adopted by the refused calls, there is nothing to detach.
    EXPECT_EQ(qel::gs::detach(), E_FAIL);
}

TEST_F(GsState, AttachAdoptsTheHostsRecordAndDeviceGlobals)
{
    auto record = make_record();
    qel::gs::debug_table debug{};
    qel::gs::attach_block_t block{};
    block.size = 96;
    block.state = record.get();
    block.debug = &debug;
    uint32_t swap_chains = 0;
    block.binding.capabilities = 1;
    block.binding.swap_chain_count = &swap_chains;

    vemo::device_binding_t saved;
    // Has to come before the attach, which replaces the process-wide device globals with the
    // binding from the block.
    vemo::get_globals(&saved);
    EXPECT_EQ(qel::gs::attach(&block), S_OK);
    EXPECT_EQ(qel::gs::current_state(), record.get());
    EXPECT_EQ(qel::gs::current_debug(), &debug);
    EXPECT_EQ(vemo::device_binding().swap_chain_count, &swap_chains);
    EXPECT_EQ(vemo::device_binding().capabilities, 1u);
    // Written straight into the host's record and read back through the library, which shows that
    // the record is used in place and not copied.
    record->frame_counter = 77;
    EXPECT_EQ(qel::gs::get_frame_count(), 77u);

    // The embedded block names the active pair; a host passes its address on.
    qel::gs::attach_block_t* own = qel::gs::get_attach_block();
    // This is the block inside the record, not the local one passed to attach, so its address is
    // good for as long as the record lives.
    ASSERT_EQ(own, &record->attach_block);
    EXPECT_EQ(own->size, 96u);
    EXPECT_EQ(own->state, record.get());
    EXPECT_EQ(own->debug, &debug);
    EXPECT_EQ(own->binding.swap_chain_count, &swap_chains);

    EXPECT_EQ(qel::gs::detach(), S_OK);
    EXPECT_EQ(qel::gs::current_state(), nullptr);
    // Without an active record the frame count reads 0.
    EXPECT_EQ(qel::gs::get_frame_count(), 0u);
    // Detaching drops the record only as far as this test relies on it; the globals are put back
    // by hand, since the binding points to a local variable.
    vemo::set_globals(&saved);
}

TEST_F(GsState, NullBlockUsesTheBuiltInPairAndDetachesOnce)
{
    // The result 1 is S_FALSE, a success code too, so a caller can tell the built-in pair from an
    // adopted record without treating it as a failure.
    EXPECT_EQ(qel::gs::attach(nullptr), 1);
    EXPECT_EQ(qel::gs::current_state(), qel::gs::builtin_state());
    EXPECT_EQ(qel::gs::current_debug(), qel::gs::builtin_debug());
    EXPECT_EQ(qel::gs::detach(), S_OK);
    EXPECT_EQ(qel::gs::detach(), E_FAIL);
}

TEST_F(GsState, BuiltInRecordHoldsItsInitialValues)
{
    // The built-in record can be read without being attached; no record is active in this test.
    const qel::gs::shared_state& s = *qel::gs::builtin_state();
    EXPECT_EQ(s.tag, 0x7367424Cu);
    // On a little-endian machine 0x7367424C lies in memory as 4C 42 67 73, which reads "LBgs".
    EXPECT_EQ(std::memcmp(&s.tag, "LBgs", 4), 0);
    EXPECT_EQ(s.version, 0x40602u);
    EXPECT_EQ(s.size, 0x202240u);
    // Only a lower bound, as the built-in record is shared by the whole process and its counter
    // need not be at its first value.
    EXPECT_GE(s.frame_counter, 1u);
    EXPECT_EQ(s.present_interval, 1u);
    EXPECT_EQ(s.reserved_byte, 1);
    EXPECT_EQ(s.reserved_f, 12.0f);
    EXPECT_EQ(s.reserved_ffffffff, 0xFFFFFFFFu);
    EXPECT_EQ(s.reserved_one, 1u);
    EXPECT_EQ(s.base_allocator, s.active_allocator);
    EXPECT_EQ(static_cast<const void*>(s.active_allocator), static_cast<const void*>(s.builtin_allocator));
    EXPECT_EQ(s.resource_allocator, nullptr);
    EXPECT_TRUE(s.no_name_key == qel::csl_hash("-no name-"));
    EXPECT_TRUE(s.mesh_shader_names[2] == qel::csl_hash("<simple_stitch>"));
    // This pointer leads back into the record itself, so a bytewise copy of the record would still
    // point to the batches of the original.
    EXPECT_EQ(s.release.batches, s.release_batches);
    EXPECT_EQ(s.release.batch_capacity, 16u);
    const qel::gs::debug_table& d = *qel::gs::builtin_debug();
    EXPECT_EQ(d.validate_bindings, 1);
    EXPECT_EQ(d.timer_frequency, 1u);
}

// CRC-32C by the bit, with the initial value all ones and the final inversion.
uint32_t crc32c(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // reflected polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
    }
    return ~c;
}

TEST_F(GsState, SamplerListsCarryTheirEntriesAndHashes)
{
    const qel::gs::shared_state& s = *qel::gs::builtin_state();
    EXPECT_EQ(s.sampler_lists[0].count, 0);
    EXPECT_EQ(s.sampler_lists[0].mask, 0);
    EXPECT_EQ(s.sampler_lists[0].hash, 0x48674BC7u);
    // The fixed bits of lists 1 to 4. List 0 is the empty one, hence the index l - 1 below.
    const uint32_t bits[4] = {0x16D80, 0x12480, 0x16DF0, 0x124F0};
    for (int l = 1; l < 5; ++l) {
        const qel::gs::sampler_list_t& list = s.sampler_lists[l];
        ASSERT_EQ(list.count, 16);
        EXPECT_EQ(list.mask, 0xFFFF);
        // The hash covers 68 bytes: the count 16 and the mask 0xFFFF as little-endian 16-bit
        // values, then sixteen 4-byte entries.
        uint8_t bytes[68] = {16, 0, 0xFF, 0xFF};
        for (uint32_t n = 0; n < 16; ++n) {
            // The low four bits of an entry are its position in the list; entry 3 of list 1 is
            // 0x16D83.
            EXPECT_EQ(list.entries[n], n | bits[l - 1]);
            std::memcpy(bytes + 4 + 4 * n, &list.entries[n], 4);
        }
        EXPECT_EQ(list.hash, crc32c(bytes, sizeof bytes)) << l;
    }
}

TEST_F(GsState, SetConstFoldsSumsAndCutsNames)
{
    sdk_test::LogCapture log;
    qel::csl_hash h;
    qel::csl_hash::set_const(&h, "MeshTex");
    EXPECT_STREQ(h.name, "meshtex");
    uint32_t sum = 0;
    // The sum is taken over the folded letters. The cast keeps bytes above 0x7F from counting as
    // negative where char is signed.
    for (char c : std::string("meshtex")) sum += uint8_t(c);
    EXPECT_EQ(h.sum, sum);
    EXPECT_EQ(log.text(), "");

    // One character more than the 30 a key keeps.
    const std::string long_name(31, 'A');
    qel::csl_hash::set_const(&h, long_name.c_str());
    EXPECT_EQ(std::string(h.name, 30), std::string(30, 'a'));
    // Only the characters kept are summed: 30 times 97 is 2910.
    EXPECT_EQ(h.sum, 30u * 'a');
    // The message quotes the name as it was passed, neither folded nor cut.
    EXPECT_NE(log.text().find("[!qel_lib         !]qel::csl_hash::set_const() too long name '" + long_name + "'"),
              std::string::npos)
        << log.text();

    // A two-byte character at position 29 has no room; at 28 it is kept whole.
    const std::string at29 = std::string(29, 'b') + "\x82\xA0";
    qel::csl_hash::set_const(&h, at29.c_str());
    // The first byte would fit at 29 but the second would not, so both are left out. The key is
    // reused and held an 'a' here before, so the zero must have been written by this call.
    EXPECT_EQ(h.name[29], 0);
    EXPECT_EQ(h.sum, 29u * 'b');
    const std::string at28 = std::string(28, 'b') + "\x82\xA0";
    qel::csl_hash::set_const(&h, at28.c_str());
    // 28 single bytes and the pair fill the 30 places exactly.
    EXPECT_EQ(uint8_t(h.name[28]), 0x82);
    EXPECT_EQ(uint8_t(h.name[29]), 0xA0);
}

TEST_F(GsState, ALockHeldAtDestructionIsReported)
{
    // Has to be listening before the record goes, as the messages come from its destructor.
    sdk_test::LogCapture log;
    auto record = make_record();
    record->blend_lock.lock.lock();
    record->texture_lock.lock.lock();
    // Destroys the record with both locks still held. The lock destructors report it and the test
    // runs on, so the break does not stop the process here.
    record.reset();
    EXPECT_NE(log.text().find("qel::rwspinlock_t::~rwspinlock_t() locked\n"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("qel::recursive_rwspinlock_t::~recursive_rwspinlock_t() locked\n"), std::string::npos);
    EXPECT_NE(log.text().find("(NRETAIL_BREAK)"), std::string::npos);
}

// Never called; the test needs only its address.
void hook_a(void*, const void*, uint64_t) {}

TEST_F(GsState, HooksTakeSlotsZeroToThreeOnly)
{
    auto record = make_record();
    qel::gs::debug_table debug{};
    qel::gs::attach_block_t block{96, record.get(), {}, {}, &debug};
    vemo::device_binding_t saved;
    vemo::get_globals(&saved);
    ASSERT_EQ(qel::gs::attach(&block), S_OK);
    EXPECT_TRUE(qel::gs::set_hook(3, hook_a));
    EXPECT_EQ(record->hooks[3], &hook_a);
    // 4 is the first index past the hooks, and the largest 32-bit value shows that the index is
    // not taken as -1.
    EXPECT_FALSE(qel::gs::set_hook(4, hook_a));
    EXPECT_FALSE(qel::gs::set_hook(0xFFFFFFFFu, hook_a));
    // The slot behind the hooks is the first spare array: untouched.
    EXPECT_EQ(record->spare_arrays[0].entries, nullptr);
    vemo::set_globals(&saved);
}

TEST_F(GsState, GammaIsStoredOnlyWhenItChanges)
{
    auto record = make_record();
    qel::gs::debug_table debug{};
    qel::gs::attach_block_t block{96, record.get(), {}, {}, &debug};
    vemo::device_binding_t saved;
    vemo::get_globals(&saved);
    ASSERT_EQ(qel::gs::attach(&block), S_OK);
    record->gamma = 1.0f;
    qel::gs::set_gamma(1.0f);
    EXPECT_EQ(record->gamma, 1.0f);
    // Windowed (here: no device at all), the value is kept and the display left alone.
    qel::gs::set_gamma(1.5f);
    EXPECT_EQ(record->gamma, 1.5f);
    // NaN compares unequal to everything, itself included, so it counts as a change and is stored.
    // That is also why the next check uses isnan and not an equality.
    qel::gs::set_gamma(NAN);
    EXPECT_TRUE(std::isnan(record->gamma));
    vemo::set_globals(&saved);
}

TEST_F(GsState, StatisticsSumTheMaskedKindsOfOneCategory)
{
    ASSERT_EQ(qel::gs::attach(nullptr), 1);
    qel::gs::debug_table& d = *qel::gs::builtin_debug();
    // The table is shared by the whole process, so the test restores it after filling in its own
    // figures.
    const qel::gs::debug_table saved = d;
    d.statistics[3][0] = {1, 32, 100};
    d.statistics[3][2] = {2, 64, 1000};
    d.statistics[3][5] = {4, 8, 5};
    // Starts with nonzero values to show that the sum replaces what was there and does not add to
    // it.
    qel::gs::stats_bucket_t out{9, 9, 9};
    // Mask 5 selects kinds 0 and 2 and leaves out kind 5, whose bit is 0x20. That gives 1 + 2
    // objects, 32 + 64 record bytes and 100 + 1000 device bytes.
    EXPECT_TRUE(qel::gs::stats_sum(&out, 3, 0x0005));
    EXPECT_EQ(out.objects, 3);
    EXPECT_EQ(out.record_bytes, 96);
    EXPECT_EQ(out.device_bytes, 1100);
    // An empty mask is a valid request whose sum is zero, unlike a bad category, which returns
    // false.
    EXPECT_TRUE(qel::gs::stats_sum(&out, 3, 0));
    EXPECT_EQ(out.objects, 0);
    EXPECT_EQ(out.device_bytes, 0);
    // Six categories: 6 is refused rather than read past the table.
    out = {9, 9, 9};
    EXPECT_FALSE(qel::gs::stats_sum(&out, 6, 0xFFFF));
    // A refused category still clears the result, so a caller that ignores the return value sees
    // no old numbers.
    EXPECT_EQ(out.objects, 0);
    d = saved;

    qel::gs::debug_table fresh;
    // Filled with a pattern so that the reset has to write its values and cannot profit from
    // memory that is already zero.
    std::memset(&fresh, 0x5A, sizeof fresh);
    qel::gs::stats_reset(&fresh);
    EXPECT_EQ(fresh.validate_bindings, 1);
    EXPECT_EQ(fresh.timer_frequency, 1u);
    // The last kind of the last category, to show that the clearing reaches the end of the table.
    EXPECT_EQ(fresh.statistics[5][15].device_bytes, 0);
}

TEST_F(GsState, AllocationsGoThroughTheActiveAllocator)
{
    ASSERT_EQ(qel::gs::attach(nullptr), 1);
    qel::gs::shared_state& s = *qel::gs::current_state();
    void* block = qel::gs::alloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    qel::gs::free(block);
    // Freeing a null pointer is allowed.
    qel::gs::free(nullptr);

    void* device_block = qel::cqel_vemo_allocator::instance()->allocate(64, 32, 0);
    ASSERT_NE(device_block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(device_block) % 32, 0u);
    qel::cqel_vemo_allocator::instance()->free(device_block, 0, 0);

    // The sampler-state list grows by copying what it holds.
    qel::gs::array_t list{};
    // Reserving provides room only; the count stays the caller's to set.
    ASSERT_TRUE(qel::gs::sampler_list_reserve(&list, 2));
    auto* e = static_cast<qel::gs::sampler_entry_t*>(list.entries);
    e[0] = {5, nullptr};
    e[1] = {9, nullptr};
    // Must be set before the list grows again, because the count tells how many entries there are
    // to carry over.
    list.count = 2;
    ASSERT_TRUE(qel::gs::sampler_list_reserve(&list, 64));
    EXPECT_EQ(list.capacity, 64u);
    // Read through the list and not through e, which may point to the old block once the list has
    // grown.
    EXPECT_EQ(static_cast<qel::gs::sampler_entry_t*>(list.entries)[1].descriptor, 9u);
    s.active_allocator->free(list.entries);
}

}  // namespace
