// The key/value stores: merge order, lookups, defaults, expansion, views and key patterns.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fw/prj/prj_map_on_vector.h"
#include "fw/prj/prj_properties.h"

namespace {

// A missing key reads as "<null>", so a test can tell it from a key whose value is empty.
std::string value_of(Properties& p, std::string_view key)
{
    const std::string* v = p.get_property(key);
    return v == nullptr ? std::string("<null>") : *v;
}

// Returns a copy: the found range points into the store's own text and does not outlive a clear or
// a move.
std::string value_of(CanonicalProperties& p, const char* key)
{
    const prj::substring_ref* v = p.find(key);
    return v == nullptr ? std::string("<null>") : std::string(v->data(), v->size());
}

std::vector<std::string> keys_of(Properties& p)
{
    std::vector<std::string> keys;
    for (const auto& entry : p.map()) keys.push_back(entry.first);
    return keys;
}

TEST(PrjPropertiesMap, FirstAddedWinsAcrossMerges)
{
    Properties p;
    p.set_property("k", "1");
    p.set_property("k", "2");
    EXPECT_EQ(value_of(p, "k"), "1");  // both pending: the first added wins

    // The lookup above has already merged "1", so "3" is now the only pending entry for the key.
    // Without that lookup "1" would win again, as the first added.
    p.set_property("k", "3");
    EXPECT_EQ(value_of(p, "k"), "3");  // pending beats merged

    std::istringstream in("k=loaded\nother=x\n");
    // No lookup stands between load and the next set. "set" can win only because load leaves its
    // pairs merged: were "loaded" still pending, it would be the first added and win.
    p.load(in);
    p.set_property("k", "set");
    EXPECT_EQ(value_of(p, "k"), "set");
    EXPECT_EQ(value_of(p, "other"), "x");
}

TEST(PrjPropertiesMap, PushedBackEntriesAreSortedStablyAtFirstAccess)
{
    prj::MapOnVector<int, int, std::less<int>> m;
    m.push_back(5, 50);
    m.push_back(1, 10);
    m.push_back(5, 51);
    m.insert(1, 11);
    // Counts the three push_back entries only; the inserted one waits among the pending entries.
    EXPECT_EQ(m.unsorted_count(), 3u);
    auto it = m.find(5);
    ASSERT_NE(it, m.end());
    EXPECT_EQ(it->second, 50);
    EXPECT_EQ(m.find(1)->second, 11);  // pending before sorted
    EXPECT_EQ(m.find(3), m.end());
    // Four entries went in, two for each key: 5 keeps 50 and 1 keeps 11, so two remain.
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.unsorted_count(), 0u);
    EXPECT_TRUE(m.pending_entries().empty());
}

TEST(PrjPropertiesMap, KeysOrderByUnsignedBytesThenLength)
{
    Properties p;
    for (const char* k : {"a.9", "a", "B", "a.10", "\x80", "\x7f", "a.1"}) p.set_property(k, "v");
    // "a" precedes "a.1" as its prefix, and "a.10" precedes "a.9" because '1' is below '9': digits
    // are not compared as numbers. With signed bytes "\x80" would be negative and come first.
    EXPECT_EQ(keys_of(p), (std::vector<std::string>{"B", "a", "a.1", "a.10", "a.9", "\x7f", "\x80"}));
}

TEST(PrjPropertiesStore, MissingKeyGivesNullAndPrintsNothing)
{
    Properties p;
    p.set_property("present", "");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(p.at("missing"), nullptr);
    EXPECT_EQ(p.get_property("missing"), nullptr);
    // An empty value is still a found key: the pointer is non-null and the string is empty.
    ASSERT_NE(p.at("present"), nullptr);
    EXPECT_EQ(*p.at("present"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(PrjPropertiesStore, DefaultsChainLookupAndNames)
{
    Properties base;
    base.set_property("x", "1");
    base.set_property("deep", "d");
    Properties middle(&base);
    middle.set_property("m", "2");
    Properties top(&middle);

    EXPECT_EQ(value_of(top, "x"), "1");
    EXPECT_EQ(value_of(top, "deep"), "d");
    EXPECT_EQ(value_of(top, "m"), "2");
    EXPECT_EQ(value_of(top, "none"), "<null>");
    // The deepest defaults come first, each store in its own key order: "deep" and "x" from base,
    // then "m" from middle.
    EXPECT_EQ(top.property_names(), (std::vector<std::string>{"deep", "x", "m"}));

    top.set_property("x", "own");
    EXPECT_EQ(value_of(top, "x"), "own");
    // Names are not made unique: an overridden key appears once for every store in the chain that
    // holds it.
    EXPECT_EQ(top.property_names(), (std::vector<std::string>{"deep", "x", "m", "x"}));
}

TEST(PrjPropertiesStore, ExpandReplacesReferencesOnce)
{
    Properties p;
    p.set_property("k", "V");
    p.set_property("self", "${k}");
    p.set_property("", "empty-name");
    // A reference to a missing key expands to nothing, while one without a closing brace stays as
    // text.
    EXPECT_EQ(p.expand("a${k}b${missing}c${open"), "aVbc${open");
    EXPECT_EQ(p.expand("${self}"), "${k}");  // inserted values are not expanded again
    // "${}" looks up the empty key, which has a value here.
    EXPECT_EQ(p.expand("${}${k}${k}"), "empty-nameVV");
    EXPECT_EQ(p.expand("no refs } $ {"), "no refs } $ {");
    EXPECT_EQ(p.expand("}${k"), "}${k");
}

TEST(PrjPropertiesStore, ListWritesPairsInKeyOrderUnescaped)
{
    Properties p;
    p.set_property("b", "two words");
    // The value ends in a backslash, which list writes as it is. The escaped reader would take it
    // for a line continuation, so this output is not a form to load back.
    p.set_property("a", "x=y\\");
    std::ostringstream out;
    p.list(out);
    EXPECT_EQ(out.str(), "a=x=y\\\nb=two words\n");
}

TEST(PrjPropertiesCanonical, LookupAfterClearFindsNothing)
{
    CanonicalProperties c;
    const std::string text = "a=1\nb=2\n";
    c.load(text.data(), text.size());
    EXPECT_EQ(value_of(c, "b"), "2");
    // The pairs are ranges into the text, so both have to go together.
    c.clear();
    EXPECT_EQ(value_of(c, "a"), "<null>");
    EXPECT_EQ(c.map().size(), 0u);
    EXPECT_TRUE(c.text().empty());
}

TEST(PrjPropertiesCanonical, MovedStoreKeepsValidRanges)
{
    // Short enough to live inside the string object itself, so the move copies the bytes.
    for (const std::string& text : {std::string("a=1\nb=2"), "k=" + std::string(200, 'v')}) {
        CanonicalProperties src;
        src.load(text.data(), text.size());
        CanonicalProperties moved(std::move(src));
        // The source must drop its pairs too, since their ranges would refer to text it no longer
        // owns.
        EXPECT_EQ(src.find("a"), nullptr);
        CanonicalProperties assigned;
        assigned = std::move(moved);
        // Looking up a value could still succeed through stale ranges into the old object, so the
        // bounds are checked against the new owner's text.
        for (const auto& [key, value] : assigned.map()) {
            EXPECT_GE(key.begin(), assigned.text().data());
            EXPECT_LE(value.end(), assigned.text().data() + assigned.text().size());
        }
        if (text[0] == 'a') {
            EXPECT_EQ(value_of(assigned, "b"), "2");
        } else {
            EXPECT_EQ(value_of(assigned, "k"), std::string(200, 'v'));
        }
    }
}

TEST(PrjPropertiesCanonical, AssignCopiesThePairsOfAView)
{
    CanonicalProperties view;
    // Unsorted keys, a duplicate and an escape: assign has to deliver them sorted, with the first
    // "a" and the decoded "xA", and without the old pair.
    const std::string text = "b=2\na=1\na=dup\nk=x\\u0041\n";
    view.load(text.data(), text.size());
    Properties p;
    p.set_property("old", "gone");
    p.assign(view);
    view.clear();  // the copies own their bytes
    EXPECT_EQ(keys_of(p), (std::vector<std::string>{"a", "b", "k"}));
    EXPECT_EQ(value_of(p, "a"), "1");
    EXPECT_EQ(value_of(p, "k"), "xA");
}

struct PatternCase {
    const char* pattern;
    const char* key;
    bool match;
};

TEST(PrjPropertiesPatterns, KeyPath)
{
    const PatternCase cases[] = {
        {"/a/b", "a.b", true},   {"/a/*", "a.x", true},     {"//b", "b", true},
        {"//b", "a.b", true},    {"//b", "x.y.b", true},    {"//b", "b.x", false},
        {"a/b", "a.b", false},   {"", "", false},           {"/a/b", "a", false},
        {"/a", "a.b", false},    {"/a/", "a.b", false},     {"/*", "", false},
        {"/a//c", "a.b.c", true}, {"/a//c", "a.c", true},   {"/a//c", "b.c", false},
        {"/a/B", "a.b", false},  {"/a/b", "a.", false},     {"/a/", "a.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prj::match_key_path(c.pattern, c.key), c.match) << c.pattern << " vs " << c.key;
    }
}

// Here the dot is an ordinary literal that has to be matched: "a?" fails on "a.b". "*" runs across
// dots and may be empty, as "*c" matches both "c" and "x.y.c", but a trailing "*" does not take up
// the rest: "a*" fails on "a.b". An empty pattern does not match even the empty key.
TEST(PrjPropertiesPatterns, KeyPattern)
{
    const PatternCase cases[] = {
        {"a.?.c", "a.b.c", true}, {"a*c", "a.c", true},     {"a*c", "a.b.d.c", true},
        {"*c", "c", true},        {"*c", "x.y.c", true},    {"*c", "x.c.y", false},
        {"a*", "a.b", false},     {"a*b", "a.b", true},     {"a.b", "a.b", true},
        {"a.b", "a.b.c", false},  {"a.b.c", "a.b", false},  {"?", "", false},
        {"?", "x", true},         {"a..b", "a.b", false},   {".a", "a", false},
        {"", "", false},          {"a?", "a.b", false},     {"abc", "abc", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prj::match_key_pattern(c.pattern, c.key), c.match) << c.pattern << " vs " << c.key;
    }
}

TEST(PrjPropertiesPatterns, TokensAreMarksOrLiteralRuns)
{
    prj::substring_ref pattern("ab.?*cd");
    std::vector<std::string> tokens;
    while (!pattern.empty()) {
        // The call cuts the token off the front of pattern, which is what ends the loop.
        prj::substring_ref t = prj::next_pattern_token(pattern);
        tokens.emplace_back(t.data(), t.size());
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"ab", ".", "?", "*", "cd"}));
    // On an exhausted pattern the token is empty, so a caller can also stop on that.
    EXPECT_TRUE(prj::next_pattern_token(pattern).empty());
}

}  // namespace
