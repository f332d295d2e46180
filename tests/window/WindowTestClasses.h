#pragma once

namespace stage {
class ClassRegistry;
}

namespace windowtest {

// The content classes of the window test's movie, registered only in test builds:
//   "WindowTestScreen"  asks for full screen once it is on display
//   "WindowTestButton"  a click shows its frame 2 and plays Sounds/click.mp3
//   "WindowTestExit"    a click asks the host to exit
inline constexpr const char* ClickSound = "Sounds/click.mp3";

void registerWindowTestClasses(stage::ClassRegistry& registry);

}  // namespace windowtest
