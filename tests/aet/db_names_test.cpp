// The copied names of a database and their ranks, against the byte-wise compare.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arcade/src/aet/db_names.h"
#include "port/module_heap.h"

namespace {

// The copies and ranks of the names noted at `starts` of the image, against strcmp over every
// pair: each copy equals the name, and ranks order and equal the names exactly as strcmp does.
void expect_ranked_as_strcmp(std::vector<uint8_t> image, const std::vector<size_t>& starts)
{
    DbNames names;
    ASSERT_TRUE(names.reserve(starts.size()));
    std::vector<const char*> noted;
    for (const size_t at : starts) {
        noted.push_back(reinterpret_cast<const char*>(image.data() + at));
        names.note(noted.back());
    }
    ASSERT_TRUE(names.take(image.data(), image.size()));
    ASSERT_TRUE(names.rank());
    const std::vector<uint8_t> original = image;
    std::memset(image.data(), 'x', image.size());  // the copies stand alone
    const auto text = [&](const char* p) {
        return reinterpret_cast<const char*>(original.data() + (p - reinterpret_cast<const char*>(image.data())));
    };
    int wrong = 0;
    for (const char* a : noted) {
        EXPECT_EQ(names.name(a), std::string(text(a)));
        for (const char* b : noted) {
            const int order = std::strcmp(text(a), text(b));
            const uint32_t ra = names.rank_of(names.name(a)), rb = names.rank_of(names.name(b));
            if ((order < 0) != (ra < rb) || (order == 0) != (ra == rb)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(names.name("elsewhere"), "");
    EXPECT_EQ(names.rank_of(""), names.rank_of(names.name(reinterpret_cast<const char*>(image.data() + image.size() - 1))));
}

std::vector<uint8_t> texts_of(const std::vector<std::string>& texts)
{
    std::vector<uint8_t> image;
    for (const std::string& t : texts) {
        image.insert(image.end(), t.begin(), t.end());
        image.push_back(0);
    }
    return image;
}

std::vector<size_t> every_byte(size_t size)
{
    std::vector<size_t> starts(size);
    for (size_t i = 0; i < size; ++i) starts[i] = i;
    return starts;
}

// Names at every byte of texts over a small alphabet (long runs, repeats, tails of one another,
// bytes past 0x7F), and the shapes that share the most bytes: one name's every tail, a periodic
// name's, equal texts apart (whose suffixes match past their zeros), names alike but for their
// last byte, and bytes that order differently signed.
TEST(DbNames, CopiesAndRanksNamesThatShareTheirBytes)
{
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', char(0xE9)};
    std::vector<uint8_t> mixed;
    for (int text = 0; text < 40; ++text) {
        const int length = int(random() % 24);
        const bool periodic = text % 3 == 0;  // "abab...", whose tails compare long
        for (int k = 0; k < length; ++k) mixed.push_back(uint8_t(periodic ? alphabet[k % 2] : alphabet[random() % 3]));
        mixed.push_back(0);
    }
    std::vector<size_t> some;
    for (size_t at = 0; at < mixed.size(); at += 1 + random() % 2) some.push_back(at);
    std::vector<std::string> alike;
    for (int k = 0; k < 40; ++k) alike.push_back(std::string(30, 'N') + char('A' + (k * 7) % 40) + std::string(k % 3, 'N'));
    const std::vector<uint8_t> one_name = texts_of({std::string(300, 'a')});
    const std::vector<uint8_t> periodic = texts_of({std::string("ab") + std::string(200, 'a') + "ab"});
    const std::vector<uint8_t> equal_apart = texts_of({"abab", "abab", "ab", "abab", "b", "abab"});
    const std::vector<uint8_t> alike_image = texts_of(alike);
    const std::vector<uint8_t> high = texts_of({"\x01", "\xFF", "\x7F\x80", "\x80", "\x80\x01", ""});
    const struct {
        const char* name;
        const std::vector<uint8_t>& image;
        std::vector<size_t> starts;
    } cases[] = {
        {"mixed", mixed, some},
        {"one name's tails", one_name, every_byte(one_name.size())},
        {"a periodic name's tails", periodic, every_byte(periodic.size())},
        {"equal texts apart", equal_apart, every_byte(equal_apart.size())},
        {"alike but the last byte", alike_image, every_byte(alike_image.size())},
        {"high bytes", high, every_byte(high.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_ranked_as_strcmp(c.image, c.starts);
    }
}

// A name whose ranking the module heap cannot hold is refused before anything is asked for it,
// with the bytes it needed; its copy, which the heap can hold, is taken.
TEST(DbNames, ARankTheHeapCannotHoldIsRefusedWithTheBytesNeeded)
{
    const bool made = !module_heap_exists();
    if (made) module_heap_create();
    std::vector<uint8_t> image(24u << 20, 'N');
    image.back() = 0;
    DbNames names;
    ASSERT_TRUE(names.reserve(1));
    names.note(reinterpret_cast<const char*>(image.data()));
    EXPECT_TRUE(names.take(image.data(), image.size()));
    EXPECT_FALSE(names.rank());
    EXPECT_GE(names.wanted(), 8 * uint64_t(image.size()));
    EXPECT_FALSE(names.reserve(uint64_t(1) << 40));
    EXPECT_EQ(names.wanted(), uint64_t(8) << 40);
    if (made) module_heap_destroy();
}

}  // namespace
