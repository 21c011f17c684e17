// The reading of an HTTP answer's head as the transport needs it: the status of a status line,
// the statuses that redirect, the length of a Content-Length field and the pause that a
// Retry-After field asks for. Functions of the text alone (and of the time given).
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

namespace vel {

// The status of a status line ("HTTP/1.1 200 OK", "HTTP/2 404", "HTTP/" in any case): the three
// digits after its first blank; -1 when the line is none (another start, no blank, fewer or more
// than three digits).
int StatusOfLine(std::string_view line);

// Whether an answer of the status sends the client on to its Location: 301, 302, 303, 307, 308.
bool IsRedirectStatus(int status);

// The length that a Content-Length field gives: one decimal number of 18 digits at the most (below
// 2^63, where curl's own reading of the number ends), or a list of equal ones ("5, 5"), blanks
// around each allowed. Returns nullptr with `length` set, or why the field is refused: "an invalid
// Content-Length" (an empty item, a byte that is no digit, a number too long) or "two different
// Content-Length values"; `length` may have changed then.
const char* LengthOfField(std::string_view value, std::uint64_t& length);

// The longest pause that a Retry-After field of delta-seconds asks for: a larger number asks for
// this.
constexpr std::int64_t kMaxRetryAfterMs = std::int64_t{999999999} * 1000;

// The pause in milliseconds that a Retry-After field (without its surrounding blanks) asks for:
// delta-seconds (leading zeros count for nothing; capped at kMaxRetryAfterMs), or an HTTP date in
// any of the three forms, read as curl reads dates, as the time from `now` until it (0 for a date
// past); -1 when the field is neither (empty, a sign, anything else).
std::int64_t RetryAfterMs(std::string_view value, std::time_t now);

}  // namespace vel
