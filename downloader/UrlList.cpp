// URL list files.
#include "UrlList.h"

#include <sys/stat.h>

#include <QUrl>

#include "ActivityLog.h"
#include "AsciiText.h"
#include "DownloadText.h"
#include "DownloaderState.h"
#include "FilePaths.h"

namespace vel {

namespace {

const std::string kClose = "):";

}  // namespace

void GetSaveFolder(const std::string& listPath) {
    SaveFolder.clear();
    PassCountMax = 1;
    SaveOnError = false;
    const size_t htm = FindNoCase(listPath, ".htmurls");
    const size_t eod = FindNoCase(listPath, ".eodurls");
    if (htm != std::string::npos && htm >= 1) {
        SaveFolder = Trim(listPath.substr(0, htm)) + "-HTM/";
        PassCountMax = 3;
    } else if (eod != std::string::npos && eod >= 1) {
        SaveFolder = Trim(listPath.substr(0, eod)) + "-EOD/";
        PassCountMax = 5;
        SaveOnError = true;
    }
}

bool SaveNameMeetsLink(const std::string& folder, const std::string& name, bool* isFile,
                       bool* isMissing) {
    if (isFile) *isFile = false;
    if (isMissing) *isMissing = false;
    std::string path = folder;
    struct stat st {};
    bool looked = false;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end > start) {
            path = JoinPath(path, name.substr(start, end - start));
            looked = true;
            // What cannot be looked at counts as missing.
            if (::lstat(path.c_str(), &st) != 0) {
                if (isMissing) *isMissing = true;
                return false;  // nothing further down exists
            }
            if (S_ISLNK(st.st_mode)) return true;
        }
        start = end + 1;
    }
    if (isFile) *isFile = looked && S_ISREG(st.st_mode);
    return false;
}

UrlCredentials SplitCredentials(const std::string& urlPart) {
    UrlCredentials c;
    c.url = Trim(urlPart);
    std::string value;
    std::string rest;
    if (TakeLeadingPart(c.url, "UserName(", value, rest)) {
        c.userName = value;
        c.url = rest;
    }
    if (TakeLeadingPart(c.url, "Password(", value, rest)) {
        c.password = value;
        c.url = rest;
    }
    return c;
}

bool IsFetchableUrl(const std::string& url) {
    return IsFetchableUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

bool IsFetchableUrl(const QUrl& u) {
    return UrlRefusal(u).empty();
}

std::string UrlRefusal(const QUrl& u) {
    if (u.isEmpty()) return "no address";
    // The scheme stays known where the rest of the address is not valid (a port out of range).
    const std::string scheme = u.scheme().toStdString();
    if (!scheme.empty() && !EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        return "only http and https are fetched";
    if (!u.isValid() || scheme.empty() || u.host().isEmpty())
        return "not a valid http or https address";
    return "";
}

std::string OriginOf(const QUrl& url) {
    const std::string scheme = ToLowerAscii(url.scheme().toStdString());
    const int port = url.port(scheme == "https" ? 443 : 80);
    return scheme + "://" + ToLowerAscii(url.host().toStdString()) + ":" + std::to_string(port);
}

std::string MaskPasswords(const std::string& text) {
    std::string s = text;
    const std::string keyword = "Password(";
    for (size_t at = FindNoCase(s, keyword); at != std::string::npos;
         at = FindNoCase(s, keyword, at + 1)) {
        const size_t from = at + keyword.size();
        const size_t close = s.find(kClose, from);
        if (close == std::string::npos) {
            s.replace(from, std::string::npos, "***");
            break;
        }
        s.replace(from, close - from, "***");
    }
    for (size_t at = s.find("://"); at != std::string::npos; at = s.find("://", at + 3)) {
        const size_t authority = at + 3;
        const size_t end = s.find_first_of("/?# ", authority);
        const size_t atSign = s.rfind('@', end == std::string::npos ? s.size() : end);
        if (atSign == std::string::npos || atSign < authority) continue;
        const size_t colon = s.find(':', authority);
        if (colon == std::string::npos || colon > atSign) continue;
        s.replace(colon + 1, atSign - colon - 1, "***");
    }
    return s;
}

void LogUnreadListLines(const UrlListLines& list) {
    // A line is named as far as a reader of the log needs it: a whole file that is no list
    // (a table, a page) would otherwise write each of its long lines again.
    constexpr size_t kShownLength = 300;
    for (const UrlListLines::Line& line : list.others) {
        std::string text = MaskPasswords(line.text);
        if (text.size() > kShownLength) {
            size_t cut = kShownLength;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            text = text.substr(0, cut) + " ...";
        }
        WriteActivityLog("Not a list line, skipped (line " + std::to_string(line.number) +
                         "): " + text);
    }
    const int unnamed = list.otherCount - static_cast<int>(list.others.size());
    if (unnamed > 0)
        WriteActivityLog("More lines that are no list lines, skipped: " + std::to_string(unnamed));
    if (list.pastLimit > 0)
        WriteActivityLog("List lines past the first " + std::to_string(kMaxListEntries) +
                         ", left out: " + std::to_string(list.pastLimit));
}

std::vector<std::string> FolderNoteLines(const std::string& listPath) {
    return {"New content of this folder was downloaded by using this list of URLs : ", listPath};
}

}  // namespace vel
