// The copied names of a database and their ranks, against the byte-wise compare.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arcade/src/aet/db_names.h"

namespace {

// Names at every byte of texts over a small alphabet (long runs, repeats, tails of one another,
// bytes past 0x7F): each copy equals the name, and ranks order and equal the names exactly as
// strcmp does.
TEST(DbNames, CopiesAndRanksNamesThatShareTheirBytes)
{
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', char(0xE9)};
    std::vector<uint8_t> image;
    for (int text = 0; text < 40; ++text) {
        const int length = int(random() % 24);
        const bool periodic = text % 3 == 0;  // "abab...", whose tails compare long
        for (int k = 0; k < length; ++k) image.push_back(uint8_t(periodic ? alphabet[k % 2] : alphabet[random() % 3]));
        image.push_back(0);
    }
    DbNames names;
    std::vector<const char*> noted;
    for (size_t at = 0; at < image.size(); at += 1 + random() % 2) {
        noted.push_back(reinterpret_cast<const char*>(image.data() + at));
        names.note(noted.back());
    }
    names.take(image.data(), image.size());
    names.rank();
    std::vector<uint8_t> original = image;
    std::memset(image.data(), 'x', image.size());  // the copies stand alone
    const auto text = [&](const char* p) { return reinterpret_cast<const char*>(original.data() + (p - reinterpret_cast<const char*>(image.data()))); };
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

}  // namespace
