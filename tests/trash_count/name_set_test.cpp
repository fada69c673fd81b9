// The counted names' set: SipHash against its published vectors, and the
// open-addressing table against std::set through random insertions (one at
// a time and in runs) and removals that make it grow and shrink.
#include "trash/linux/name_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

struct SipCase {
    std::size_t length;  // of the message 00 01 02 ...
    std::uint64_t hash;
};

class SipHash : public ::testing::TestWithParam<SipCase> {};

TEST_P(SipHash, MatchesTheReferenceVectors)
{
    // Key 00 01 ... 0f, as in the SipHash paper's reference implementation.
    std::string message;
    for (std::size_t i = 0; i < GetParam().length; ++i)
        message += static_cast<char>(i);
    EXPECT_EQ(trash::siphash24(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, message), GetParam().hash);
}

INSTANTIATE_TEST_SUITE_P(Vectors, SipHash,
                         ::testing::Values(SipCase{0, 0x726fdb47dd0e0e31ULL}, SipCase{1, 0x74f839c593dc67fdULL},
                                           SipCase{7, 0xab0200f58b01d137ULL}, SipCase{8, 0x93f5f5799a932462ULL},
                                           SipCase{15, 0xa129ca6149be45e5ULL}, SipCase{16, 0x3f2acc7f57c29bdbULL}));

TEST(NameSet, AgreesWithAnOrderedSetThroughGrowthAndShrinking)
{
    std::mt19937 random(7);
    trash::NameSet names;
    std::set<std::string> expected;
    const auto some_name = [&] { return "item " + std::to_string(random() % 3000) + ".trashinfo"; };
    // Mostly insertions, then mostly removals, then even.
    for (const unsigned insert_percent : {90u, 10u, 50u}) {
        for (int i = 0; i < 20000; ++i) {
            const std::string name = some_name();
            const unsigned roll = random() % 100;
            if (roll < insert_percent / 2) {
                ASSERT_EQ(names.insert(name), expected.insert(name).second) << name;
            } else if (roll < insert_percent) {
                // Added in runs, as a pass adds them, and seen once flushed.
                names.add(name);
                expected.insert(name);
                if (roll % 7 == 0)
                    names.flush();
                else
                    continue;
            } else {
                ASSERT_EQ(names.erase(name), expected.erase(name) == 1) << name;
            }
            ASSERT_EQ(names.size(), expected.size());
        }
        names.flush();
        ASSERT_EQ(names.size(), expected.size());
        for (int i = 0; i < 3000; ++i) {
            const std::string name = "item " + std::to_string(i) + ".trashinfo";
            ASSERT_EQ(names.contains(name), expected.count(name) == 1) << name;
        }
    }
}

TEST(NameSet, ClearForgetsEveryName)
{
    trash::NameSet names;
    names.reserve(100);
    EXPECT_TRUE(names.insert("a.trashinfo"));
    EXPECT_FALSE(names.insert("a.trashinfo"));
    names.clear();
    EXPECT_EQ(names.size(), 0u);
    EXPECT_FALSE(names.contains("a.trashinfo"));
    EXPECT_FALSE(names.erase("a.trashinfo"));
    EXPECT_TRUE(names.insert(""));
    EXPECT_TRUE(names.contains(""));
}

}  // namespace
