// The collision state: binding a state handed in a bind block, the built-in state, and the
// name hash of the file-node registry.
#include "ct/qel_ct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sl/qel_sl_container.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/sdk_test_pair.h"

namespace {

namespace ct = qel::ct;

// Leaves no state current for the next test.
class CtState : public ::testing::Test {
protected:
    void TearDown() override { ct::finalize(); }
};

TEST_F(CtState, BindKeepsTheEarlierStateOnABadBlock)
{
    ct::shared_state host;
    EXPECT_EQ(std::memcmp(&host.magic, "LBct", 4), 0);
    EXPECT_EQ(host.version, 263682u);
    EXPECT_EQ(host.size, 48u);
    const ct::bind_block_t good{16, &host};
    ASSERT_EQ(ct::bind(&good), 0);
    EXPECT_EQ(ct::current_state(), &host);

    ct::shared_state small;
    small.size = 40;
    struct Case {
        const char* what;
        ct::bind_block_t block;
    } cases[] = {
        {"size word 8", {8, &host}},
        {"state size 40", {16, &small}},
        {"null state", {16, nullptr}},  // read through nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ct::bind(&c.block), E_FAIL) << c.what;
        EXPECT_EQ(ct::current_state(), &host) << c.what;
    }
    EXPECT_EQ(ct::bind(nullptr), E_FAIL);
    EXPECT_EQ(ct::current_state(), &host);

    // The block of the bound state, filled in place.
    ct::bind_block_t* block = ct::get_bind_block();
    EXPECT_EQ(block, &host.bind_block);
    EXPECT_EQ(block->size, 16u);
    EXPECT_EQ(block->state, &host);

    EXPECT_EQ(ct::unbind(), 0);
    EXPECT_EQ(ct::unbind(), E_FAIL);
    EXPECT_EQ(ct::current_state(), nullptr);
    // No state: no block, and the last one is left as it was.
    host.bind_block = {};
    EXPECT_EQ(ct::get_bind_block(), nullptr);
    EXPECT_EQ(host.bind_block.size, 0u);
}

TEST_F(CtState, InitializeMakesTheBuiltInStateCurrentOnce)
{
    qel::csl_allocator first, second;
    EXPECT_EQ(ct::initialize(&first), 0);
    ct::shared_state* builtin = ct::current_state();
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->allocator, &first);
    EXPECT_NE(builtin->registry, nullptr);
    EXPECT_EQ(ct::initialize(&second), 1);
    EXPECT_EQ(builtin->allocator, &first);

    // The block another module binds names the built-in state.
    ct::bind_block_t* block = ct::get_bind_block();
    ASSERT_EQ(ct::unbind(), 0);
    ASSERT_EQ(ct::bind(block), 0);
    EXPECT_EQ(ct::current_state(), builtin);

    ct::finalize();
    EXPECT_EQ(ct::current_state(), nullptr);
    EXPECT_EQ(builtin->allocator, nullptr);
    EXPECT_EQ(builtin->registry, nullptr);
    // Without an allocator of its own it takes the SDK system state's.
    EXPECT_EQ(ct::initialize(nullptr), 0);
    EXPECT_EQ(builtin->allocator, qel::sl::current_state()->allocator);
}

qel::csl_hash hash_of(const char* name)
{
    qel::csl_hash h;
    std::memset(static_cast<void*>(&h), 0xCD, sizeof h);
    return *qel::csl_hash::set(&h, name);
}

TEST(CtNameHash, TheFileNamePartFoldedToLowerCase)
{
    const qel::csl_hash abc = hash_of("rom/stage/abc.gct");
    EXPECT_EQ(abc.sum, 294);
    EXPECT_EQ(std::string(abc.name, 4), std::string("abc\0", 4));
    for (int i = 3; i < 30; ++i) EXPECT_EQ(abc.name[i], 0) << i;
    EXPECT_TRUE(abc == hash_of("ABC"));
    EXPECT_TRUE(hash_of("dir\\Name.X") == hash_of("other/name.y"));
    EXPECT_TRUE(hash_of("c:Name") == hash_of("name"));
    EXPECT_FALSE(hash_of("name") == hash_of("names"));

    const qel::csl_hash dot = hash_of(".gct");
    const qel::csl_hash zero{};
    EXPECT_EQ(std::memcmp(&dot, &zero, sizeof dot), 0);
}

TEST(CtNameHash, ALongNameIsReportedAndCut)
{
    SdkTestPair pair;
    const std::string thirty(30, 'q');
    const qel::csl_hash cut = hash_of(thirty.c_str());
    EXPECT_EQ(pair.console(), "");
    const qel::csl_hash longer = hash_of(("x/" + thirty + "Z.gct").c_str());
    EXPECT_EQ(pair.console(), "[!qel_lib         !]qel::csl_hash::set() too long name '" + thirty + "Z'\n");
    EXPECT_TRUE(longer == cut);
}

}  // namespace
