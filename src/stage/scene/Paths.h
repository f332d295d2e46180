#pragma once

#include <optional>
#include <string>
#include <vector>

namespace stage {

// Resolves a path relative to the application folder ("a/b/../c.movie"):
// folds "." and "..", and refuses paths that are empty, absolute, hold a NUL or
// a backslash, or climb out of the folder. The result has no leading "./".
std::optional<std::string> normalizeRelative(const std::string& path);
// The names of a path of node names, split at '/', empty names dropped.
std::vector<std::string> splitPath(const std::string& path);
// The folder part of a relative path, ending in '/', or empty.
std::string folderOf(const std::string& path);
// Reads a whole file, refusing anything larger than maxBytes.
bool readFile(const std::string& file, std::size_t maxBytes, std::string& out, std::string& error);
// Reads a file at a path relative to `folder` (normalised already), refusing
// one that is not really inside it: a symbolic link on the way that leads out
// of the folder is followed only to say no.
bool readFileInside(const std::string& folder, const std::string& relative, std::size_t maxBytes, std::string& out,
                    std::string& error);

}  // namespace stage
