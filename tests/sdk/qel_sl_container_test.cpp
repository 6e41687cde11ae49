// SDK containers and name keys.
#include "sl/qel_sl_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/sdk/sdk_log_capture.h"

namespace {

struct Item {
    int id;
    Item* prev = nullptr;
    Item* next = nullptr;
};

// A registry-style element: two link words, then the key (an address-sized value).
struct Node {
    qel::avl_link links;
    uint64_t key;
};

}  // namespace

QEL_TYPE_NAME(Item, "struct Item");

namespace {

using List = qel::t_pointer_list<Item>;
using Tree = qel::t_avl_tree<Node, uint64_t, qel::t_avl_tree_value_linker<Node, uint64_t, 0, 16>>;

std::vector<int> ids(const List& l)
{
    std::vector<int> v;
    for (Item* e = l.first; e; e = e->next) v.push_back(e->id);
    return v;
}

TEST(QelPointerList, LinksAtBothEndsAndAroundNeighbours)
{
    Item a{1}, b{2}, c{3}, d{4}, e{5};
    List l;
    l.push_back(&b);
    l.push_front(&a);
    l.insert(&d, nullptr);     // null: at the back
    l.insert(&c, &d);          // before d
    l.insert_next(&e, &d);     // after the last
    EXPECT_EQ(ids(l), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(l.last, &e);
    EXPECT_EQ(l.count(), 5u);
    EXPECT_EQ(List::name(), std::string("qel::t_pointer_list<struct Item,class qel::t_pointer_list_linker<struct Item> >"));

    l.remove(&c);
    EXPECT_EQ(c.prev, nullptr);
    EXPECT_EQ(c.next, nullptr);
    l.remove(&a);
    l.remove(&e);
    EXPECT_EQ(ids(l), (std::vector<int>{2, 4}));
    EXPECT_EQ(b.prev, nullptr);
    EXPECT_EQ(d.next, nullptr);
    l.clear();
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.last, nullptr);
    EXPECT_EQ(b.next, nullptr);
}

TEST(QelPointerList, LinkedElementIsReportedAndStrayRemoveKeepsTheList)
{
    sdk_test::LogCapture log;
    Item a{1}, b{2};
    List one, two;
    one.push_back(&a);
    one.push_back(&b);
    two.push_back(&a);  // a still has a link: reported, then linked anyway
    EXPECT_EQ(two.first, &a);
    EXPECT_EQ(a.next, nullptr);
    const std::string name = List::name();
    std::string text = log.text();
    EXPECT_NE(text.find("[!qel_lib         !]" + name + "::push_back\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_pointer_list(249): (NRETAIL_BREAK)\n"),
              std::string::npos);

    log.clear();
    one.remove(&a);  // first of `one`, but with no next link although not last: reported
    text = log.text();
    EXPECT_NE(text.find(name + "::remove\n"), std::string::npos) << text;
    EXPECT_NE(text.find("qel_template_implement_container_pointer_list(464): (NRETAIL_BREAK)"), std::string::npos);

    // Removing an element that is in no list is reported and leaves the list whole.
    log.clear();
    Item c{3}, d{4}, stray{9};
    List three;
    three.push_back(&c);
    three.push_back(&d);
    three.remove(&stray);
    EXPECT_NE(log.text().find(name + "::remove\n"), std::string::npos);
    EXPECT_EQ(ids(three), (std::vector<int>{3, 4}));
    EXPECT_EQ(three.last, &d);
}

TEST(QelPointerList, LinkerStepsOfNullAreReported)
{
    sdk_test::LogCapture log;
    EXPECT_EQ(qel::t_pointer_list_linker<Item>::next(nullptr), nullptr);
    EXPECT_EQ(qel::t_pointer_list_linker<Item>::prev(nullptr), nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("[!qel_lib         !]qel::t_pointer_list_linker<struct Item>::next() cannot increment\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[!qel_lib         !]qel::t_pointer_list_linker<struct Item>::prev() cannot decrement\n"), std::string::npos);
    EXPECT_NE(text.find("qel_template_implement_container_pointer_list(32): (NRETAIL_BREAK)"), std::string::npos);
}

TEST(QelStaticVector, FullEmptyAndBadIndexAreReported)
{
    sdk_test::LogCapture log;
    qel::t_static_vector<uint32_t, 3> v;
    EXPECT_EQ(reinterpret_cast<void*>(v.data), static_cast<void*>(&v.storage_));
    EXPECT_EQ(v.back(), nullptr);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_NE(v.emplace_back(10 + i), nullptr);
    EXPECT_EQ(v.emplace_back(99u), nullptr);
    EXPECT_FALSE(v.erase_by_index(3));
    EXPECT_TRUE(v.erase_by_index(0));
    EXPECT_EQ(v.count, 2u);
    EXPECT_EQ(v[0], 11u);
    EXPECT_EQ(*v.back(), 12u);
    const std::string text = log.text();
    EXPECT_NE(text.find("[!qel_lib         !]qel::t_static_vector<unsigned int,3>::at invalid idx -1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("qel::t_static_vector<unsigned int,3>::emplace_back failed arrays = 3 index = 3\n"), std::string::npos);
    EXPECT_NE(text.find("qel::t_static_vector<unsigned int,3>::erase_by_index invalid idx = 3\n"), std::string::npos);
    EXPECT_NE(text.find("qel_template_implement_container_static_vector(787): (NRETAIL_BREAK)"), std::string::npos);
}

TEST(QelVector, GrowsByHalfRoundedToEightAndAppendsOnly)
{
    EXPECT_EQ(qel::t_vector<uint32_t>::grown_capacity(0), 8u);
    EXPECT_EQ(qel::t_vector<uint32_t>::grown_capacity(8), 16u);
    EXPECT_EQ(qel::t_vector<uint32_t>::grown_capacity(16), 24u);
    EXPECT_EQ(qel::t_vector<uint32_t>::grown_capacity(24), 40u);

    qel::t_vector<uint32_t> v;
    std::vector<uint32_t> caps;
    for (uint32_t i = 0; i < 17; ++i) {
        ASSERT_TRUE(v.set(i, i * 3));
        if (caps.empty() || caps.back() != v.capacity) caps.push_back(v.capacity);
    }
    EXPECT_EQ(caps, (std::vector<uint32_t>{8, 16, 24}));
    EXPECT_EQ(v[16], 48u);

    sdk_test::LogCapture log;
    EXPECT_FALSE(v.set(5, 1));  // not the count: the check, nothing stored
    EXPECT_EQ(v.count, 17u);
    EXPECT_EQ(v[5], 15u);
    EXPECT_NE(log.text().find("qel_template_implement_container_vector(725): (NRETAIL_ASSERT)"), std::string::npos);
}

// Checks the AVL invariants and returns the height.
int check_avl(const qel::avl_link* n, uint64_t lo, uint64_t hi)
{
    if (!n) return 0;
    const Node* e = reinterpret_cast<const Node*>(n);
    EXPECT_GE(e->key, lo);
    EXPECT_LE(e->key, hi);
    int hl = check_avl(qel::avl::ptr(n->left), lo, e->key);
    int hr = check_avl(qel::avl::ptr(n->right), e->key, hi);
    EXPECT_EQ(qel::avl::balance(n), hl - hr);
    return 1 + (hl > hr ? hl : hr);
}

Node* root_of(const Tree& t) { return reinterpret_cast<Node*>(qel::avl::ptr(t.root)); }
Node* left_of(const Node* n) { return reinterpret_cast<Node*>(qel::avl::ptr(n->links.left)); }
Node* right_of(const Node* n) { return reinterpret_cast<Node*>(qel::avl::ptr(n->links.right)); }

TEST(QelAvlTree, ThreeInsertionsRotateOnceOrTwice)
{
    struct Case {
        uint64_t order[3];
    };
    for (const Case& c : {Case{{1, 2, 3}}, Case{{3, 1, 2}}, Case{{3, 2, 1}}, Case{{1, 3, 2}}}) {
        Node n[3];
        Tree t;
        for (int i = 0; i < 3; ++i) {
            n[i].key = c.order[i];
            ASSERT_TRUE(t.insert(&n[i], n[i].key));
        }
        Node* r = root_of(t);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->key, 2u);
        EXPECT_EQ(left_of(r)->key, 1u);
        EXPECT_EQ(right_of(r)->key, 3u);
        for (const Node* x : {r, left_of(r), right_of(r)}) EXPECT_EQ(qel::avl::balance(&x->links), 0);
    }
}

// The fix-up after a double rotation gives the new subtree root's children their balances
// from the root's own and clears it; a missing child is skipped.
TEST(QelAvlTree, DoubleRotationFixUpSetsTheChildrensBalances)
{
    struct Case {
        int16_t top;
        bool with_left, with_right;
        int16_t left, right;
    };
    const Case cases[] = {
        {+1, true, true, 0, -1},
        {-1, true, true, +1, 0},
        {0, true, true, 0, 0},
        {+1, false, true, 7, -1},
        {-1, true, false, +1, 7},
    };
    for (const Case& c : cases) {
        qel::avl_link l{qel::avl::make(nullptr, 7), 0}, r{qel::avl::make(nullptr, 7), 0};
        qel::avl_link top{qel::avl::make(c.with_left ? &l : nullptr, uint16_t(c.top)),
                          qel::avl::make(c.with_right ? &r : nullptr, 0)};
        qel::avl::fix_double_rotation(&top);
        EXPECT_EQ(qel::avl::balance(&top), 0) << c.top;
        EXPECT_EQ(qel::avl::balance(&l), c.left) << c.top;
        EXPECT_EQ(qel::avl::balance(&r), c.right) << c.top;
    }
}

TEST(QelAvlTree, FindRecordsItsPathAndRejectsDuplicates)
{
    Node n[7];
    Tree t;
    for (uint64_t i = 0; i < 7; ++i) {
        n[i].key = (i + 1) * 10;
        ASSERT_TRUE(t.insert(&n[i], n[i].key));
    }
    Node dup{{}, 40};
    EXPECT_FALSE(t.insert(&dup, dup.key));

    // Keys 10..70 inserted in order form a perfect tree rooted at 40.
    Tree::trace_t trace;
    EXPECT_EQ(t.find(50, &trace), &n[4]);
    ASSERT_EQ(trace.count, 2u);
    EXPECT_EQ(trace[0].node(), &n[3].links);
    EXPECT_EQ(trace[0].direction(), 1);  // 40: right
    EXPECT_EQ(trace[1].node(), &n[5].links);
    EXPECT_EQ(trace[1].direction(), 0);  // 60: left
    EXPECT_EQ(t.find(55, &trace), nullptr);
    EXPECT_EQ(trace.count, 3u);

    // The leftmost walk pushes a step of direction 0 for each node passed.
    EXPECT_EQ(t.leftmost(&trace), &n[0]);
    ASSERT_EQ(trace.count, 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(trace[i].direction(), 0);

    // The walk ends quietly after the last element; advancing it again is reported.
    sdk_test::LogCapture log;
    for (Node* e = t.leftmost(&trace); e; e = t.next(&trace)) {
    }
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(t.next(&trace), nullptr);
    EXPECT_EQ(log.text(), "[!qel_lib         !]qel::t_tree_iterator_base::increment() cannot increment\n");
}

TEST(QelAvlTree, RandomInsertAndEraseKeepBalanceAndOrder)
{
    constexpr int kCount = 600;
    std::vector<Node> nodes(kCount);
    Tree t;
    uint32_t s = 12345;
    auto rnd = [&s] { return s = s * 1103515245u + 12345u; };
    for (int i = 0; i < kCount; ++i) {
        nodes[i].key = uint64_t(i) * 7919 % 1000003;
        ASSERT_TRUE(t.insert(&nodes[i], nodes[i].key));
    }
    check_avl(qel::avl::ptr(t.root), 0, ~0ull);
    std::vector<bool> present(kCount, true);
    for (int round = 0; round < kCount / 2; ++round) {
        int i = int(rnd() % kCount);
        EXPECT_EQ(t.erase(&nodes[i], nodes[i].key), bool(present[i]));
        present[i] = false;
        if (round % 37 == 0) check_avl(qel::avl::ptr(t.root), 0, ~0ull);
    }
    check_avl(qel::avl::ptr(t.root), 0, ~0ull);

    Tree::trace_t trace;
    uint64_t last = 0;
    int seen = 0;
    for (Node* e = t.leftmost(&trace); e; e = t.next(&trace)) {
        EXPECT_GT(e->key + 1, last + (seen ? 1 : 0));
        last = e->key;
        ++seen;
    }
    int expected = 0;
    for (bool p : present) expected += p;
    EXPECT_EQ(seen, expected);

    t.clear();
    EXPECT_TRUE(t.empty());
    for (const Node& n : nodes) {
        EXPECT_EQ(qel::avl::ptr(n.links.left), nullptr);
        EXPECT_EQ(qel::avl::ptr(n.links.right), nullptr);
    }
}

TEST(QelSortedSearch, FindsEqualElementOrNull)
{
    const uint16_t table[] = {3, 7, 7, 9, 200, 65535};
    EXPECT_EQ(qel::search_sorted_u16(table, 6, 7), &table[1]);
    EXPECT_EQ(qel::search_sorted_u16(table, 6, 65535), &table[5]);
    EXPECT_EQ(qel::search_sorted_u16(table, 6, 8), nullptr);
    EXPECT_EQ(qel::search_sorted_u16(table, 0, 3), nullptr);
}

TEST(QelNameKey, ThirtyTwoByteKey)
{
    qel::name_key32 k("center_n");
    uint32_t sum = 0;
    for (const char* p = "center_n"; *p; ++p) sum += uint8_t(*p);
    EXPECT_EQ(k.sum, sum);
    char expect[30] = "center_n";
    EXPECT_EQ(std::memcmp(k.name, expect, 30), 0);
    EXPECT_TRUE(qel::name_key32("ABC") == qel::name_key32("abc"));

    // A Shift-JIS character is kept whole and unlowered; one that would start at byte 30 ends
    // the name.
    qel::name_key32 j("A\x82\x60");
    EXPECT_EQ(std::memcmp(j.name, "a\x82\x60\0", 4), 0);
    EXPECT_EQ(j.sum, 0x61 + 0x82 + 0x60);
    std::string long_name(29, 'x');
    qel::name_key32 cut((long_name + "\x82\xA0").c_str());
    EXPECT_EQ(cut.name[28], 'x');
    EXPECT_EQ(cut.name[29], 0);
    EXPECT_EQ(cut.sum, 29 * 'x');
    qel::name_key32 full(std::string(40, 'Q').c_str());
    EXPECT_EQ(full.name[29], 'q');
    EXPECT_EQ(full.sum, 30 * 'q');
}

TEST(QelNameKey, FileCacheKey)
{
    char name[8];
    EXPECT_EQ(qel::filecache_name_key(name, sizeof name, "Ab"), ((0x61u + 0x62u) << 9) | 2u);
    EXPECT_STREQ(name, "ab");
    // The length is masked to 9 bits.
    std::string s(513, 'a');
    EXPECT_EQ(qel::filecache_name_key(nullptr, 0, s.c_str()), ((513u * 0x61u) << 9) | 1u);
}

}  // namespace
