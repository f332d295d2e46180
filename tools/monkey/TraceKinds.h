#pragma once

#include <string>
#include <string_view>

namespace monkey {

// What one line of the debug trace says, by kind. A fault reports something
// broken in the runtime, the shell or the content; every other kind is a line
// the running application writes on purpose.
struct TraceKind {
    const char* name;
    bool fault;
};

// The kind of a trace line. A line that no rule knows is a fault of its own
// kind ("unclassified"), so that a new kind of line is looked at once and then
// named in the table.
const TraceKind& classifyTraceLine(std::string_view line);

}  // namespace monkey
