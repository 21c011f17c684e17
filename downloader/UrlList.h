// URL list files (<base>.eodurls for EOD price files, <base>.htmurls for web pages) as the
// downloader uses them: the lines themselves are read by UrlListFile.h; here the URL part's
// leading "UserName(" user "):" and "Password(" password "):", the list kinds with their save
// folder and retry rules, the checks that keep a download inside its save folder and on HTTP,
// the folder note, and the masking that keeps passwords out of the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UrlListFile.h"

class QUrl;

namespace vel {

// Sets SaveFolder, PassCountMax and SaveOnError from the list path: ".eodurls" at position 2
// or later gives the path up to it, trimmed, & "-EOD/", 5 attempts, saving after a read
// error; ".htmurls" (which wins when both stand in the path) gives "-HTM/", 3 attempts, no
// saving; a path with neither gives no folder and 1 attempt.
void GetSaveFolder(const std::string& listPath);

// True when a part of the name, taken in the folder, is a symbolic link (a link to a folder
// would lead the save outside it): such a name is refused like one outside the folder.
// `isFile`, when given, tells from the same looks whether the name is an existing regular file,
// `isMissing` whether nothing stands under the name (or under a folder of it).
bool SaveNameMeetsLink(const std::string& folder, const std::string& name, bool* isFile = nullptr,
                       bool* isMissing = nullptr);

// The URL part taken apart: a leading "UserName(" user "):" and then (or alone at the start)
// "Password(" password "):" (any case), and the address after them, all trimmed.
struct UrlCredentials {
    std::string userName;
    std::string password;
    std::string url;
};
UrlCredentials SplitCredentials(const std::string& urlPart);

// True when the address is an http or https URL with a host; nothing else is fetched.
bool IsFetchableUrl(const std::string& url);
// The same for an address parsed in the tolerant mode.
bool IsFetchableUrl(const QUrl& url);
// Why an address parsed in the tolerant mode is not fetched, in the words of the log: "" when it
// is fetchable; "no address" when it is empty; "only http and https are fetched" when it names
// another scheme; else "not a valid http or https address" (no scheme, no host, a port out of
// range, a host name that cannot be one).
std::string UrlRefusal(const QUrl& url);

// The origin of an address: scheme, host and port (the scheme's own when none is given), in small
// letters, as "http://127.0.0.1:8080"; credentials, path and query are no part of it. Two
// addresses of one origin reach one server: the credentials of a list line go to no other, and
// an outage is that server's state.
std::string OriginOf(const QUrl& url);

// The text with every password made "***": the inside of each "Password(...):" part and the
// password of a "scheme://user:password@host" address. The user name stays.
std::string MaskPasswords(const std::string& text);

// Logs what a reading of a list left out, once: each line that is no list line (passwords
// masked, a long one cut), "Not a list line, skipped (line <n>): <line>", one line for those past
// the ones kept, and the number of valid lines past kMaxListEntries.
void LogUnreadListLines(const UrlListLines& list);

// The text of the note file that a run leaves in its save folder, one entry per line.
std::vector<std::string> FolderNoteLines(const std::string& listPath);

}  // namespace vel
