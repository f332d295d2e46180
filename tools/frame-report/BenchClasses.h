#pragma once

namespace stage {
class ClassRegistry;
}

namespace framereport {

// The content classes of the report's own movies:
//   "BenchScreen"  asks for full screen once it is on display
//   "BenchInk"     a drawing board: a shape prefilled with as many line
//                  segments as the symbol's variant says, to which a press
//                  and the moves that follow it add more
void registerBenchClasses(stage::ClassRegistry& registry);

}  // namespace framereport
