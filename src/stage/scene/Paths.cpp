/*
 * Resolves relative paths as text and reads whole files under a size cap. normalizeRelative folds
 * dots without touching the disk, so it cannot see symbolic links; readFileInside resolves those
 * on disk, compares the real locations and passes the resolved file to readFile. Refusals come
 * back as nullopt, or as false with a short reason in error.
 */
#include "stage/scene/Paths.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>

namespace stage {

std::optional<std::string> normalizeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With <=, a trailing slash gives one last empty part, which is skipped: "a/" ends with start
    // at 2, the size.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // In "a/../../b" the first ".." removes "a" and the second finds nothing left, so the
            // path is refused.
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        // Unlike normalizeRelative, this keeps "." and ".." as ordinary names.
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readFile(const std::string& file, std::size_t maxBytes, std::string& out, std::string& error) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        error = "no such file";
        return false;
    }
    // Checked before opening, because fopen on a named pipe could block.
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = "file too large";
        return false;
    }
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        error = "cannot open";
        return false;
    }
    out.clear();
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // The size is checked again while reading, since the file can grow after stat. A failure
        // here leaves out partly filled.
        if (out.size() + n > maxBytes) {
            std::fclose(f);
            error = "file too large";
            return false;
        }
        out.append(buf, n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) {
        error = "read error";
        return false;
    }
    return true;
}

namespace {
std::optional<std::string> realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}
}  // namespace

bool readFileInside(const std::string& folder, const std::string& relative, std::size_t maxBytes, std::string& out,
                    std::string& error) {
    // Without the ".", an empty folder would turn the joined path into an absolute one.
    const std::string base = folder.empty() ? std::string(".") : folder;
    auto realFolder = realPath(base);
    auto realFile = realPath(base + "/" + relative);
    if (!realFolder || !realFile) {
        error = "no such file";
        return false;
    }
    // The closing slash keeps "/app" from matching "/apple/x". The root already ends in one.
    const std::string inside = *realFolder == "/" ? *realFolder : *realFolder + "/";
    if (realFile->compare(0, inside.size(), inside) != 0) {
        error = "a link leads out of the application folder";
        return false;
    }
    return readFile(*realFile, maxBytes, out, error);
}

}  // namespace stage
