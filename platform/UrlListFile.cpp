// The lines of URL list files.
#include "UrlListFile.h"

#include <cmath>
#include <utility>

#include "DownloadText.h"
#include "NumberText.h"

namespace vel {

namespace {

const std::string kSaveTo = "SaveTo(";
const std::string kClose = "):";

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

bool TakeLeadingPart(const std::string& text, const std::string& keyword, std::string& value,
                     std::string& rest) {
    if (!StartsWithNoCase(text, keyword)) return false;
    const size_t close = text.find(kClose);
    if (close == std::string::npos || close < keyword.size()) return false;
    value = Trim(text.substr(keyword.size(), close - keyword.size()));
    rest = Trim(text.substr(close + kClose.size()));
    return true;
}

bool IsValidListLine(const std::string& line) {
    const std::string s = Trim(line);
    // The "):" is searched for only after "SaveTo(", so "SaveTo():x" is valid with an empty name.
    return StartsWithNoCase(s, kSaveTo) && s.find(kClose, kSaveTo.size()) != std::string::npos;
}

ListEntry SplitListEntry(const std::string& line) {
    ListEntry e;
    std::string name;
    std::string rest;
    // A line that is not valid leaves both parts empty.
    if (TakeLeadingPart(Trim(line), kSaveTo, name, rest)) {
        e.fileName = name;
        e.urlPart = rest.substr(0, kMaxUrlPartLength);
    }
    return e;
}

bool IsEmptyOrCommentListLine(const std::string& line) {
    // Blanks here are space, tab, vertical tab and form feed; a line of nothing else, or of
    // nothing, counts as empty.
    const size_t first = line.find_first_not_of(" \t\v\f");
    return first == std::string::npos || line[first] == ';' || line[first] == '*';
}

bool ReadUrlList(const std::string& path, UrlListLines& list) {
    // Cleared first, so a file that cannot be opened leaves the result empty.
    list = UrlListLines{};
    LineReader reader(path);
    if (!reader.isOpen()) return false;
    std::string line;
    // Read to the end: the valid lines past the limit are counted, and every line that is no
    // list line is told of, wherever it stands.
    for (int number = 1; reader.Next(line); ++number) {
        line = Trim(line);
        // The number counts every line read, blank and comment lines too, so it is the line's
        // place in the file.
        if (IsValidListLine(line)) {
            if (static_cast<int>(list.entries.size()) < kMaxListEntries) {
                list.entries.push_back(line);
                list.entryLines.push_back(number);
            } else {
                ++list.pastLimit;
            }
        } else if (!IsEmptyOrCommentListLine(line)) {
            // Only the first 100 other lines are kept, but otherCount goes on counting them all.
            if (list.otherCount < UrlListLines::kMaxOtherLinesKept)
                list.others.push_back({number, line});
            ++list.otherCount;
        }
    }
    return true;
}

bool ReadUrlList(const std::string& path, std::vector<std::string>& entries) {
    UrlListLines list;
    const bool read = ReadUrlList(path, list);
    entries = std::move(list.entries);
    return read;
}

bool IsSafeSaveName(const std::string& name) {
    if (name.empty() || IsSeparator(name.front())) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
    if (IsSeparator(name.back())) return false;
    size_t start = 0;
    // The name is split at both separators, and start runs past the last one, so the part after it
    // is checked too. "a/./b" passes, because only a final "." is refused, while "a/../b" does
    // not.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        if (end == name.size() && part == ".") return false;
        start = end + 1;
    }
    return true;
}

std::string SaveNameInFolder(const std::string& name) {
    std::string file;
    size_t start = 0;
    while (start <= name.size()) {
        // Only "/" separates here; empty and "." parts are dropped and the rest are joined with
        // one "/", so ".//sub/./a.csv" gives "sub/a.csv".
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") file += (file.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return file;
}

int ListEntriesTaken(int entries, const std::string& maxCountText) {
    const auto limit = parseNumber(maxCountText);
    // No number, or a limit not below the count, takes every entry, and a negative count gives 0.
    // With 10 entries, "abc" or "20" gives 10.
    if (!limit || !(*limit < entries)) return entries < 0 ? 0 : entries;
    // With 10 entries, "3.6" gives 4 and "-2" gives 0. std::nearbyint rounds in the current mode,
    // which rounds halves to even by default, so "2.5" gives 2.
    return *limit <= 0 ? 0 : static_cast<int>(std::nearbyint(*limit));
}

}  // namespace vel
