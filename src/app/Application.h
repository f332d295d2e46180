#pragma once

#include <functional>

namespace stage {
class ClassRegistry;
}

namespace artroom {

// What differs between the application and the builds of it that tests and
// the frame report run.
struct ApplicationSetup {
    // Binds the classes that the movies name.
    std::function<void(stage::ClassRegistry&)> registerClasses;
    // Test builds only: the application folder may be named by the environment
    // variable ARTROOM_APP_DIR. The application itself has no configuration
    // file, and does not read it.
    bool appDirFromEnvironment = false;
    // Writes the window's debug trace to standard error as it comes (the test
    // builds); the application does so only when asked (see CommandLine.h).
    bool trace = true;
};

// Finds the application folder, opens the window, loads the main movie and
// runs until the program asks to exit or the window is closed. Problems that
// stop it are one line on standard error, and the result is then non-zero.
int runApplication(const ApplicationSetup& setup);

// The environment variable that test builds read.
inline constexpr const char* AppDirVariable = "ARTROOM_APP_DIR";

}  // namespace artroom
