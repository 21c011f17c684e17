// The reading of an HTTP answer's head: status lines, redirects, Content-Length and
// Retry-After.
#include "AnswerHead.h"

#include <curl/curl.h>

#include <algorithm>
#include <string>

#include "AsciiText.h"

namespace vel {

int StatusOfLine(std::string_view line) {
    if (!StartsWithNoCase(line, "HTTP/")) return -1;
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return -1;
    int status = 0;
    int digits = 0;
    for (std::size_t i = blank + 1; i < line.size() && IsAsciiDigit(line[i]); ++i) {
        status = status * 10 + (line[i] - '0');
        if (++digits > 3) return -1;
    }
    return digits == 3 ? status : -1;
}

bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Takes a comma-separated list of 1 to 18 digits each (so n stays below 10^18), and every part
// must equal the first. "5, 5" sets length to 5 and returns nullptr. "5,6" returns an error text,
// and length still holds the 5 from the first part.
const char* LengthOfField(std::string_view value, std::uint64_t& length) {
    bool first = true;
    for (;;) {
        const std::size_t comma = value.find(',');
        const std::string_view part = TrimAsciiSpace(value.substr(0, comma));
        if (part.empty() || part.size() > 18) return "an invalid Content-Length";
        std::uint64_t n = 0;
        for (const char c : part) {
            if (!IsAsciiDigit(c)) return "an invalid Content-Length";
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (!first && n != length) return "two different Content-Length values";
        length = n;
        first = false;
        if (comma == std::string_view::npos) return nullptr;
        value.remove_prefix(comma + 1);
    }
}

std::int64_t RetryAfterMs(std::string_view value, std::time_t now) {
    if (!value.empty() && std::all_of(value.begin(), value.end(), IsAsciiDigit)) {
        // Leading zeros say nothing of the size; past nine digits the number is beyond the cap
        // (and soon beyond any integer).
        value.remove_prefix(std::min(value.find_first_not_of('0'), value.size()));
        // A nine-digit value is still converted here, as seconds times 1000.
        if (value.size() > 9) return kMaxRetryAfterMs;
        std::int64_t seconds = 0;
        for (const char c : value) seconds = seconds * 10 + (c - '0');
        return seconds * 1000;
    }
    // Anything that is not all digits, including an empty value, is read as an HTTP date. An
    // unreadable date gives -1, and a date already past gives 0.
    const std::time_t at = curl_getdate(std::string(value).c_str(), nullptr);
    if (at == -1) return -1;
    return std::max<std::int64_t>(static_cast<std::int64_t>(at - now), 0) * 1000;
}

}  // namespace vel
