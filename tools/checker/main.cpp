#include <iostream>
#include <string>

#include "VolumeChecker.h"

#if defined(ARTROOM_WITH_SHELL) && __has_include("Codes/Register.h")
#include "Codes/Register.h"
#define ARTROOM_SHELL_DECLARATIONS 1
#endif

// artroom-check-volume APPDIR: proves the built volume against what the code
// needs; one line per gap, "file: object: what is missing", and a non-zero exit
// when there is any.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: artroom-check-volume APPDIR\n";
        return 2;
    }
    checker::CheckOptions options;
    options.app = argv[1];
#ifdef ARTROOM_SHELL_DECLARATIONS
    Tovrane::RequirementRegistry requirements;
    registerAllRequirements(requirements);
    options.requirements = &requirements;
    options.registerClasses = [](stage::ClassRegistry& r) { registerAllClasses(r); };
    const char* against = "the shell's declarations";
#else
    const char* against = "the volume's structural needs (the shell's declarations are not built in)";
#endif
    try {
        checker::VolumeChecker volumeChecker(options);
        auto gaps = volumeChecker.run();
        for (const auto& g : gaps) std::cout << g.text() << "\n";
        std::cout << "volume check: " << volumeChecker.moviesChecked() << " movies and " << volumeChecker.soundsChecked()
                  << " sounds checked against " << against << ": " << gaps.size() << " gap(s)\n";
        return gaps.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "volume check: internal error: " << e.what() << "\n";
        return 1;
    }
}
