// The registry trees: intrusive AVL trees whose links carry the displacement back to their
// object, with bounded path traces; and the registry key orders.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "gs/qel_gs_state.h"
#include "sdk_log_capture.h"

namespace {

// A registered object with its link behind a first member, as the texture and shader kinds
// keep theirs.
struct Obj {
    uint64_t payload = 0;
    qel::avl_link links{};
    uint64_t key = 0;
    int compare_key(const uint64_t& probe) const { return probe < key ? -1 : (key < probe ? 1 : 0); }
};

constexpr size_t kLinkOffset = offsetof(Obj, links);
template <uint32_t N>
using Tree = qel::t_avl_tree<Obj, uint64_t, qel::t_avl_tree_linker<Obj, uint64_t, kLinkOffset>, N>;

Obj* at(qel::avl_link* l) { return l ? reinterpret_cast<Obj*>(reinterpret_cast<char*>(l) - offsetof(Obj, links)) : nullptr; }
Obj* left(const Obj* o) { return at(qel::avl::ptr(o->links.left)); }
Obj* right(const Obj* o) { return at(qel::avl::ptr(o->links.right)); }
int balance(const Obj* o) { return qel::avl::balance(&o->links); }

// The keys in order, checking every balance against the heights.
int walk(const Obj* o, std::vector<uint64_t>* keys)
{
    if (!o) return 0;
    const int hl = walk(left(o), keys);
    keys->push_back(o->key);
    const int hr = walk(right(o), keys);
    EXPECT_EQ(balance(o), hl - hr) << o->key;
    return 1 + std::max(hl, hr);
}

template <uint32_t N>
std::vector<uint64_t> keys_of(const Tree<N>& t)
{
    std::vector<uint64_t> keys;
    walk(t.top(), &keys);
    return keys;
}

struct Pool {
    std::vector<Obj> objs;
    explicit Pool(std::initializer_list<uint64_t> keys)
    {
        objs.reserve(keys.size());
        for (uint64_t k : keys) objs.push_back(Obj{0, {}, k});
    }
};

TEST(GsRegistry, InsertionRotatesAtTheRoot)
{
    for (auto order : {std::initializer_list<uint64_t>{1, 2, 3}, std::initializer_list<uint64_t>{3, 1, 2}}) {
        Pool p(order);
        Tree<16> t;
        for (Obj& o : p.objs) EXPECT_TRUE(t.insert(&o, o.key));
        const Obj* root = t.top();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->key, 2u);
        EXPECT_EQ(left(root)->key, 1u);
        EXPECT_EQ(right(root)->key, 3u);
        for (const Obj* o : {root, static_cast<const Obj*>(left(root)), static_cast<const Obj*>(right(root))}) EXPECT_EQ(balance(o), 0);
    }
}

TEST(GsRegistry, LinksCarryTheDisplacementToTheirObject)
{
    Obj o{0, {}, 7};
    Tree<16> t;
    ASSERT_TRUE(t.insert(&o, 7));
    EXPECT_EQ(int16_t(qel::avl::tag(o.links.right)), -int(offsetof(Obj, links)));
    // A holder of the link alone reaches the object.
    const char* link = reinterpret_cast<const char*>(&o.links);
    EXPECT_EQ(reinterpret_cast<const Obj*>(link + int16_t(qel::avl::tag(o.links.right))), &o);
    EXPECT_EQ(t.top(), &o);
    EXPECT_EQ(balance(&o), 0);
}

TEST(GsRegistry, EqualKeyIsRefusedAndRemoveTakesTheRegisteredOne)
{
    Pool p{5, 3, 8};
    Tree<16> t;
    for (Obj& o : p.objs) ASSERT_TRUE(t.insert(&o, o.key));
    Obj twin{0, {}, 3};
    EXPECT_FALSE(t.insert(&twin, 3));
    EXPECT_EQ(keys_of(t), (std::vector<uint64_t>{3, 5, 8}));

    // remove finds by key: the registered 3 goes, whichever object was passed.
    EXPECT_EQ(t.remove(twin.key), &p.objs[1]);
    EXPECT_EQ(keys_of(t), (std::vector<uint64_t>{5, 8}));
    EXPECT_EQ(t.remove(4), nullptr);
    EXPECT_EQ(keys_of(t), (std::vector<uint64_t>{5, 8}));
}

TEST(GsRegistry, EraseWithTwoChildrenTakesTheSuccessor)
{
    // 4 with children 2 and 6 (6 with children 5 and 7): the successor 5 takes 4's place.
    Pool p{4, 2, 6, 1, 5, 7};
    Tree<16> t;
    for (Obj& o : p.objs) ASSERT_TRUE(t.insert(&o, o.key));
    EXPECT_TRUE(t.erase(&p.objs[0], 4));
    EXPECT_EQ(t.top()->key, 5u);
    EXPECT_EQ(keys_of(t), (std::vector<uint64_t>{1, 2, 5, 6, 7}));

    // The successor as the erased node's own right child keeps its right subtree.
    Pool q{2, 1, 3, 4};
    Tree<16> u;
    for (Obj& o : q.objs) ASSERT_TRUE(u.insert(&o, o.key));
    EXPECT_TRUE(u.erase(&q.objs[0], 2));
    EXPECT_EQ(u.top()->key, 3u);
    EXPECT_EQ(right(u.top())->key, 4u);
    EXPECT_EQ(keys_of(u), (std::vector<uint64_t>{1, 3, 4}));

    // The only node: the tree is empty afterwards.
    Obj only{0, {}, 1};
    Tree<16> v;
    ASSERT_TRUE(v.insert(&only, 1));
    EXPECT_TRUE(v.erase(&only, 1));
    EXPECT_TRUE(v.empty());
    v.clear();
}

TEST(GsRegistry, APathLongerThanTheTraceIsRefusedWithTheTreeUnchanged)
{
    sdk_test::LogCapture log;
    Pool p{2, 1, 3, 4, 5};
    Tree<2> t;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(t.insert(&p.objs[i], p.objs[i].key));
    // 5 would hang below 2, 3 and 4: three steps where the trace holds two.
    EXPECT_FALSE(t.insert(&p.objs[4], 5));
    EXPECT_EQ(keys_of(t), (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_NE(log.text().find("failed arrays = 2 index = 2\n"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("qel_template_implement_container_static_vector(787): (NRETAIL_BREAK)"),
              std::string::npos);
}

TEST(GsRegistry, ANodeIsNeverLinkedToItself)
{
    sdk_test::LogCapture log;
    Pool p{2, 1, 3};
    Tree<16> t;
    for (Obj& o : p.objs) ASSERT_TRUE(t.insert(&o, o.key));
    // The registered 3, inserted again under another key, would become its own child.
    EXPECT_FALSE(t.insert(&p.objs[2], 4));
    EXPECT_EQ(keys_of(t), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(right(&p.objs[2]), nullptr);
    // A null link record is refused the same way.
    uint64_t root = t.root;
    EXPECT_FALSE(qel::avl::insert(&t.root, nullptr, 0, &root, [](const void*, const qel::avl_link*) { return 1; },
                                  Tree<16>::trace_t().header()));
    EXPECT_EQ(t.root, root);
    t.clear();
    EXPECT_TRUE(t.empty());
    for (const Obj& o : p.objs) EXPECT_EQ(qel::avl::ptr(o.links.left), nullptr);
}

TEST(GsRegistry, FindLeavesTheSearchPathInTheTrace)
{
    Pool p{4, 2, 6, 1, 3};
    Tree<16> t;
    for (Obj& o : p.objs) ASSERT_TRUE(t.insert(&o, o.key));
    Tree<16>::trace_t trace;
    EXPECT_EQ(t.find(5, &trace), nullptr);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(at(trace[0].node())->key, 4u);
    EXPECT_EQ(trace[0].direction(), 1);
    EXPECT_EQ(at(trace[1].node())->key, 6u);  // the would-be parent, last
    EXPECT_EQ(trace[1].direction(), 0);
    t.clear();
}

TEST(GsRegistry, KeyOrders)
{
    // Name keys: by their sums first, whatever the names.
    const qel::csl_hash b("b"), aa("aa"), c("c");
    EXPECT_LT(qel::compare_key(b, aa), 0);  // 98 < 194
    EXPECT_GT(qel::compare_key(c, b), 0);
    const qel::csl_hash ab("ab"), ba("ba");
    EXPECT_LT(qel::compare_key(ab, ba), 0);  // equal sums: the bytes decide
    EXPECT_EQ(qel::compare_key(ab, qel::csl_hash("AB")), 0);

    qel::csl_uuid x{}, y{};
    y.bytes[0] = 1;
    x.bytes[15] = 0xFF;
    EXPECT_LT(qel::compare_key(x, y), 0);

    uint32_t e1[32] = {}, e2[32] = {};
    e2[31] = 1;
    e1[3] = 0x80000000u;
    EXPECT_GT(qel::compare_elements(e1, e2), 0);  // unsigned words, in order
    EXPECT_EQ(qel::compare_elements(e2, e2), 0);
}

}  // namespace
