#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "player/ScriptRunner.h"

// Feeds arbitrary bytes to the headless player as a script, read as the player
// reads it but without running it (reading needs no host). Besides crashes and
// sanitizer reports, the run stops when:
// - a failure does not name the script and a line it has ("fuzz.script:LINE: ...");
// - a command breaks its bounds: a tick count outside 0 to 10,000,000, a drag
//   of no steps or more than 100,000, a coordinate that is not finite or lies
//   past a million, a snapshot file that does not end in .png, a click-on or
//   a snapshot without its text;
// - a line read twice gives two different commands.

namespace {

using player::ScriptCommand;
using player::ScriptRunner;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "the script reader broke a promise: %s\n", what);
        std::abort();
    }
}

bool inStage(stage::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= 1e6 && std::abs(p.y) <= 1e6;
}

bool same(const ScriptCommand& a, const ScriptCommand& b) {
    return a.kind == b.kind && a.count == b.count && a.from.x == b.from.x && a.from.y == b.from.y &&
           a.to.x == b.to.x && a.to.y == b.to.y && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    std::istringstream lines(bytes);
    long read = 0;
    std::string error;
    const bool ok = player::readScript(
        in, "fuzz.script",
        [&](const ScriptCommand& c, std::string&) {
            ++read;
            using Kind = ScriptCommand::Kind;
            switch (c.kind) {
                case Kind::Tick:
                    check(c.count >= 0 && c.count <= ScriptRunner::MaxTicks, "a tick count out of bounds");
                    break;
                case Kind::Press:
                case Kind::Move:
                case Kind::Release:
                case Kind::Click: check(inStage(c.from), "a point out of bounds"); break;
                case Kind::Drag:
                    check(inStage(c.from) && inStage(c.to), "a drag out of bounds");
                    check(c.count >= 1 && c.count <= ScriptRunner::MaxDragSteps, "drag steps out of bounds");
                    break;
                case Kind::ClickOn: check(!c.text.empty(), "click-on without a path"); break;
                case Kind::Snapshot:
                    check(c.text.size() >= 4 && c.text.compare(c.text.size() - 4, 4, ".png") == 0,
                          "a snapshot file not ending in .png");
                    break;
                case Kind::Nothing:
                case Kind::Dump:
                case Kind::Sounds:
                case Kind::Trace: break;
            }
            // The same line read again gives the same command.
            std::string line, why;
            std::getline(lines, line);
            ScriptCommand again;
            check(player::parseLine(line, again, why) && same(again, c),
                  "a line read twice gives two commands");
            return true;
        },
        error);
    if (!ok) {
        const std::string prefix = "fuzz.script:" + std::to_string(read + 1) + ": ";
        check(error.compare(0, prefix.size(), prefix) == 0 && error.size() > prefix.size(),
              "a failure that does not name the line that failed");
    }
    return 0;
}
