// The password's challenge and answer: only the answer for the same password and the same challenge
// passes, and challenges are never repeated.
#include <gtest/gtest.h>

#include "net/NetMessage.h"
#include "net/PasswordProof.h"

namespace {

// Makes one valid answer, then changes the password, the challenge or the answer one at a time and
// expects check() to refuse each.
TEST(PasswordProof, OnlyTheSamePasswordAnsweringTheSameChallengePasses) {
    const std::vector<uint8_t> challenge = PasswordProof::challenge();
    ASSERT_EQ(challenge.size(), kNetTokenBytes);
    const std::vector<uint8_t> answer = PasswordProof::answer("open sesame", challenge);
    ASSERT_EQ(answer.size(), kNetTokenBytes);
    EXPECT_TRUE(PasswordProof::check("open sesame", challenge, answer));

    std::vector<uint8_t> flipped = answer;
    // Flips the lowest bit of one byte and leaves the length right, so only a comparison of the
    // contents can catch it.
    flipped[7] ^= 1;
    const std::vector<uint8_t> other = PasswordProof::challenge();
    // The last two cases give a correct but shortened answer and an empty one, so matching only
    // the bytes that arrived is not enough: the length has to match as well.
    struct Case {
        const char* what;
        std::string password;
        std::vector<uint8_t> challenge;
        std::vector<uint8_t> answer;
    } cases[] = {
        {"another password", "open sesame!", challenge, answer},
        {"an empty password", "", challenge, answer},
        {"another challenge", "open sesame", other, answer},
        {"one bit of the answer changed", "open sesame", challenge, flipped},
        {"a cut answer", "open sesame", challenge, std::vector<uint8_t>(answer.begin(), answer.end() - 1)},
        {"no answer", "open sesame", challenge, {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(PasswordProof::check(c.password, c.challenge, c.answer)) << c.what;
    EXPECT_NE(other, challenge) << "challenges come from a secure random source";
    // The answer depends on the challenge, so one given earlier is of no use for a new challenge.
    EXPECT_NE(PasswordProof::answer("open sesame", other), answer);
}

}  // namespace
