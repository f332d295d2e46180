/*
 * Runs an external program to its end and hands back its exit code and the tail of its output, and
 * looks programs up on the PATH. The output travels through a log file, which the child writes and
 * the parent reads back after the child has ended.
 */
#include "Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace builder {

namespace {

constexpr std::size_t KeptOutputBytes = 2000;

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& logFile) {
    ProcessResult result;
    if (argv.empty()) return result;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to the strings of argv, which outlive the spawn call; the list must end
    // in a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Descriptor 1 has to be opened first. Duplicating it makes both streams share one file
    // offset, so errors and normal output don't overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.output = argv[0] + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    int status = 0;
    // A signal handled by this process can interrupt the wait; the child is still running then, so
    // wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.output = std::string("waiting for ") + argv[0] + ": " + std::strerror(errno);
            return result;
        }
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream log(logFile, std::ios::binary);
    std::ostringstream all;
    all << log.rdbuf();
    result.output = all.str();
    if (result.output.size() > KeptOutputBytes) result.output = "..." + result.output.substr(result.output.size() - KeptOutputBytes);
    while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == '\r')) result.output.pop_back();
    // A program that could not be executed after the fork exits with 127.
    if (result.exitCode == 127 && result.output.empty()) result.started = false;
    return result;
}

bool programExists(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path || name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
    std::string dirs = path;
    std::size_t start = 0;
    // The <= lets a trailing colon count: "/bin:" gives "/bin" and then an empty entry.
    while (start <= dirs.size()) {
        std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // By PATH convention an empty entry means the current directory.
        if (dir.empty()) dir = ".";
        std::string full = dir + "/" + name;
        // Directories can carry the execute bit too, hence the test for a regular file.
        struct stat st {};
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

}  // namespace builder
