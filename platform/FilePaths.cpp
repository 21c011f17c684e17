// Folder paths and names.
#include "FilePaths.h"

#include <string_view>

namespace vel {

// Collapses only repeated slashes at the end and then supplies one if none is left, so "a//" gives
// "a/" and "a" gives "a/"; the empty check keeps back() from running on "".
std::string AsFolderPath(const std::string& folder) {
    if (folder.empty()) return folder;
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/' && f[f.size() - 2] == '/') f.pop_back();
    if (f.back() != '/') f += '/';
    return f;
}

// An empty folder returns the name with its leading slashes kept; otherwise they are skipped, so
// "a" and "/b" give "a/b", not "a//b".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    std::string n = name;
    size_t skip = 0;
    while (skip < n.size() && n[skip] == '/') ++skip;
    return AsFolderPath(folder) + n.substr(skip);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/b" gives "b"; a path without "/" is its own name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // The "/" is kept: "a/b" gives "a/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileUrl(const std::string& path) {
    // A URL's path holds letters, digits, "-._~", the sub-delimiters "!$&'()*+,;=", ":", "@",
    // "/", and (as Qt writes them) "[" and "]"; every other byte is encoded.
    static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/[]";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = !path.empty() && path.front() == '/' ? "file://" : "";
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            kKept.find(c) != std::string_view::npos) {
            url += c;
        } else {
            url += '%';
            // High nibble first: the byte 0x20 writes "2", then "0".
            url += kHex[b >> 4];
            url += kHex[b & 0xF];
        }
    }
    return url;
}

}  // namespace vel
