// The escaped and canonical line forms of the key/value stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_properties_text.h"
#include "fw/prj/prj_string.h"
#include "tests/support/module_heap_hold.h"
#include "tests/support/props_pairs.h"
#include "tools/datagen/props_text.h"

namespace {

using props_fixture::Pairs;
using props_fixture::pairs_of;

// The pairs of the escaped form, read from a stream; the bytes form must read the same.
Pairs load_escaped(const std::string& text, uint32_t flags = 0)
{
    std::istringstream in(text);
    Properties p;
    p.load(in, flags);
    Properties bytes;
    bytes.load(text.data(), text.size(), flags);
    EXPECT_EQ(pairs_of(bytes), pairs_of(p)) << "the bytes form of: " << text;
    return pairs_of(p);
}

// Both forms of the escaped text load and read exactly the expected pairs.
void expect_both_forms(const std::string& text, const Pairs& expected)
{
    Properties p;
    ASSERT_TRUE(p.load(text.data(), text.size()));
    EXPECT_EQ(pairs_of(p), expected);
    std::istringstream in(text);
    Properties streamed;
    ASSERT_TRUE(streamed.load(in));
    EXPECT_EQ(pairs_of(streamed), expected);
}

Pairs load_canonical(const std::string& text)
{
    CanonicalProperties c;
    c.load(text.data(), text.size());
    return pairs_of(c);
}

struct LineCase {
    std::string text;
    Pairs expected;
};

TEST(PrjPropertiesEscaped, ReadsSeparatorsCommentsEscapesAndContinuations)
{
    const LineCase cases[] = {
        {"a = 1", {{"a", "1"}}},
        {"a:1", {{"a", "1"}}},
        {"a 1", {{"a", "1"}}},
        {"a=1", {{"a", "1"}}},
        {"\ta\f:\tb", {{"a", "b"}}},
        {"a::1", {{"a", ":1"}}},
        {"a = = 1", {{"a", "= 1"}}},
        {"a", {{"a", ""}}},
        {"=x", {{"", "x"}}},
        {"v=trailing  ", {{"v", "trailing  "}}},
        {" \t ", {}},
        {"  # c=1", {}},
        {"!x=1", {}},
        {"\\#a=1", {{"#a", "1"}}},
        {"key\\ with\\ space=1", {{"key with space", "1"}}},
        {"v=\\t\\n\\f\\r\\x\\=", {{"v", "\t\n\f\rx="}}},
        // A continued key: the next line becomes value text, not key text.
        {"k\\\n  b=c", {{"k", "b=c"}}},
        // A continuation line is never a comment.
        {"v=x\\\n# x", {{"v", "x# x"}}},
        {"v=a\\\n   \\\n  b", {{"v", "ab"}}},
        {"v=x\\\\\nw=y", {{"v", "x\\"}, {"w", "y"}}},
        // A continuation at the end of the file ends the value.
        {"v=end\\", {{"v", "end"}}},
        {"v=\\u00e9\\u0041", {{"v", "\xC3\xA9" "A"}}},
        {"v=\\uFFFF", {{"v", "\xEF\xBF\xBF"}}},
        // A malformed \u escape ends a value; in a key it is dropped and the key goes on.
        {"v=a\\uD800b", {{"v", "a"}}},
        {"v=a\\u12", {{"v", "a"}}},
        {"k\\uD800ey=1", {{"key", "1"}}},
        {"k\\u12x4=1", {{"k4", "1"}}},
        // An escaped byte of 0x80 or more stands for that code point.
        {"v=\\\xC3\xA9", {{"v", "\xC3\x83\xA9"}}},
        {"v=\xC3\xA9\xFF", {{"v", "\xC3\xA9\xFF"}}},
        {"v=${x}", {{"v", "${x}"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(load_escaped(c.text), c.expected) << c.text;
}

// Of the lines of one key the first wins, the key compared as it reads (an escape and the byte it
// stands for are one key), and the pairs come in key order: bytes taken as unsigned.
TEST(PrjPropertiesEscaped, EachKeysFirstLineInKeyOrder)
{
    const LineCase cases[] = {
        {"b=1\na=2\nb=3\n", {{"a", "2"}, {"b", "1"}}},
        {"a=1\r\nA=2\r\na=3\r\n", {{"A", "2"}, {"a", "1"}}},
        {"k\\u0041=escaped\nkA=plain\n", {{"kA", "escaped"}}},
        {"kA=plain\nk\\u0041=escaped\nk\\A=again\n", {{"kA", "plain"}}},
        {"a\\=b=1\na=2\na\\=b=3\n", {{"a", "2"}, {"a=b", "1"}}},
        {"e=\ne=x\n#e=y\n! e=z\n", {{"e", ""}}},
        {"c=one\\\n  two\nc=three", {{"c", "onetwo"}}},
        {"\xC3\xA9=1\nz=2\n\xC3\xA9=3", {{"z", "2"}, {"\xC3\xA9", "1"}}},
        {"long.key.past.sixteen.bytes=1\nlong.key.past.sixteen.bytez=2\nlong.key.past.sixteen.bytes=3\n",
         {{"long.key.past.sixteen.bytes", "1"}, {"long.key.past.sixteen.bytez", "2"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(load_escaped(c.text), c.expected) << c.text;
}

TEST(PrjPropertiesEscaped, ReferenceOptionRemovesReferences)
{
    const LineCase cases[] = {
        {"a=x${b}y", {{"a", "xy"}}},
        {"a=${}", {{"a", "${}"}}},
        {"a=${b", {{"a", "${b"}}},
        {"a=$x{b}", {{"a", "$x{b}"}}},
        {"k${r}ey=1", {{"key", "1"}}},
        {"a=${b${c\\u12}}x", {{"a", "${b${c"}}},  // a decoding error ends the references and the value
    };
    for (const auto& c : cases) EXPECT_EQ(load_escaped(c.text, prj::kPropertyReferences), c.expected) << c.text;
}

TEST(PrjPropertiesEscaped, CursorWithReferenceStoreInsertsValues)
{
    Properties refs;
    refs.set_property("k", "V");
    refs.set_property("aV", "nested");
    const std::pair<std::string, std::string> cases[] = {
        {"x${k}y", "xVy"},
        {"${a${k}}", "nested"},
        {"${missing}", ""},
        {"${k\\}}", ""},
        {"\\${k}", "${k}"},
        // A reference that finds no "}" is text; so is every reference around one.
        {"${a${k}", "${aV"},
        {"${${k}", "${V"},
        {"${x${}y}z", "y}z"},
    };
    for (const auto& [line, expected] : cases) {
        prj::PropertyLineCursor cur;
        cur.flags = prj::kPropertyReferences;
        cur.references = &refs;
        cur.reset(line);
        std::string value;
        EXPECT_EQ(cur.read_value(value), prj::kPropertyLineEnd) << line;
        EXPECT_EQ(value, expected) << line;
    }
}

TEST(PrjPropertiesEscaped, DeeplyNestedReferencesReadInLinearTime)
{
    // Every "${" but the last finds no "}": each would be decoded again at every outer level.
    std::string nested;
    for (int i = 0; i < 20000; ++i) nested += "${";
    Properties refs;
    refs.set_property("k", "V");
    prj::PropertyLineCursor cur;
    cur.flags = prj::kPropertyReferences;
    cur.references = &refs;
    const std::string line = nested + "k}";
    cur.reset(line);
    std::string value;
    EXPECT_EQ(cur.read_value(value), prj::kPropertyLineEnd);
    EXPECT_EQ(value, nested.substr(2) + "V");
    EXPECT_EQ(load_escaped("a=" + nested, prj::kPropertyReferences), (Pairs{{"a", nested}}));
}

TEST(PrjPropertiesEscaped, LineEndsAndFailedStreams)
{
    EXPECT_EQ(load_escaped(props_fixture::text({"a=1", "b=2"}, "\r\n", false)), (Pairs{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(load_escaped("a=1\r\r\nb=2\r"), (Pairs{{"a", "1\r"}, {"b", "2"}}));
    EXPECT_EQ(load_escaped(props_fixture::text({"k=first", "x=1", "k=second"})), (Pairs{{"k", "first"}, {"x", "1"}}));

    std::istringstream in("a=1\n");
    in.setstate(std::ios::failbit);
    Properties p;
    p.set_property("old", "1");
    p.load(in);
    EXPECT_TRUE(pairs_of(p).empty());

    std::string line = "stale";
    prj::read_text_line(in, line);
    EXPECT_EQ(line, "");
}

TEST(PrjPropertiesEscaped, EscapesKeysAndValues)
{
    EXPECT_EQ(prj::escape_value("  a=b#"), "\\ \\ a\\=b\\#");
    EXPECT_EQ(prj::escape_value("a  b "), "a  b ");
    EXPECT_EQ(prj::escape_value("\t x"), "\\t x");
    EXPECT_EQ(prj::escape_key("a b "), "a\\ b\\ ");
    EXPECT_EQ(prj::escape_key("!#:=\\"), "\\!\\#\\:\\=\\\\");
    EXPECT_EQ(prj::escape_value(std::string("\x01\x1f\x7f\0", 4)), "\\u0001\\u001f\\u007f\\u0000");
    EXPECT_EQ(prj::escape_key("\t\n\f\r"), "\\t\\n\\f\\r");
    EXPECT_EQ(prj::escape_value("\x80\xC3\xA9\xFF"), "\x80\xC3\xA9\xFF");
    EXPECT_EQ(prj::escape_key(prj::substring_ref("x y")), "x\\ y");
}

TEST(PrjPropertiesEscaped, StoreWritesHeaderAndPairsInKeyOrder)
{
    Properties p;
    p.set_property("b key", "  v#");
    p.set_property("a", "\x01");
    std::ostringstream out;
    p.store(out, "score settings", "2025-01-31T23:59:58+00:00");
    EXPECT_EQ(out.str(), props_fixture::text({"#score settings", "#2025-01-31T23:59:58+00:00", "a=\\u0001",
                                              "b\\ key=\\ \\ v\\#"}));

    // Without a timestamp the current UTC time is written, as 2025-01-31T23:59:58+00:00.
    std::ostringstream stamped;
    p.store(stamped, "c");
    const std::string text = stamped.str();
    const std::string shape = "#c\n#dddd-dd-ddTdd:dd:dd+00:00\na=\\u0001\n";
    ASSERT_GE(text.size(), shape.size());
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd') {
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        } else {
            EXPECT_EQ(text[i], shape[i]) << text;
        }
    }
}

// Pairs that exercise every escape; the canonical reader cuts a key at its first "=", so
// keys holding "=" and the empty key are for the escaped reader only.
const Pairs kRoundTrip = {
    {"plain", "value"},
    {"sp ace", "  lead and trail  "},
    {"ctl\t\n\r\f", std::string("\x01\x1f\x7f\0", 4)},
    {"utf8 \xE3\x81\x82", "\xC3\xA9 \xFF\x80 ok"},
    {"\xFF", "high key"},
    {"#!:", "!#:=\\ ${x} \\u0041"},
    {"empty", ""},
    {"version", "3"},
};
const Pairs kEscapedOnly = {{"", "empty key"}, {"a=b", "c"}};

// Writes with store and returns the text in the four line-end forms: LF or CR LF, each
// with and without its final line end.
std::vector<std::string> stored_forms(const Pairs& pairs)
{
    Properties p;
    for (const auto& [k, v] : pairs) p.set_property(k, v);
    std::ostringstream out;
    p.store(out, "round trip", "2000-01-01T00:00:00+00:00");
    const std::string lf = out.str();
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return {lf, lf.substr(0, lf.size() - 1), crlf, crlf.substr(0, crlf.size() - 2)};
}

Pairs sorted(Pairs pairs)
{
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST(PrjPropertiesRoundTrip, EscapedFormInAllLineEnds)
{
    Pairs all = kRoundTrip;
    all.insert(all.end(), kEscapedOnly.begin(), kEscapedOnly.end());
    for (const std::string& text : stored_forms(all)) EXPECT_EQ(load_escaped(text), sorted(all)) << text;
}

TEST(PrjPropertiesRoundTrip, CanonicalReaderReadsWhatStoreWrites)
{
    for (const std::string& text : stored_forms(kRoundTrip)) {
        EXPECT_EQ(load_canonical(text), sorted(kRoundTrip)) << text;
        // The same through a stream, and written back out by the view.
        std::istringstream in(text);
        CanonicalProperties c;
        c.load(in);
        std::ostringstream again;
        c.store(again, "round trip", "2000-01-01T00:00:00+00:00");
        EXPECT_EQ(again.str(), stored_forms(kRoundTrip)[0]);
    }
}

TEST(PrjPropertiesCanonical, ReadsLinesAsWritten)
{
    const LineCase cases[] = {
        {" #a=1", {{" #a", "1"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"a = 1", {{"a ", " 1"}}},
        {"a=x\\u0041yz", {{"a", "xAyz"}}},
        {"#c=1\n!d=2\n\n=x\n", {}},
        {"k", {{"k", ""}}},
        {"\\#k=1\n\\u0041=2", {{"#k", "1"}, {"A", "2"}}},
        {"v=\\t\\f\\n\\r\\q\\\\", {{"v", "\t\f\n\rq\\"}}},
        {"k\\=x=1", {{"k", "x=1"}}},
        {"v=a\\", {{"v", "a"}}},
        // A \u escape with fewer than four bytes after it drops the rest; a surrogate adds
        // nothing; the four bytes are scanned as a hexadecimal number.
        {"v=ab\\u00", {{"v", "ab"}}},
        {"v=a\\uD800b", {{"v", "ab"}}},
        {"v=\\u 41xyz", {{"v", "Ayz"}}},
        {"v=\\uzzzzq", {{"v", std::string("\0q", 2)}}},
        {"v=\\u00e9", {{"v", "\xC3\xA9"}}},
        // Lines end at a line feed; a carriage return before it is dropped, elsewhere kept.
        {"a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"a=1\r", {{"a", "1\r"}}},
        {"a=1\rb=2\n", {{"a", "1\rb=2"}}},
        {"k=first\nk=second\n", {{"k", "first"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(load_canonical(c.text), c.expected) << c.text;
}

TEST(PrjPropertiesCanonical, SingleLineForms)
{
    std::string buffer = "a\\u0041=1\r\n#skip\nlast";
    char* cur = buffer.data();
    char* const end = buffer.data() + buffer.size();
    prj::substring_ref key, value;
    std::vector<std::string> seen;
    while (cur != end) {
        prj::parse_canonical_line(cur, end, key, value);
        seen.push_back(std::string(key.data(), key.size()) + "|" + std::string(value.data(), value.size()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"aA|1", "|", "last|"}));

    const std::string text = "x\r\n\ny";
    const char* p = text.data();
    const prj::substring_ref first = prj::split_line(p, text.data() + text.size());
    EXPECT_EQ(std::string(first.data(), first.size()), "x");
    EXPECT_TRUE(prj::split_line(p, text.data() + text.size()).empty());
    EXPECT_EQ(prj::split_line(p, text.data() + text.size()).size(), 1u);
    EXPECT_EQ(p, text.data() + text.size());
}

// The data files' conventions on top of the stores: a "version" key and lists as "N.length"
// with one key per element and field.
struct EnemyEntry {
    std::string name;
    int32_t chara;
};

std::vector<EnemyEntry> read_enemies(Properties& p, int32_t expected_version)
{
    const std::string* version = p.get_property("version");
    if (version == nullptr || prj::string_to_long(*version, 10) != expected_version) return {};
    const std::string* length = p.get_property("kot_enemy.length");
    std::vector<EnemyEntry> out(length == nullptr ? 0 : prj::string_to_long(*length, 10));
    for (size_t i = 0; i < out.size(); ++i) {
        const std::string prefix = "kot_enemy." + std::to_string(i) + ".";
        if (const std::string* v = p.get_property(prefix + "name")) out[i].name = *v;
        if (const std::string* v = p.get_property(prefix + "chara")) out[i].chara = prj::string_to_long(*v, 10);
    }
    return out;
}

TEST(PrjPropertiesConventions, VersionAndLengthListsInBothStores)
{
    std::string text = "# enemy data\nversion=3\nkot_enemy.length=12\n";
    for (int i = 11; i >= 0; --i) {
        text += "kot_enemy." + std::to_string(i) + ".name=enemy " + std::to_string(i) + "\n";
        text += "kot_enemy." + std::to_string(i) + ".chara=" + std::to_string(100 + i) + "\n";
    }
    std::istringstream in(text);
    Properties p;
    p.load(in);
    const std::vector<EnemyEntry> enemies = read_enemies(p, 3);
    ASSERT_EQ(enemies.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(enemies[i].name, "enemy " + std::to_string(i));
        EXPECT_EQ(enemies[i].chara, 100 + i);
    }
    EXPECT_TRUE(read_enemies(p, 4).empty());

    CanonicalProperties c;
    c.load(text.data(), text.size());
    ASSERT_NE(c.find("kot_enemy.length"), nullptr);
    EXPECT_EQ(c.find("kot_enemy.length")->to_ulong(10), 12u);
    EXPECT_EQ(c.find("version")->to_long(10), 3);
    EXPECT_EQ(c.find("kot_enemy.10.chara")->to_long(10), 110);
    EXPECT_FLOAT_EQ(c.find("kot_enemy.9.chara")->to_float(), 109.0f);
}

TEST(PrjPropertiesEncoding, Utf8AndHexDigits)
{
    const std::pair<uint32_t, std::string> cases[] = {
        {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},           {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},          {0x800, "\xE0\xA0\x80"},  {0xD7FF, "\xED\x9F\xBF"},
        {0xD800, ""},                 {0xDFFF, ""},             {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},     {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
    };
    for (const auto& [code_point, bytes] : cases) {
        std::string out = "x";
        prj::utf8_append(out, code_point);
        EXPECT_EQ(out, "x" + bytes) << std::hex << code_point;
        char buf[4];
        EXPECT_EQ(prj::utf8_encode(buf, code_point) - buf, static_cast<ptrdiff_t>(bytes.size()));
    }
    char hex[4];
    prj::hex_digits2(hex, 0xA7);
    EXPECT_EQ(std::string(hex, 2), "a7");
    prj::hex_digits4(hex, 0x0BEF);
    EXPECT_EQ(std::string(hex, 4), "0bef");
}

// ---- memory a text asks of the module heap ----

// n key lines "k<i><suffix>\n", i from 0.
std::string key_lines(size_t n, const std::string& suffix = "")
{
    std::string text;
    for (size_t i = 0; i < n; ++i) text += "k" + std::to_string(i) + suffix + "\n";
    return text;
}

constexpr uint64_t kPairBytes = sizeof(CanonicalProperties::Map::value_type);

// Lines that hold no key (empty lines, also ending in CR LF, comments, a line that begins with
// "=") cost no pair: a text of 6 MiB of line ends around two pairs asks for two.
TEST(PrjPropertiesHeap, CanonicalLinesWithoutAKeyCostNoPair)
{
    std::string crlf;
    for (size_t i = 0; i < (1u << 20); ++i) crlf += "\r\n";
    const std::string text = "a=1\n" + std::string(4u << 20, '\n') + crlf + "#c\n!d\n=e\n\r\nb=2";
    CanonicalProperties c;
    ASSERT_TRUE(c.load(text.data(), text.size()));
    EXPECT_EQ(c.map().sorted_entries().capacity(), 2u);
    EXPECT_EQ(pairs_of(c), (Pairs{{"a", "1"}, {"b", "2"}}));
}

// What the heap cannot give is refused before it is asked for: the text's copy, its pairs, or a
// list read from it. The store is then empty, its memory given back, and says how many bytes.
TEST(PrjPropertiesHeap, CanonicalTextTheHeapCannotHoldIsRefused)
{
    const test_support::ModuleHeapHold hold(1u << 20);
    ASSERT_TRUE(hold.held());
    const struct {
        const char* what;
        std::string text;
        uint64_t refused;
    } cases[] = {
        {"a copy past the heap", std::string(2u << 20, ' ') + "a=1\n", (2u << 20) + 5},
        {"pairs past the heap", key_lines(40000), 40000 * kPairBytes},
    };
    for (const auto& c : cases) {
        CanonicalProperties store;
        EXPECT_FALSE(store.load(c.text.data(), c.text.size())) << c.what;
        EXPECT_EQ(store.refused_bytes(), c.refused) << c.what;
        EXPECT_EQ(store.map().size(), 0u) << c.what;
        EXPECT_LT(store.text().capacity(), 64u) << c.what;
        std::istringstream in(c.text);
        EXPECT_FALSE(store.load(in)) << c.what << " (streamed)";
        EXPECT_EQ(store.map().size(), 0u) << c.what;
    }
}

struct HeapElement {
    char bytes[1024];
};
int g_elements_read = 0;
void read_element(CanonicalProperties&, CanonicalProperties::KeyBuilder, HeapElement&) { ++g_elements_read; }

TEST(PrjPropertiesHeap, AListTheHeapCannotHoldIsRefusedAndSoIsEveryLaterAsk)
{
    const std::string text = "list.length=8000\n" + key_lines(8000);
    CanonicalProperties c;
    ASSERT_TRUE(c.load(text.data(), text.size()));
    std::vector<HeapElement> list;
    char buffer[64];
    const CanonicalProperties::KeyBuilder key = CanonicalProperties::KeyBuilder{buffer, buffer, buffer + sizeof buffer} + "list";
    {
        const test_support::ModuleHeapHold hold(4u << 20);
        ASSERT_TRUE(hold.held());
        c.read_array(key, list);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(g_elements_read, 0);
        EXPECT_EQ(c.refused_bytes(), 8000u * sizeof(HeapElement));
        EXPECT_FALSE(c.can_hold(1, 1));  // the text's walk is refused as a whole
        ASSERT_TRUE(c.load(text.data(), text.size()));
        EXPECT_EQ(c.refused_bytes(), 0u);
        EXPECT_FALSE(c.can_hold(UINT64_MAX, 2));  // a product past 64 bits
        EXPECT_EQ(c.refused_bytes(), UINT64_MAX);
    }
    c.read_array(key, list);  // the refusal stays until the next load
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(c.load(text.data(), text.size()));
    c.read_array(key, list);
    EXPECT_EQ(list.size(), 8000u);
    EXPECT_EQ(g_elements_read, 8000);
}

// The lines of one key cost one pair however many there are: 1 MiB of "a=" lines (350,000)
// keep one array of a few thousand pairs at most, and the first line's value.
TEST(PrjPropertiesHeap, EscapedLinesOfOneKeyCostOnePair)
{
    std::string text = "a=first\n";
    while (text.size() < (1u << 20)) text += "a=\n";
    const test_support::ModuleHeapHold hold(1u << 20);
    ASSERT_TRUE(hold.held());
    Properties p;
    ASSERT_TRUE(p.load(text.data(), text.size()));
    EXPECT_LE(p.map().sorted_entries().capacity(), 4096u);
    EXPECT_EQ(pairs_of(p), (Pairs{{"a", "first"}}));
}

// Read in batches, the pairs are those of one merge of every line: in key order, and of equal
// keys the first line's, whichever batch the later ones fall in.
TEST(PrjPropertiesHeap, EscapedPairsOfManyBatchesAreThoseOfOneMerge)
{
    std::string text;
    Pairs expected;
    std::map<std::string, std::string> first;
    for (size_t round = 0; round < 3; ++round) {
        for (size_t i = 0; i < 9000; ++i) {
            const size_t k = (i * 7919 + round * 13) % 12000;
            const std::string key = "k" + std::to_string(k), value = std::to_string(round) + "." + std::to_string(i);
            text += key + "=" + value + "\n";
            first.emplace(key, value);
        }
    }
    for (const auto& [k, v] : first) expected.push_back({k, v});
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return prj::PropertyKeyLess()(std::string_view(a.first), std::string_view(b.first));
    });
    expect_both_forms(text, expected);
}

// Many keys in no order, each on two lines (a third of them escaped on one), in both forms: the
// pairs are those of the first lines, in key order.
TEST(PrjPropertiesHeap, ManyKeysInNoOrderKeepTheirFirstLines)
{
    constexpr size_t kKeys = 150000;
    std::string text;
    std::map<std::string, std::string> first;
    for (size_t round = 0; round < 2; ++round) {
        for (size_t i = 0; i < kKeys; ++i) {
            const size_t k = (i * 2654435761u + round * 7) % kKeys;
            const std::string key = "key." + std::to_string(k), value = std::to_string(round) + "." + std::to_string(i);
            // "\\u006b" is "k": the escaped line is the same key as the plain one.
            text += (k % 3 == round ? "\\u006bey." + std::to_string(k) : key) + "=" + value + "\n";
            first.emplace(key, value);
        }
    }
    Pairs expected(first.begin(), first.end());
    expect_both_forms(text, expected);
}

TEST(PrjPropertiesHeap, EscapedPairsOrCopiesTheHeapCannotHoldAreRefused)
{
    const std::string text = key_lines(40000, "=v");
    CanonicalProperties view;
    ASSERT_TRUE(view.load(text.data(), text.size()));
    const test_support::ModuleHeapHold hold(1u << 20);
    ASSERT_TRUE(hold.held());
    Properties p;
    EXPECT_FALSE(p.load(text.data(), text.size()));
    EXPECT_GE(p.refused_bytes(), uint64_t(1u << 20));
    EXPECT_EQ(p.map().size(), 0u);
    EXPECT_FALSE(p.assign(view));
    EXPECT_EQ(p.refused_bytes(), 40000 * sizeof(Properties::Map::value_type));
    EXPECT_EQ(p.map().size(), 0u);
}

}  // namespace
