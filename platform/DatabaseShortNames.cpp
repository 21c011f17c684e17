// The file system of short names, registered beside the engine's own, and the short name of a
// database through its folder's descriptor (DatabaseShortNames.h).
#include "DatabaseShortNames.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "Database.h"
#include "FilePaths.h"
#include "SystemErrorText.h"

namespace vel {

namespace {

// The suffix of the longest name of a file that the engine puts beside a database (its journal).
constexpr std::size_t kJournalSuffix = sizeof("-journal") - 1;

// The engine's file system under a name of its own, which takes a name through a folder's
// descriptor ("/proc/self/fd/<n>/<name>") as it stands: the engine's own resolves the link of
// the descriptor to the folder's full path, which is what was too long. Everything else is the
// engine's file system itself.
sqlite3_vfs g_shortNames;
sqlite3_vfs* g_engineFiles = nullptr;
const char* const kShortNamesVfs = "vel-short-names";
const std::string kDescriptorFolders = "/proc/self/fd/";

int ShortFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    const std::size_t n = std::strlen(name);
    if (std::string_view(name, n).rfind(kDescriptorFolders, 0) != 0)
        return g_engineFiles->xFullPathname(g_engineFiles, name, size, out);
    if (n + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, n + 1);
    return SQLITE_OK;
}

// The engine's file system, with the one of short names registered beside it.
sqlite3_vfs* EngineFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_engineFiles = sqlite3_vfs_find(nullptr);
        g_shortNames = *g_engineFiles;
        g_shortNames.pNext = nullptr;
        g_shortNames.zName = kShortNamesVfs;
        g_shortNames.xFullPathname = ShortFullPathname;
        sqlite3_vfs_register(&g_shortNames, 0);
    });
    return g_engineFiles;
}

}  // namespace

void ThrowPathTooLong(const std::string& path) {
    throw SqlError(SQLITE_CANTOPEN, "The path is too long for a database: " + path);
}

bool EngineTakesPath(const std::string& path) {
    sqlite3_vfs* files = EngineFiles();
    std::vector<char> full(static_cast<std::size_t>(files->mxPathname) + 1, '\0');
    const int rc = files->xFullPathname(files, path.c_str(), files->mxPathname + 1, full.data());
    return (rc == SQLITE_OK || rc == SQLITE_OK_SYMLINK) &&
           std::strlen(full.data()) + kJournalSuffix <= static_cast<std::size_t>(files->mxPathname);
}

EngineFileName ShortNameThroughFolder(const std::string& path, int& folder) {
    const std::string folderPath = FolderOf(path);
    folder =
        ::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        const int error = errno;
        if (error == ENAMETOOLONG) ThrowPathTooLong(path);
        throw SqlError(SQLITE_CANTOPEN, "unable to open database file: " + path + " (" +
                                            SystemErrorText(error) + ")");
    }
    EngineFileName engine{kDescriptorFolders + std::to_string(folder) + "/" + FileNameOf(path),
                          kShortNamesVfs};
    // Without the descriptors' folders (no /proc), or a name still too long, nothing is left.
    struct stat held {};
    struct stat seen {};
    if (::fstat(folder, &held) != 0 || ::stat(FolderOf(engine.name).c_str(), &seen) != 0 ||
        held.st_dev != seen.st_dev || held.st_ino != seen.st_ino ||
        engine.name.size() + kJournalSuffix > static_cast<std::size_t>(EngineFiles()->mxPathname))
        ThrowPathTooLong(path);
    return engine;
}

}  // namespace vel
