// The XML and query-string forms of Properties.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fw/prj/prj_properties.h"
#include "tests/support/props_pairs.h"
#include "tools/datagen/props_text.h"

namespace {

using props_fixture::Pairs;
using props_fixture::pairs_of;

TEST(PrjPropertiesQuery, WritesPercentEncodedPairsInKeyOrder)
{
    Properties p;
    // The old text must be gone after the call: to_query replaces the string, even when there are
    // no pairs to write.
    std::string out = "stale";
    p.to_query(out);
    EXPECT_EQ(out, "");

    p.set_property("b", "2");
    p.set_property("a", "x y");
    p.to_query(out);
    EXPECT_EQ(out, "a=x%20y&b=2");

    Properties q;
    q.set_property("k\xC3", "-._~&=+%\xFF");
    q.to_query(out);
    EXPECT_EQ(out, "k%C3=-._~%26%3D%2B%25%FF");
}

TEST(PrjPropertiesQuery, ReadsPiecesAndDropsKeysThatDecodeToNothing)
{
    // A piece whose key decodes to nothing is dropped whole, so "%zz=1" leaves no entry, while the
    // cut escape in "ok=%4" only empties the value. For a repeated key the first value stays.
    const std::pair<const char*, Pairs> cases[] = {
        {"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=", {{"a", ""}}},
        {"=x", {{"x", ""}}},  // empty parts are dropped: x is the key
        {"===", {}},
        {"a==b", {{"a", "b"}}},
        {"k=v=w", {{"k", "v"}}},
        {"a=b=c", {{"a", "b"}}},
        {"a+b=c%41", {{"a b", "cA"}}},
        {"k=1&k=2", {{"k", "1"}}},
        {"%zz=1&ok=%4", {{"ok", ""}}},
        {"", {}},
    };
    for (const auto& [query, expected] : cases) {
        Properties p;
        // This entry is in none of the expected lists, so loading has to discard what was there,
        // even for an empty query.
        p.set_property("before", "x");
        p.load_from_query(query);
        EXPECT_EQ(pairs_of(p), expected) << query;
    }
}

TEST(PrjPropertiesQuery, RoundTripsBytesButNotTheEmptyKey)
{
    Properties p;
    // The explicit length 5 keeps the zero byte inside the value; without it the string would end
    // after 'v'.
    p.set_property("key \xE3\x81\x82", std::string("v\0&=\xFF", 5));
    p.set_property("plain", "");
    std::string query;
    p.to_query(query);
    Properties back;
    back.load_from_query(query);
    EXPECT_EQ(pairs_of(back), pairs_of(p));

    // The empty key is written "=v" and comes back as the key v.
    Properties e;
    e.set_property("", "empty key");
    e.to_query(query);
    EXPECT_EQ(query, "=empty%20key");
    // back still holds the two entries loaded above, and they must not survive this second load.
    back.load_from_query(query);
    EXPECT_EQ(pairs_of(back), (Pairs{{"empty key", ""}}));
}

#if KOVRA_OPTIMIZED
TEST(PrjPropertiesXml, WritesTheDocumentWithEscapesAndEntities)
{
    Properties p;
    p.set_property("a b", "x<y");
    p.set_property("A", "\"q\" & 'r' > \xC3\xA9\x01");
    std::ostringstream out;
    EXPECT_EQ(&p.store_to_xml(out, "c<&>\""), &out);
    EXPECT_EQ(out.str(), props_fixture::text({
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                             "<!DOCTYPE properties SYSTEM \"http://www.kovra.example/dtd/properties.dtd\">",
                             "<properties>",
                             "<comments>c&lt;&amp;&gt;&quot;</comments>",
                             "<entry key=\"A\">&quot;q&quot; &amp; 'r' &gt; \xC3\xA9\\u0001</entry>",
                             "<entry key=\"a\\ b\">x&lt;y</entry>",
                             "</properties>",
                         }));
}
#endif

}  // namespace
