// Substring views and the character buffer cursor.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include "fw/prj/prj_substring_ref.h"
#include "platform/kovra_platform.h"
#include "sl/qel_sl_shared_state.h"

namespace {

using prj::CharBufferCursor;
using prj::substring_ref;

// The size is passed along because a view need not end at a terminator.
std::string str(const substring_ref& v)
{
    return std::string(v.begin(), v.size());
}

TEST(PrjSubstringRef, ConstructionAndTrimming)
{
    const substring_ref none;
    EXPECT_EQ(none.begin(), nullptr);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_TRUE(none.empty());

    const char* abc = "abc";
    substring_ref v(abc);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.data(), abc);
    EXPECT_EQ(v[1], 'b');
    EXPECT_EQ(substring_ref(abc, 2).end(), abc + 2);

    substring_ref p = v;
    // Asking for more than is left removes what there is, and the result is the number actually
    // removed: 3 of the 5 requested.
    EXPECT_EQ(p.remove_prefix(5), 3u);
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(p.begin(), abc + 3);
    p = v;
    EXPECT_EQ(p.remove_prefix(1), 1u);
    EXPECT_EQ(str(p), "bc");

    substring_ref s = v;
    s.remove_suffix(1);
    EXPECT_EQ(str(s), "ab");
    // The suffix is clamped as well: two characters are left, so the end moves back to the
    // beginning and not before it.
    s.remove_suffix(7);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.end(), abc);

    s = v;
    // Clearing moves the end to the beginning; the pointer into the text stays and does not become
    // null.
    s.clear();
    EXPECT_EQ(s.begin(), abc);
    EXPECT_EQ(s.end(), abc);
}

TEST(PrjSubstringRef, SubstrClampsItsCount)
{
    const char* abc = "abc";
    const substring_ref v(abc);
    // An offset equal to the size is valid and gives the empty view at the end.
    const substring_ref tail = v.substr(3, 10);
    EXPECT_TRUE(tail.empty());
    EXPECT_EQ(tail.begin(), abc + 3);
    EXPECT_EQ(str(v.substr(1, 1)), "b");
    EXPECT_EQ(str(v.substr(0, 100)), "abc");
}

// The break callback below captures nothing, so it counts through a global.
int g_break_questions = 0;

TEST(PrjSubstringRef, SubstrPastTheEndAsksTheHostAndGoesOnWithTheEmptyViewAtTheEnd)
{
    qel::sl::debug_table* debug = qel::sl::current_debug();
    // The debug table is shared state. The old callback is put back below so that later tests do
    // not run with this one.
    const qel::sl::break_callback_t saved = debug->break_callback;
    debug->break_callback = [] {
        ++g_break_questions;
        return false;
    };
    // Clearing first makes the later size check count only what the two substr calls write.
    kp_debug_output_clear();
    g_break_questions = 0;
    const char* abc = "abc";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const substring_ref inside = substring_ref(abc).substr(3, 1);
    const substring_ref past = substring_ref(abc).substr(4, 1);
    // No message of any kind.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(kp_debug_output_size(), 0u);
    debug->break_callback = saved;

    // Only offset 4 asks the host. Offset 3 is the end of "abc" and is still allowed.
    EXPECT_EQ(g_break_questions, 1);
    EXPECT_TRUE(inside.empty());
    EXPECT_TRUE(past.empty());
    EXPECT_EQ(past.begin(), abc + 3);
}

TEST(PrjSubstringRef, ConversionsParseInPlaceAndIgnoreTheRest)
{
    // The view ends before the "9" that follows it in memory.
    const char* text = "0x1F9";
    // Only "0x1F" is inside the view. Reading on to the 9 would give 0x1F9, which is 505.
    EXPECT_EQ(substring_ref(text, 4).to_long(0), 31);
    EXPECT_EQ(substring_ref("017").to_long(0), 15);
    // A default view has a null beginning, and converting it gives 0.
    EXPECT_EQ(substring_ref().to_long(0), 0);
    EXPECT_EQ(substring_ref("12ab").to_long(10), 12);
    EXPECT_EQ(substring_ref("ab").to_long(10), 0);
    EXPECT_EQ(substring_ref("  -7").to_long(10), -7);
    EXPECT_EQ(substring_ref("4294967295").to_ulong(10), 0xFFFFFFFFu);
    errno = 0;
    EXPECT_EQ(substring_ref("2147483648").to_long(10), 0x7FFFFFFF);
    EXPECT_EQ(errno, ERANGE);

    const char* number = "2.5e1";
    // The three characters "2.5" are parsed without the exponent behind them, so the result is 2.5
    // and not 25.
    EXPECT_EQ(substring_ref(number, 3).to_double(), 2.5);
    EXPECT_EQ(substring_ref(" 0.1x").to_float(), 0.1f);

    const char16_t* wide = u"-12z";
    EXPECT_EQ(prj::basic_substring_ref<char16_t>(wide, 4).to_long(10), -12);
}

TEST(PrjSubstringRef, StoreOperations)
{
    const std::string line = "key=value";
    // The view points into the string's own storage, so the string must outlive it and must not
    // reallocate meanwhile.
    const substring_ref key = substring_ref::from_iterators(line.begin(), line.begin() + 3);
    EXPECT_EQ(key.data(), line.data());
    EXPECT_EQ(str(key), "key");
    const substring_ref empty_tail = substring_ref::from_iterators(line.end(), line.end());
    EXPECT_TRUE(empty_tail.empty());
    EXPECT_EQ(key.copy().end(), key.end());

    std::ostringstream out;
    substring_ref(line.data() + 4, 5).write(out);
    EXPECT_EQ(out.str(), "value");

    const substring_ref all(line.data(), line.size());
    EXPECT_EQ(all.find_first_of(substring_ref("=:")), line.data() + 3);
    // A failed search returns end(), not null, so the result has to be compared with end() before
    // it is read.
    EXPECT_EQ(all.find_first_of(substring_ref("#")), all.end());
    EXPECT_EQ(all.find_first_of(substring_ref()), all.end());
    EXPECT_EQ(all.find_first_not_of(substring_ref("eky")), line.data() + 3);
    // No character is in an empty set, so the first one already qualifies here, while
    // find_first_of with an empty set finds nothing.
    EXPECT_EQ(all.find_first_not_of(substring_ref()), all.begin());
    EXPECT_EQ(all.find_first_not_of(substring_ref("keyvalu=")), all.end());
}

TEST(CharBufferCursor, AppendsClipAtTheEnd)
{
    char buf[4];
    // The filler makes bytes that were not written visible.
    std::memset(buf, '#', sizeof buf);
    CharBufferCursor c(buf, 4);
    EXPECT_EQ(c.capacity(), 4u);
    // Plain appends use the whole buffer and add no terminator: all four bytes hold text.
    c.append("abcdef");
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(c.remaining(), 0u);
    c.put('z');
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(c.position(), buf + 4);
    c.seek(-4);
    EXPECT_EQ(c.getc(), 'a');

    char more[6];
    CharBufferCursor m(more, 6);
    // The first append leaves 4 of 6 bytes, so "1234567" is cut to "1234".
    m.append(std::string("xy")).append(substring_ref("1234567"));
    EXPECT_EQ(str(m.written()), "xy1234");
    EXPECT_EQ(m.data(), more);
    m.append(std::string("q"));
    EXPECT_EQ(m.size(), 6u);
}

TEST(CharBufferCursor, FormattedAppendsEndAtTheEnd)
{
    char buf[8];
    CharBufferCursor c(buf, 8);
    c.append("abcde");
    // Formatted appends do write a terminator. With three bytes left, 12345 becomes "12" and a
    // zero byte, and the cursor counts the buffer as full.
    c.append_int(12345);
    EXPECT_EQ(std::string(buf, 8), std::string("abcde12\0", 8));
    EXPECT_EQ(c.remaining(), 0u);

    CharBufferCursor p(buf, 8);
    EXPECT_EQ(p.printf("%d-%s", -4, "x"), 4);
    EXPECT_EQ(std::string(buf, 4), "-4-x");
    // The result is the offset of the cursor after the call, 4 before and 8 now, not the length of
    // the added text. The last four bytes take "012" and the terminator.
    EXPECT_EQ(p.printf("%s", "0123456789"), 8);
    EXPECT_EQ(p.position(), buf + 8);
    EXPECT_EQ(std::string(buf, 8), std::string("-4-x012\0", 8));

    // A format error leaves the position where it was.
    CharBufferCursor e(buf, 8);
    e.append("ab");
    EXPECT_LT(e.printf("%s", "\xFF"), 0);
    EXPECT_EQ(e.size(), 2u);
}

TEST(CharBufferCursor, ReadingAndSeekingStayInsideTheBuffer)
{
    char buf[5] = {'a', '\xFF', 'c', 'd', 'e'};
    CharBufferCursor c(buf, 5);
    EXPECT_EQ(c.getc(), 'a');
    // Bytes are returned as unsigned values, so 0xFF reads as 255 and cannot be confused with the
    // -1 that marks the end.
    EXPECT_EQ(c.getc(), 0xFF);
    c.seek(1);
    EXPECT_EQ(c.getc(), 'd');
    // Seeking is relative to the current position and clamped at both ends, so a distance that is
    // too large lands on the first byte or just behind the last.
    c.seek(-100);
    EXPECT_EQ(c.position(), buf);
    c.seek(3);
    c.seek(-3);
    EXPECT_EQ(c.position(), buf);
    c.seek(5);
    EXPECT_EQ(c.position(), buf + 5);
    EXPECT_EQ(c.getc(), -1);
    c.seek(-2);
    c.seek(3);
    EXPECT_EQ(c.position(), buf + 5);

    // A default cursor has no buffer: appends are ignored, reading returns -1 and printf returns
    // 0.
    CharBufferCursor none;
    EXPECT_EQ(none.capacity(), 0u);
    none.append("x");
    none.put('x');
    none.append_int(5);
    EXPECT_EQ(none.getc(), -1);
    EXPECT_EQ(none.printf("%d", 1), 0);
}

}  // namespace
