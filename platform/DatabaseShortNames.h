// The way past the engine's limit on the length of a database's path, far below the system's: a
// database whose full path (or its journal's) is longer than the engine takes is opened by a short
// name through a descriptor of its folder ("/proc/self/fd/<n>/<name>"), with a file system of the
// engine's own that takes such a name as it stands. Used by the database layer alone.
#pragma once

#include <string>

namespace vel {

// Throws SqlError "The path is too long for a database: <path>".
[[noreturn]] void ThrowPathTooLong(const std::string& path);

// True when the engine can open the file by its path: its full name, links resolved, and the
// journal's beside it stay within the engine's limit.
bool EngineTakesPath(const std::string& path);

// The name under which the engine opens a file, and the engine's file system that takes it
// (nullptr: the engine's default).
struct EngineFileName {
    std::string name;
    const char* vfs = nullptr;
};

// For a path that the engine cannot take: opens the folder of the path into `folder` (the caller
// closes it once the connection is closed; the short name goes through it while it lives) and
// returns the short name with the file system of short names. SqlError when the folder cannot be
// opened, and ThrowPathTooLong where the short name does not help (no /proc, or still too long);
// `folder` is set whenever the folder was opened, also when it then throws.
EngineFileName ShortNameThroughFolder(const std::string& path, int& folder);

}  // namespace vel
