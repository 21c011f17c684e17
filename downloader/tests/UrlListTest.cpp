// URL list lines, list kinds, the checks that keep downloads in their folder and on HTTP,
// credentials and the masking of passwords.
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <random>
#include <regex>

#include "DownloaderFixture.h"
#include "DownloaderState.h"
#include "UrlList.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

using UrlListTest = testing::DownloaderFixture;

TEST_F(UrlListTest, ValidLinesBeginWithTheKeywordInAnyCaseAndHoldItsEnd) {
    EXPECT_TRUE(IsValidListLine("SaveTo(A.csv):http://h/a"));
    EXPECT_TRUE(IsValidListLine("   saveto( A.csv ):http://h/a  "));
    EXPECT_TRUE(IsValidListLine("SAVETO():x"));  // valid, its empty name is refused later
    // The keyword must come first, after blanks only.
    EXPECT_FALSE(IsValidListLine("x SaveTo(A.csv):http://h/a"));
    // The close of the name must be followed at once by ":".
    EXPECT_FALSE(IsValidListLine("SaveTo(A.csv) http://h/a"));
    EXPECT_FALSE(IsValidListLine("; SaveTo(A.csv):http://h/a"));
    EXPECT_FALSE(IsValidListLine(""));
    EXPECT_FALSE(IsValidListLine("SaveTo"));
}

TEST_F(UrlListTest, AnEntrySplitsAtTheFirstCloseOfTheLine) {
    // Name and URL part are trimmed of blanks. The split is at the first "):", so the credential
    // parts stay in the URL part.
    const ListEntry e = SplitListEntry("SaveTo( A.csv ):  UserName(bob):Password(pw):http://h/a ");
    EXPECT_EQ(e.fileName, "A.csv");
    EXPECT_EQ(e.urlPart, "UserName(bob):Password(pw):http://h/a");
    // A URL part of 12000 characters is cut to kMaxUrlPartLength.
    const ListEntry long_ = SplitListEntry("SaveTo(B):" + std::string(12000, 'u'));
    EXPECT_EQ(long_.urlPart.size(), kMaxUrlPartLength);
}

// Valid lines are kept in order with their line numbers; empty lines (blanks only) and comments
// (";" or "*" first) are nothing; every other line is told of, trimmed, with its number.
TEST_F(UrlListTest, AListKeepsItsValidLinesInOrderAndTellsOfTheOthers) {
    // The text mixes "\r\n" and "\n" and ends without a line end. Counting from 1: 1 and 3 are
    // comments, 6 is empty, 7 holds only blanks (a form feed among them), and 5, 8 and 9 are the
    // others.
    WriteFile(TempPath("L.eodurls"),
              "; comment\r\n  SaveTo(1.csv):http://h/1\r\n  * other\r\nsaveto(2.csv):http://h/2\r"
              "\n bad line \n\r\n \t \f\nSaveTo(x.csv)\nhttp://h/bare\nSaveTo(3.csv):http://h/3");
    UrlListLines list;
    ASSERT_TRUE(ReadUrlList(TempPath("L.eodurls"), list));
    EXPECT_EQ(list.entries,
              (std::vector<std::string>{"SaveTo(1.csv):http://h/1", "saveto(2.csv):http://h/2",
                                        "SaveTo(3.csv):http://h/3"}));
    EXPECT_EQ(list.entryLines, (std::vector<int>{2, 4, 10}));
    std::vector<std::pair<int, std::string>> others;
    for (const auto& line : list.others) others.emplace_back(line.number, line.text);
    EXPECT_EQ(others, (std::vector<std::pair<int, std::string>>{
                          {5, "bad line"}, {8, "SaveTo(x.csv)"}, {9, "http://h/bare"}}));
    EXPECT_EQ(list.otherCount, 3);
    EXPECT_EQ(list.pastLimit, 0);
    // Vellicor's reading takes the same entries.
    std::vector<std::string> entries;
    // The overload that fills a plain vector of entries.
    ASSERT_TRUE(ReadUrlList(TempPath("L.eodurls"), entries));
    EXPECT_EQ(entries, list.entries);
    // A missing file gives false and leaves the vector empty, though it held three entries before.
    EXPECT_FALSE(ReadUrlList(TempPath("Missing.eodurls"), entries));
    EXPECT_TRUE(entries.empty());
}

// At most 10000 valid lines are taken, and those past them counted; of the lines that are no
// list lines, the first 100 are kept and all counted, wherever they stand.
TEST_F(UrlListTest, AListContributesAtMost10000LinesAndCountsTheRest) {
    std::string text;
    // After every 50th valid line a junk line follows. Entry i therefore stands at line i +
    // (i-1)/50: entry 10000 at 10199, and junk 5000 at 5100 as the 100th kept. Junk lines number
    // 200, and entries 10001 to 10005 are the 5 past the limit.
    for (int i = 1; i <= 10005; ++i)
        text += "SaveTo(" + std::to_string(i) + ".csv):http://h/" + std::to_string(i) + "\n" +
                (i % 50 == 0 ? "junk " + std::to_string(i) + "\n" : "");
    WriteFile(TempPath("Big.eodurls"), text);
    UrlListLines list;
    ASSERT_TRUE(ReadUrlList(TempPath("Big.eodurls"), list));
    ASSERT_EQ(list.entries.size(), 10000u);
    EXPECT_EQ(list.entries.back(), "SaveTo(10000.csv):http://h/10000");
    EXPECT_EQ(list.entryLines.back(), 10199);
    EXPECT_EQ(list.pastLimit, 5);
    EXPECT_EQ(list.otherCount, 200);
    ASSERT_EQ(list.others.size(), static_cast<size_t>(UrlListLines::kMaxOtherLinesKept));
    EXPECT_EQ(list.others.back().text, "junk 5000");
    EXPECT_EQ(list.others.back().number, 5100);
}

// Random lines of list tokens against a pattern of the line format: the same lines are valid
// and they split into the same name and URL part.
TEST_F(UrlListTest, FuzzedLinesAreReadAsTheFormatSays) {
    // The lazy first group ends at the first "):" after the keyword. The second takes the rest,
    // less trailing blanks.
    const std::regex line(R"(^[ \t]*[Ss][Aa][Vv][Ee][Tt][Oo]\((.*?)\):(.*?)[ \t]*$)");
    const std::vector<std::string> tokens = {"SaveTo(",   "saveTO(",   "):", ")",     "(",
                                             ":",         " ",         "\t", "a.csv", "UserName(",
                                             "Password(", "http://h/", ";",  "x"};
    // A fixed seed makes every run draw the same lines.
    std::mt19937 rng(7);
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Zero to seven tokens, so the empty line is drawn too, which must be invalid.
        const int count = static_cast<int>(rng() % 8);
        for (int k = 0; k < count; ++k) text += tokens[rng() % tokens.size()];
        std::smatch m;
        const bool expected = std::regex_match(text, m, line);
        ASSERT_EQ(IsValidListLine(text), expected) << "[" << text << "]";
        if (!expected) continue;
        ++valid;
        const ListEntry e = SplitListEntry(text);
        // Only blanks and tabs are trimmed, as the split trims them.
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
            return s;
        };
        EXPECT_EQ(e.fileName, trim(m[1].str())) << text;
        EXPECT_EQ(e.urlPart, trim(m[2].str())) << text;
    }
    // Guards that enough matching lines are drawn to test the split.
    EXPECT_GT(valid, 500);
}

// Random URL parts with credentials: the masked text never holds the password, and the user
// name and address read from it are those of the original.
TEST_F(UrlListTest, FuzzedCredentialsAreMaskedWithoutChangingTheRest) {
    const std::vector<std::string> users = {"", "bob", "Ann Lee"};
    // The cases are a "Password=" in a query, a password in the user info, and a "(x):" after the
    // host.
    const std::vector<std::string> urls = {"http://h/a", "https://h/b?Password=1",
                                           "http://u:PW7secret@h/c", "http://h/(x):y"};
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        // The passwords are PW0secret to PW9secret. PW7secret also stands in the third address's
        // user info, so it must go whether or not it was drawn.
        const std::string password = "PW" + std::to_string(rng() % 10) + "secret";
        const std::string user = users[rng() % users.size()];
        std::string part;
        if (rng() % 2) part += "UserName(" + user + "):";
        if (rng() % 3) part += (rng() % 2 ? "Password(" : "PASSWORD(") + password + "):";
        part += urls[rng() % urls.size()];
        const std::string masked = MaskPasswords("SaveTo(A.csv):" + part);
        EXPECT_EQ(masked.find(password), std::string::npos) << part;
        EXPECT_EQ(masked.find("PW7secret"), std::string::npos) << part;
        const UrlCredentials before = SplitCredentials(part);
        // The masked line is split again. The user name survives, the address keeps its first 8
        // characters, and masking only shortens it.
        const UrlCredentials after = SplitCredentials(SplitListEntry(masked).urlPart);
        EXPECT_EQ(after.userName, before.userName) << part;
        EXPECT_EQ(after.url.substr(0, 8), before.url.substr(0, 8)) << part;
        EXPECT_LE(after.url.size(), before.url.size()) << part;
    }
}

TEST_F(UrlListTest, TheListKindGivesFolderAttemptsAndSaving) {
    struct Case {
        std::string path;
        std::string folder;
        int attempts;
        bool saveOnError;
    };
    const Case cases[] = {
        {"/p/Daily.eodurls", "/p/Daily-EOD/", 5, true},
        {"/p/ResearchLinks.htmurls", "/p/ResearchLinks-HTM/", 3, false},
        {"/p/Mixed.EODURLS", "/p/Mixed-EOD/", 5, true},
        {"/p/a.eodurls.htmurls", "/p/a.eodurls-HTM/", 3, false},  // htm wins
        {"/p/a.htmurls.eodurls", "/p/a-HTM/", 3, false},
        {"/p/plain.txt", "", 1, false},
        {".eodurls", "", 1, false},  // position 1 does not count
    };
    // GetSaveFolder sets SaveFolder, PassCountMax and SaveOnError anew for each path, so every
    // case checks all three.
    for (const auto& c : cases) {
        GetSaveFolder(c.path);
        EXPECT_EQ(SaveFolder, c.folder) << c.path;
        EXPECT_EQ(PassCountMax, c.attempts) << c.path;
        EXPECT_EQ(SaveOnError, c.saveOnError) << c.path;
    }
}

TEST_F(UrlListTest, SaveNamesStayInsideTheSaveFolder) {
    // Two dots inside a name, a leading dot, a subfolder and a colon past the second character are
    // allowed.
    for (const std::string name : {"A.csv", "sub/A.csv", "a..b.csv", ".hidden", "ab:c"})
        EXPECT_TRUE(IsSafeSaveName(name)) << name;
    // Refused: empty names, absolute paths, a colon second as in "C:", parent steps with either
    // separator, a trailing separator, and names that end in ".".
    for (const std::string name : {"", "/etc/passwd", "\\x", "C:x.csv", "x:y", "../x", "a/../../x",
                                   "..\\x", "a\\..\\..\\x", "..", "sub/", ".", "sub/."})
        EXPECT_FALSE(IsSafeSaveName(name)) << name;
}

TEST_F(UrlListTest, FuzzedSaveNamesThatPassNeverLeaveTheFolder) {
    std::mt19937 rng(20240611);
    // A small alphabet makes dots, separators and colons meet often.
    const std::string alphabet = "a./\\:";
    const fs::path folder = "/save/folder";
    for (int i = 0; i < 20000; ++i) {
        std::string name;
        const int len = static_cast<int>(rng() % 9);
        for (int k = 0; k < len; ++k) name += alphabet[rng() % alphabet.size()];
        if (!IsSafeSaveName(name)) continue;
        std::string asPosix = name;
        // Backslashes are taken as separators, since the check refuses parent steps written with
        // either kind.
        for (char& c : asPosix)
            if (c == '\\') c = '/';
        const fs::path joined = (folder / asPosix).lexically_normal();
        const std::string rel = joined.lexically_relative(folder).string();
        // A name that leaves the folder relates as ".." or "../...", and one that names the folder
        // itself as "." or empty.
        EXPECT_FALSE(rel.empty() || rel == "." || rel == ".." || rel.rfind("../", 0) == 0) << name;
    }
}

TEST_F(UrlListTest, CredentialsLeadTheUrlPart) {
    // Blanks around the parts and their values are trimmed.
    const auto both = SplitCredentials(" UserName( bob ):Password( s3cret ): http://h/a ");
    EXPECT_EQ(both.userName, "bob");
    EXPECT_EQ(both.password, "s3cret");
    EXPECT_EQ(both.url, "http://h/a");
    // The keyword is matched in any case, and a password may come without a user name.
    const auto alone = SplitCredentials("password(pw):http://h/a");
    EXPECT_EQ(alone.userName, "");
    EXPECT_EQ(alone.password, "pw");
    EXPECT_EQ(alone.url, "http://h/a");
    // A user name part after a password part is part of the address.
    const auto late = SplitCredentials("Password(pw):UserName(u):http://h/a");
    EXPECT_EQ(late.password, "pw");
    EXPECT_EQ(late.url, "UserName(u):http://h/a");
    // Credentials only lead the part: a UserName( inside the address stays in it.
    const auto none = SplitCredentials("http://h/a?x=UserName(u):");
    EXPECT_EQ(none.userName, "");
    EXPECT_EQ(none.url, "http://h/a?x=UserName(u):");
}

// Only http and https addresses with a host are fetched; a refusal says whether the scheme or
// the address is at fault.
TEST_F(UrlListTest, OnlyHttpAndHttpsAreFetchedAndARefusalSaysWhy) {
    const std::string scheme = "only http and https are fetched";
    const std::string invalid = "not a valid http or https address";
    const std::pair<std::string, std::string> cases[] = {
        {"http://h/a", ""},
        {"HTTPS://h.example:65535/a?b=1", ""},
        {"file:///etc/passwd", scheme},
        {"javascript:alert(1)", scheme},
        {"ftp://h:99999/a", scheme},
        {"http://h:99999/a", invalid},
        {"http://h a/b", invalid},
        {"http://", invalid},
        {"www.example.com/a", invalid},
        {"", "no address"},
    };
    for (const auto& [url, why] : cases) {
        // UrlRefusal takes a parsed QUrl, while IsFetchableUrl takes the text, and the two must
        // agree.
        EXPECT_EQ(UrlRefusal(QUrl(QString::fromStdString(url), QUrl::TolerantMode)), why) << url;
        EXPECT_EQ(IsFetchableUrl(url), why.empty()) << url;
    }
}

TEST_F(UrlListTest, PasswordsAreMaskedAndUserNamesKept) {
    EXPECT_EQ(MaskPasswords("SaveTo(A):UserName(bob):Password(s3cret):http://h/a"),
              "SaveTo(A):UserName(bob):Password(***):http://h/a");
    EXPECT_EQ(MaskPasswords("http://bob:s3cret@h/a?p=1"), "http://bob:***@h/a?p=1");
    // Both the keyword form and the user-info form are masked in one line.
    EXPECT_EQ(MaskPasswords("PASSWORD(x):https://u:v@h"), "PASSWORD(***):https://u:***@h");
    // An unclosed password is masked to the end of the line.
    EXPECT_EQ(MaskPasswords("Password(unclosed"), "Password(***");
    // An "@" after the host is no user info, so nothing is masked.
    EXPECT_EQ(MaskPasswords("http://h/a@b:c"), "http://h/a@b:c");
    EXPECT_EQ(MaskPasswords("http://bob@h/a"), "http://bob@h/a");
}

}  // namespace
}  // namespace vel
