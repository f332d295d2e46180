// Art Room: no configuration file, and one option, --trace (see
// app/CommandLine.h). The application folder lies beside the executable or in
// the data folder of its installation.

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "stage/render/Fonts.h"

#ifdef ARTROOM_HAVE_CODES
#include "Codes/Register.h"
#endif

int main(int argc, char** argv) {
    const artroom::CommandLine command = artroom::readCommandLine(
        std::vector<std::string>(argv + std::min(argc, 1), argv + argc), std::getenv(artroom::TraceVariable));
    if (!command.error.empty()) {
        std::cerr << "artroom: " << command.error << '\n';
        return artroom::UsageExit;
    }
    int code = 1;
    try {
        artroom::ApplicationSetup setup;
        setup.trace = command.trace;
#ifdef ARTROOM_HAVE_CODES
        setup.registerClasses = [](stage::ClassRegistry& registry) { registerAllClasses(registry); };
#endif
        code = artroom::runApplication(setup);
    } catch (const std::exception& e) {
        std::cerr << "artroom: stopped: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "artroom: stopped by an unknown error\n";
    }
    // The window and every renderer are gone by now.
    stage::Fonts::resetAtExit();
    SDL_Quit();
    return code;
}
