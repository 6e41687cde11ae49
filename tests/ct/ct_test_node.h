// Test helpers of the collision nodes: a bound collision state over a counting allocator, and a
// node that answers every query with its neutral value, for the tests of what the node base
// itself does (storage, handle, references).
#pragma once

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ct/qel_ct.h"
#include "ct/qel_ct_api.h"
#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_node.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_memory.h"
#include "tests/support/sdk_test_pair.h"
#include "tools/datagen/gct_writer.h"

namespace ct_test {

// Memory comes from the C heap, and the counters let a test compare how many blocks were asked for
// and given back. They count calls, not bytes or live blocks.
class CountingAllocator : public qel::isl_allocator {
public:
    // std::aligned_alloc expects a size that is a multiple of the alignment, so the size is
    // rounded up: 100 bytes at alignment 64 become (100 + 63) / 64 = 1 whole step after division
    // by 64 gives 2, thus 128. The alignment must not be 0, as it is the divisor.
    void* allocate(uint32_t size, uint32_t alignment) override
    {
        // Counted before the heap is asked, so a request that ends in null counts as well.
        ++allocations;
        // Keeps the latest request only. Read it right after the call of interest, before another
        // allocation replaces it.
        last_alignment = alignment;
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    // Gives null for every request, leaves the old block alone and touches no counter.
    void* reallocate(void*, uint32_t, uint32_t) override { return nullptr; }
    // A null block raises the count too, although std::free then does nothing. Blocks from
    // std::aligned_alloc are returned with std::free, so both sides have to change together.
    void free(void* block) override
    {
        ++frees;
        std::free(block);
    }
    int allocations = 0;
    int frees = 0;
    uint32_t last_alignment = 0;
};

// A handle table and a collision state on a counting allocator, bound for the test; the
// pair's break callback lets assertions go on.
class BoundState : public ::testing::Test {
protected:
    // The state gets its allocator before it is bound, so it is complete by the time it becomes
    // current. A failed assertion leaves SetUp early and the test body is skipped, but googletest
    // still runs TearDown.
    void SetUp() override
    {
        ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0);
        state_.allocator = &allocator;
        // The block refers to state_ by address, and binding makes that very object the current
        // state. It is therefore a member and not a local of SetUp.
        block_ = {qel::ct::kBindBlockSize, &state_};
        ASSERT_EQ(qel::ct::bind(&block_), 0);
    }
    // Undoes SetUp in reverse order: the state is unbound first, and the handle table goes last.
    void TearDown() override
    {
        qel::ct::unbind();
        qel::sl::handle_table_finalize();
    }

    // Declared first, so it is constructed before the other members and destroyed after them, and
    // messages can be read throughout the test.
    SdkTestPair pair;
    // googletest builds a new fixture for each test, so the counters start from 0 every time.
    CountingAllocator allocator;

private:
    // Declared after the allocator it points to, so it is destroyed before it.
    qel::ct::shared_state state_;
    qel::ct::bind_block_t block_{};
};

// A collector over slots of its own (at least one) with a matrix stack of two, reset.
struct TestCollector {
    // A capacity of 0 still gets one slot, so base points at real storage while the collector is
    // told that it has no room. That lets a test try the full case without a null base.
    explicit TestCollector(uint32_t capacity) : slots(capacity ? capacity : 1)
    {
        c.base = slots.data();
        c.capacity = capacity;
        // Both pointers start at the first matrix, and the 2 has to match the length of the
        // matrices array.
        c.stack = {matrices, matrices, 2};
        // Comes last, when the storage, the capacity and the stack are all in place.
        c.reset();
    }
    // The layout test finds a quadrangle shape's attribute in bytes 124 to 127, so 128 bytes reach
    // just to the end of that word.
    struct alignas(16) Slot {
        unsigned char bytes[128];
    };
    // The collector keeps the address of the first slot, so the vector must not grow after
    // construction.
    std::vector<Slot> slots;
    qel::mm::float4x4 matrices[2]{};
    // Points into slots and matrices of this same object. A copied TestCollector would have a
    // collector that still refers to the storage of the source, so use it where it was built.
    qel::ct::shape_collector_t c{};
};

// Gives every query an answer that ignores its arguments: false for a test, null for a shape, 1
// for an HRESULT. Whatever a test sees change therefore comes from the base class. A virtual
// function added to the base as pure needs an override here too, or the node can no longer be
// created.
class TestNode : public qel::ct_node {
public:
    using ct_shape = qel::ct_shape;
    using cgs_device_context = qel::cgs_device_context;
    using float4x4 = qel::mm::float4x4;
    // Counts destructions, so that a test sees the deleting destructor run.
    static int destroyed;
    // The count is shared by all nodes and is not reset here, so a test should set it to 0 or
    // compare it with an earlier reading. The header only declares it: one source file has to
    // define it.
    ~TestNode() override { ++destroyed; }

    // The collision group reports no contact. The forms with _excl differ from the others by an
    // additional uint64_t, which is ignored here.
    bool collision_sphere_excl(const sphere_t*, uint64_t, uint32_t) override { return false; }
    bool collision_capsule_excl(const capsule_t*, uint64_t, uint32_t) override { return false; }
    bool collision_segment_excl(const segment_t*, uint64_t, uint32_t) override { return false; }
    // Returns without writing the hit record, so the caller finds in it whatever it held before.
    bool collision_sphere_hit_excl(hit_t*, const sphere_t*, uint64_t, uint32_t) override { return false; }
    bool collision_capsule_hit_excl(hit_t*, const capsule_t*, uint64_t, uint32_t) override { return false; }
    bool collision_segment_hit_excl(hit_t*, const segment_t*, uint64_t, uint32_t) override { return false; }
    bool collision_sphere(const sphere_t*, uint32_t) override { return false; }
    bool collision_capsule(const capsule_t*, uint32_t) override { return false; }
    bool collision_segment(const segment_t*, uint32_t) override { return false; }
    bool collision_sphere_hit(hit_t*, const sphere_t*, uint32_t) override { return false; }
    bool collision_capsule_hit(hit_t*, const capsule_t*, uint32_t) override { return false; }
    bool collision_segment_hit(hit_t*, const segment_t*, uint32_t) override { return false; }
    // The overlap group answers false for every kind of query shape, so nothing ever meets this
    // node.
    bool intersect_quadrangle_excl(const quadrangle_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_triangle_excl(const triangle_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_capsule_excl(const capsule_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_segment_excl(const segment_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_orbox_excl(const orbox_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_aabox_excl(const aabox_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_sphere_excl(const sphere_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_quadrangle(const quadrangle_t*, uint32_t) override { return false; }
    bool intersect_triangle(const triangle_t*, uint32_t) override { return false; }
    bool intersect_capsule(const capsule_t*, uint32_t) override { return false; }
    bool intersect_segment(const segment_t*, uint32_t) override { return false; }
    bool intersect_orbox(const orbox_t*, uint32_t) override { return false; }
    bool intersect_aabox(const aabox_t*, uint32_t) override { return false; }
    bool intersect_sphere(const sphere_t*, uint32_t) override { return false; }
    // The bounds forms give the same answer as the full ones, which means that this node cannot
    // show which of the two a caller chose.
    bool intersect_bounds_quadrangle_excl(const quadrangle_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_bounds_triangle_excl(const triangle_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_bounds_capsule_excl(const capsule_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_bounds_segment_excl(const segment_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_bounds_orbox_excl(const orbox_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_bounds_aabox_excl(const aabox_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_bounds_sphere_excl(const sphere_t*, uint64_t, uint32_t) override { return false; }
    bool intersect_bounds_quadrangle(const quadrangle_t*, uint32_t) override { return false; }
    bool intersect_bounds_triangle(const triangle_t*, uint32_t) override { return false; }
    bool intersect_bounds_capsule(const capsule_t*, uint32_t) override { return false; }
    bool intersect_bounds_segment(const segment_t*, uint32_t) override { return false; }
    bool intersect_bounds_orbox(const orbox_t*, uint32_t) override { return false; }
    bool intersect_bounds_aabox(const aabox_t*, uint32_t) override { return false; }
    bool intersect_bounds_sphere(const sphere_t*, uint32_t) override { return false; }
    // Null whatever index or buffer is passed, so the buffer stays as it was.
    ct_shape* get_shape(void*, uint32_t) override { return nullptr; }
    // 1 is S_FALSE, which SUCCEEDED() accepts, so a caller must compare with S_OK to tell it from
    // a full result. Neither output is written: initialize both before the call.
    HRESULT get_shape_info(uint32_t*, uint32_t*, uint32_t) override { return 1; }
    // Empty, so a null device context or matrix will do in a test.
    void debug_draw_excl(cgs_device_context*, uint32_t, uint32_t, uint64_t, const float4x4*, uint32_t, uint32_t, int32_t) override {}
    void debug_draw(cgs_device_context*, uint32_t, uint32_t, const float4x4*, uint32_t, uint32_t, int32_t) override {}
    // The collecting group returns S_FALSE and adds nothing. The filter is not called, so a test
    // cannot use this node to count filter calls.
    HRESULT collect_filtered_segment_excl(collector_t*, filter_t*, const segment_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_filtered_quadrangle_excl(collector_t*, filter_t*, const quadrangle_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_filtered_capsule_excl(collector_t*, filter_t*, const capsule_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_filtered_orbox_excl(collector_t*, filter_t*, const orbox_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_filtered_aabox_excl(collector_t*, filter_t*, const aabox_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_filtered_sphere_excl(collector_t*, filter_t*, const sphere_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_filtered_segment(collector_t*, filter_t*, const segment_t*, uint32_t) override { return 1; }
    HRESULT collect_filtered_quadrangle(collector_t*, filter_t*, const quadrangle_t*, uint32_t) override { return 1; }
    HRESULT collect_filtered_capsule(collector_t*, filter_t*, const capsule_t*, uint32_t) override { return 1; }
    HRESULT collect_filtered_orbox(collector_t*, filter_t*, const orbox_t*, uint32_t) override { return 1; }
    HRESULT collect_filtered_aabox(collector_t*, filter_t*, const aabox_t*, uint32_t) override { return 1; }
    HRESULT collect_filtered_sphere(collector_t*, filter_t*, const sphere_t*, uint32_t) override { return 1; }
    // The forms without a filter behave the same and leave the collector as the caller set it up.
    HRESULT collect_segment_excl(collector_t*, const segment_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_quadrangle_excl(collector_t*, const quadrangle_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_capsule_excl(collector_t*, const capsule_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_orbox_excl(collector_t*, const orbox_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_aabox_excl(collector_t*, const aabox_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_sphere_excl(collector_t*, const sphere_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_segment(collector_t*, const segment_t*, uint32_t) override { return 1; }
    HRESULT collect_quadrangle(collector_t*, const quadrangle_t*, uint32_t) override { return 1; }
    HRESULT collect_capsule(collector_t*, const capsule_t*, uint32_t) override { return 1; }
    HRESULT collect_orbox(collector_t*, const orbox_t*, uint32_t) override { return 1; }
    HRESULT collect_aabox(collector_t*, const aabox_t*, uint32_t) override { return 1; }
    HRESULT collect_sphere(collector_t*, const sphere_t*, uint32_t) override { return 1; }
    // Collecting by bounds follows the same rule, with and without a filter.
    HRESULT collect_bounds_filtered_segment_excl(collector_t*, filter_t*, const segment_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_quadrangle_excl(collector_t*, filter_t*, const quadrangle_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_capsule_excl(collector_t*, filter_t*, const capsule_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_orbox_excl(collector_t*, filter_t*, const orbox_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_aabox_excl(collector_t*, filter_t*, const aabox_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_sphere_excl(collector_t*, filter_t*, const sphere_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_segment(collector_t*, filter_t*, const segment_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_quadrangle(collector_t*, filter_t*, const quadrangle_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_capsule(collector_t*, filter_t*, const capsule_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_orbox(collector_t*, filter_t*, const orbox_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_aabox(collector_t*, filter_t*, const aabox_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_filtered_sphere(collector_t*, filter_t*, const sphere_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_segment_excl(collector_t*, const segment_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_quadrangle_excl(collector_t*, const quadrangle_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_capsule_excl(collector_t*, const capsule_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_orbox_excl(collector_t*, const orbox_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_aabox_excl(collector_t*, const aabox_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_sphere_excl(collector_t*, const sphere_t*, uint64_t, uint32_t) override { return 1; }
    HRESULT collect_bounds_segment(collector_t*, const segment_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_quadrangle(collector_t*, const quadrangle_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_capsule(collector_t*, const capsule_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_orbox(collector_t*, const orbox_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_aabox(collector_t*, const aabox_t*, uint32_t) override { return 1; }
    HRESULT collect_bounds_sphere(collector_t*, const sphere_t*, uint32_t) override { return 1; }
};

// Written collision files made file nodes from memory that lives as long as this object.
class GctFiles {
public:
    // Has to be written out, because declaring the copy constructor, even as deleted, removes the
    // implicit default constructor.
    GctFiles() = default;
    // A copy would hold the same pointers, and both destructors would free them. Deleting the
    // copies also keeps the compiler from adding moves.
    GctFiles(const GctFiles&) = delete;
    GctFiles& operator=(const GctFiles&) = delete;
    // Frees the memory only and releases no handle, so the nodes made by load() must be out of use
    // by the time this object goes.
    ~GctFiles()
    {
        for (void* b : blocks_) std::free(b);
    }
    // The file node's handle (0 when the file is refused).
    qel::sl::handle_t load(const datagen::GctFileIn& f)
    {
        const datagen::Bytes image = datagen::gct_image(f);
        // Rounded up to a multiple of 64, as std::aligned_alloc expects: an image of 100 bytes
        // gets a block of 128.
        void* block = std::aligned_alloc(64, (image.size() + 63) / 64 * 64);
        // The image is a local that ends with this call, while the node goes on using the memory,
        // so the bytes move to a block that stays.
        std::memcpy(block, image.data(), image.size());
        // Recorded before the node is created, so the block is freed at the end even when the file
        // is refused.
        blocks_.push_back(block);
        // Starts at 0, so a refusal that writes no handle still returns 0.
        qel::sl::handle_t h = 0;
        // Passes the true size of the image and not the rounded size of the block. A refused file
        // fails the test here, but the expectation does not stop it, so load() still returns.
        EXPECT_NE(qel::ct::node_create_from_memory(&h, block, uint32_t(image.size())), nullptr);
        return h;
    }

private:
    // When the vector grows only the pointers move. The blocks keep their addresses, so nodes
    // loaded earlier stay valid.
    std::vector<void*> blocks_;
};

}  // namespace ct_test

#endif  // KOVRA_OPTIMIZED
