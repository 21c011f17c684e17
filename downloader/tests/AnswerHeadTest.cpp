// The reading of an answer's head: Content-Length fields and their refusals, status lines, the
// statuses that redirect, and Retry-After as delta-seconds or an HTTP date against a fixed now.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "AnswerHead.h"

namespace vel {
namespace {

// LengthOfField returns null when it takes the value and a refusal text when not. Blanks and tabs
// around each element are allowed, and so are equal repeats. 18 digits are the most taken; 19
// digits are refused whatever their value, as are a sign, an empty element and a blank inside a
// number.
TEST(AnswerHeadTest, AContentLengthIsOneNumberOrAListOfEqualOnes) {
    const std::string invalid = "an invalid Content-Length";
    const struct {
        std::string value;
        std::uint64_t length;  // when taken
        std::string refusal;   // empty when taken
    } cases[] = {
        {"5", 5, ""},
        {"0", 0, ""},
        {"5, 5", 5, ""},
        {" 5 ,5,\t5 ", 5, ""},
        {"999999999999999999", 999999999999999999, ""},  // 18 digits
        {"5,6", 0, "two different Content-Length values"},
        {"5, 5, 6", 0, "two different Content-Length values"},
        {"1000000000000000000", 0, invalid},  // 19 digits
        {"", 0, invalid},
        {"  ", 0, invalid},
        {"5,", 0, invalid},
        {"5 5", 0, invalid},
        {"ten", 0, invalid},
        {"-5", 0, invalid},
        {"+5", 0, invalid},
    };
    for (const auto& c : cases) {
        std::uint64_t length = 0;
        const char* refused = LengthOfField(c.value, length);
        // A null refusal is compared as "", so one check covers both outcomes. The length is
        // checked only when the value was taken.
        EXPECT_EQ(refused ? refused : "", c.refusal) << "[" << c.value << "]";
        if (!refused) {
            EXPECT_EQ(length, c.length) << "[" << c.value << "]";
        }
    }
}

// A status is three digits after the version and one space, and the version's name may be in any
// case. Two or four digits, no space, or another first word give -1.
TEST(AnswerHeadTest, AStatusLineGivesItsThreeDigitsAndAnyOtherLineNone) {
    const struct {
        std::string line;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/2 404", 404},
        {"http/1.0 301 Moved", 301},
        {"HTTP/1.1 103 Early", 103},
        {"HTTP/1.1 20", -1},
        {"HTTP/1.1 2000", -1},
        {"HTTP/1.1 OK", -1},
        {"HTTP/1.1200", -1},
        {"FOO 200", -1},
        {"Status: 200", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusOfLine(c.line), c.status) << "[" << c.line << "]";
}

// Only 301, 302, 303, 307 and 308 redirect; 300, 304, 305 and 306 do not.
TEST(AnswerHeadTest, OnlyTheFiveRedirectStatusesRedirect) {
    for (const int status : {301, 302, 303, 307, 308})
        EXPECT_TRUE(IsRedirectStatus(status)) << status;
    for (const int status : {200, 300, 304, 305, 306, 309, 404})
        EXPECT_FALSE(IsRedirectStatus(status)) << status;
}

// `now` is Tue, 14 Nov 2023 22:13:20 GMT; the dates are ten seconds after it or before.
TEST(AnswerHeadTest, ARetryAfterIsSecondsOrTheTimeUntilAnHttpDate) {
    // A fixed now makes the date cases independent of the clock. Numbers may carry leading zeros;
    // beyond 999999999 seconds the result is kMaxRetryAfterMs, even past what fits in 64 bits. The
    // three date forms all give 10000, a past date gives 0, and anything else gives -1.
    const std::time_t now = 1700000000;
    const struct {
        std::string value;
        std::int64_t ms;
    } cases[] = {
        {"7", 7000},
        {"0", 0},
        {"000", 0},
        {"0000000005", 5000},
        {"0000000000000999999999", 999999999000},
        {"999999999", 999999999000},
        {"1000000000", kMaxRetryAfterMs},
        {"99999999999999999999999999", kMaxRetryAfterMs},
        {"Tue, 14 Nov 2023 22:13:30 GMT", 10000},    // IMF-fixdate
        {"Tuesday, 14-Nov-23 22:13:30 GMT", 10000},  // RFC 850
        {"Tue Nov 14 22:13:30 2023", 10000},         // asctime
        {"Tue, 14 Nov 2023 22:13:10 GMT", 0},        // past
        {"soon", -1},
        {"", -1},
        {"-5", -1},
        {"5.5", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetryAfterMs(c.value, now), c.ms) << "[" << c.value << "]";
}

}  // namespace
}  // namespace vel
