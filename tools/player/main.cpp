// artroom-play: runs a script of input and checks against the application in a
// headless host. See the README for the commands.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>

#include "Codes/Register.h"
#include "ScriptRunner.h"
#include "stage/host/HeadlessHost.h"
#include "stage/render/Fonts.h"

#ifndef ARTROOM_DEFAULT_APP_DIR
// A build may define this itself; it has to be a string literal, since Usage joins it to its
// neighbours at compile time.
#define ARTROOM_DEFAULT_APP_DIR "app"
#endif

namespace {

constexpr const char* Usage =
    "usage: artroom-play [--app DIR] [--seed N] SCRIPT\n"
    "  --app DIR   the application folder holding main.movie (default: " ARTROOM_DEFAULT_APP_DIR
    ")\n"
    "  --seed N    seed of the random source (default: 1, so that runs repeat)\n"
    "  SCRIPT      the script file, or - for standard input\n";

// Shared by every failure after the arguments are read: a script that won't open, a movie that
// won't load, a failed run or an exception.
constexpr int ExitScriptFailed = 1;
constexpr int ExitUsage = 2;

struct Options {
    std::string appDir = ARTROOM_DEFAULT_APP_DIR;
    std::uint64_t seed = 1;
    std::string script;
};

void complain(const std::string& message) { std::cerr << "artroom-play: " << message << '\n'; }

// Returns -1 when the program may go on, otherwise the exit code.
int parseArgs(int argc, char** argv, Options& options) {
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Acts as soon as it is reached, so a bad argument before it still wins and whatever
        // follows it is not looked at.
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (arg == "--app" || arg == "--seed") {
            if (i + 1 >= argc) {
                complain(arg + " needs a value");
                std::cerr << Usage;
                return ExitUsage;
            }
            // Takes the next argument whatever it looks like: "--app --seed" makes "--seed" the
            // folder. The extra step of i keeps the value from being read again as an option or
            // script.
            const std::string value = argv[++i];
            if (arg == "--app") {
                options.appDir = value;
            } else {
                long seed = 0;
                // The lower bound of 0 means the cast to unsigned below cannot change the value.
                if (!player::parseCount(value, 0, std::numeric_limits<long>::max(), seed)) {
                    complain("bad seed \"" + value + "\" (a whole number, 0 or more)");
                    return ExitUsage;
                }
                options.seed = static_cast<std::uint64_t>(seed);
            }
            continue;
        }
        // The size test lets a lone "-" fall through as the script name for standard input. A
        // script file whose name starts with a dash has to be given as "./-name".
        if (arg.size() > 1 && arg[0] == '-') {
            complain("unknown option " + arg);
            std::cerr << Usage;
            return ExitUsage;
        }
        if (haveScript) {
            complain("only one script, please (" + options.script + " and " + arg + ")");
            return ExitUsage;
        }
        options.script = arg;
        haveScript = true;
    }
    if (!haveScript) {
        complain("no script given");
        std::cerr << Usage;
        return ExitUsage;
    }
    return -1;
}

int play(const Options& options) {
    // Declared out here because in may point to it until the run ends.
    std::ifstream file;
    std::istream* in = &std::cin;
    std::string scriptName = "<stdin>";
    if (options.script != "-") {
        file.open(options.script);
        if (!file) {
            complain("cannot open the script " + options.script);
            return ExitScriptFailed;
        }
        in = &file;
        scriptName = options.script;
    }

    stage::HeadlessHost host(options.appDir);
    // Classes and seed are set before loadMain, so that whatever loading creates or draws at
    // random already has them.
    registerAllClasses(host.stage().classes());
    host.stage().random().seed(options.seed);
    std::string error;
    if (!host.loadMain(error)) {
        complain(error);
        return ExitScriptFailed;
    }
    player::ScriptRunner runner(host, std::cout);
    if (!runner.run(*in, scriptName, error)) {
        std::cout.flush();
        complain(error);
        return ExitScriptFailed;
    }
    std::cout.flush();
    // The flush comes first so that a late write error, such as a full disk, shows in the stream
    // state and turns a passed script into exit code 1.
    return std::cout ? 0 : ExitScriptFailed;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options;
        int code = parseArgs(argc, argv, options);
        // Zero counts as finished too: --help ends here with success.
        if (code >= 0) return code;
        // The host and runner are locals of play, so they are destroyed when it returns, before
        // the fonts are reset.
        code = play(options);
        // Every host and renderer is gone by now.
        stage::Fonts::resetAtExit();
        return code;
    } catch (const std::exception& e) {
        complain(std::string("stopped: ") + e.what());
    } catch (...) {
        complain("stopped by an unknown error");
    }
    return ExitScriptFailed;
}
