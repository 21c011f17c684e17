// Folder paths and names: every folder path ends with "/", and names are joined to a folder
// only through JoinPath; and the file URL of a path, as pages link to it.
#pragma once

#include <string>

namespace vel {

// The folder path with exactly one "/" at its end; "" stays "".
std::string AsFolderPath(const std::string& folder);
// The folder joined with a name (a file name, or a subfolder name ending with "/"). An empty
// folder gives the name alone; a missing "/" at the folder's end is supplied.
std::string JoinPath(const std::string& folder, const std::string& name);
// The last part of a path (behind the last "/"); "" for a folder path ending with "/".
std::string FileNameOf(const std::string& path);
// The path up to and including its last "/"; "" when it has none.
std::string FolderOf(const std::string& path);
// The file URL of an absolute path: "file://" and the path with every byte that a URL's path
// cannot hold as itself percent-encoded ("%20" for a blank, "%23" for "#", "%25" for "%", "%3F"
// for "?", "%C3%BC" for a UTF-8 "ü", a byte of a name that is no UTF-8 alike), as
// QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) writes it. A relative path is encoded
// alike, without "file://". It is no HTML yet: "&" stays as it is.
std::string FileUrl(const std::string& path);

}  // namespace vel
