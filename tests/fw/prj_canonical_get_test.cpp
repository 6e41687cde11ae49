// Typed reading over the canonical store: getters, keyed lists, key building, swap_clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/auth3d/auth3d_scene.h"
#include "fw/prj/prj_properties.h"
#include "tools/datagen/props_text.h"

namespace {

void load(CanonicalProperties& p, const std::string& text) { p.load(text.data(), text.size()); }

TEST(CanonicalGet, GettersConvertOrGiveTheirDefaults)
{
    CanonicalProperties p;
    load(p, props_fixture::text({"i=-42x", "u=7", "f=2.5", "nodigits=abc", "s=some text", "v2=(1,2)", "v4=(1,2,3)",
                                 "big=18446744073709551615", "bad64=x"}));
    EXPECT_EQ(p.get_int("i"), -42);
    EXPECT_EQ(p.get_int("missing"), 0);
    EXPECT_EQ(p.get_int("missing", 9), 9);
    EXPECT_EQ(p.get_uint("u", 3), 7u);
    EXPECT_EQ(p.get_uint("missing", 3), 3u);
    EXPECT_EQ(p.get_float("f"), 2.5f);
    EXPECT_EQ(p.get_float("missing", 1.25f), 1.25f);
    EXPECT_EQ(p.get_float("nodigits", 1.25f), 0.0f);
    EXPECT_EQ(p.get_string("s"), "some text");
    EXPECT_EQ(p.get_string("missing"), "");
    EXPECT_EQ(p.get_string("missing", "def"), "def");
    EXPECT_EQ(p.get_u64("big"), 18446744073709551615ull);
    EXPECT_EQ(p.get_u64("bad64", 5), 0u);
    EXPECT_EQ(p.get_u64("missing", 5), 5u);

    float v[4] = {9, 9, 9, 9};
    p.get_vec4("v4", v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 2, 3, 0}));
    p.get_vec3("v2", v);
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1, 2, 0}));
    p.get_vec2("missing", v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
}

TEST(CanonicalGet, KeyBuilderAppendsInPlaceAndCutsAtItsLimit)
{
    char buffer[12];
    const CanonicalProperties::KeyBuilder root{buffer, buffer, buffer + sizeof buffer};
    const auto list = root + "list.";
    EXPECT_EQ((list + uint64_t(10)).view(), "list.10");
    // The copy's text does not move the original's end.
    EXPECT_EQ(list.view(), "list.");
    EXPECT_EQ((list + "abcdefghij").view(), "list.abcdefg");
}

TEST(CanonicalGet, ListsResizeToTheirCountAndNameFixups)
{
    CanonicalProperties p;
    load(p, props_fixture::text({"auth_2d.length=2", "auth_2d.0.name=S_ADVPR0", "motion.length=3", "motion.0.name=a",
                                 "motion.1.name=b", "motion.2.name=c"}));
    char buffer[64];
    const CanonicalProperties::KeyBuilder root{buffer, buffer, buffer + sizeof buffer};

    std::vector<a3d::Auth2d> layouts;
    p.read_array(root + "auth_2d", layouts);
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].name, "S_ADVPRO");
    EXPECT_EQ(layouts[1].name, "");

    std::vector<a3d::Motion> motions(5);
    motions[4].name = "old";
    p.read_array(root + "motion", motions);
    ASSERT_EQ(motions.size(), 3u);
    EXPECT_EQ(motions[2].name, "c");

    EXPECT_EQ(CanonicalProperties::find_by_name(motions, "b"), 1);
    EXPECT_EQ(CanonicalProperties::find_by_name(motions, "z"), -1);
    // An empty name is never looked for, even when an element has one.
    EXPECT_EQ(CanonicalProperties::find_by_name(layouts, ""), -1);
}

TEST(CanonicalGet, CountsBeyondTheTextOrNegativeLeaveTheListAlone)
{
    struct Case {
        const char* length;
        size_t expected_size;
    };
    const Case cases[] = {
        {"motion.length=0", 2},           // 0: untouched
        {"motion.length=-1", 2},          // negative reads 0
        {"motion.length=4000000000", 2},  // more elements than the text has pairs: refused
        {"motion.length=3", 3},
    };
    for (const Case& c : cases) {
        CanonicalProperties p;
        load(p, props_fixture::text({c.length, "motion.0.name=a", "motion.1.name=b", "motion.2.name=c"}));
        char buffer[64];
        std::vector<a3d::Motion> motions(2);
        p.read_array(CanonicalProperties::KeyBuilder{buffer, buffer, buffer + sizeof buffer} + "motion", motions);
        EXPECT_EQ(motions.size(), c.expected_size) << c.length;
    }
}

// The elements of all the lists of a text, lists inside elements too, take no more than its
// pairs; a list read again keeps its count, and a new text starts over.
TEST(CanonicalGet, TheListsOfATextShareItsPairs)
{
    CanonicalProperties p;
    // 5 pairs: "a" takes 2 elements, "a.0.b" 2 more, and "a.1.b" would need 2 of the 1 left.
    load(p, props_fixture::text({"a.length=2", "a.0.b.length=2", "a.1.b.length=2", "a.0.name=x", "c.length=1"}));
    EXPECT_EQ(p.get_count("a.length"), 2u);
    EXPECT_EQ(p.get_count("a.0.b.length"), 2u);
    EXPECT_EQ(p.get_count("a.1.b.length"), 0u);
    EXPECT_EQ(p.get_count("c.length"), 1u);
    EXPECT_EQ(p.get_count("a.0.b.length"), 2u);  // counted again: the same
    EXPECT_EQ(p.get_count("a.1.b.length"), 0u);
    load(p, props_fixture::text({"a.length=2", "a.1.b.length=2", "a.0.b.length=2", "a.0.name=x", "c.length=1"}));
    EXPECT_EQ(p.get_count("a.1.b.length"), 2u);
    EXPECT_EQ(p.get_count("a.0.b.length"), 2u);
    EXPECT_EQ(p.get_count("a.length"), 0u);
}

// Lookups from a place give what the whole search gives, wherever the place was left: keys
// before the first, after the last, between and equal to stored ones, in walks forward, back
// and at random; counts too (each store its own, since counting takes from its pairs).
TEST(CanonicalGet, LookupsFromAPlaceAnswerAsTheWholeSearch)
{
    std::string text = "a.5.length=4\nb=1\n";
    for (int i = 0; i < 300; i += 3) text += "a." + std::to_string(i) + ".x=" + std::to_string(i % 7) + "\n";
    std::vector<std::string> keys = {"", "0", "a", "a.", "b", "b0", "c", "a.5.length", "a.6.length", "a.99.x"};
    for (int i = 0; i < 302; ++i) keys.push_back("a." + std::to_string(i) + ".x");
    std::vector<std::string> walk = keys;
    walk.insert(walk.end(), keys.rbegin(), keys.rend());
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        walk.push_back(keys[(seed >> 8) % keys.size()]);
    }
    for (const bool empty : {false, true}) {
        CanonicalProperties near_store, whole_store;
        load(near_store, empty ? std::string() : text);
        load(whole_store, empty ? std::string() : text);
        CanonicalProperties::Place place, count_place;
        for (const std::string& key : walk) {
            const prj::substring_ref* whole = near_store.find(prj::substring_ref(key.data(), key.size()));
            ASSERT_EQ(near_store.find(place, key), whole) << key;
            ASSERT_EQ(near_store.get_count(count_place, key), whole_store.get_count(key)) << key;
        }
    }
}

TEST(CanonicalGet, SwapClearEmptiesTheStore)
{
    CanonicalProperties p;
    load(p, props_fixture::text({"a=1", "b=2"}));
    CanonicalProperties::swap_clear(p);
    EXPECT_EQ(p.map().size(), 0u);
    EXPECT_TRUE(p.text().empty());
    EXPECT_EQ(p.get_int("a", -1), -1);
}

}  // namespace
