// Art Room: no command line and no configuration file. The application folder
// lies beside the executable or in the installed data folder.

#include <SDL.h>

#include <exception>
#include <iostream>

#include "app/Application.h"
#include "stage/render/Fonts.h"

#ifdef ARTROOM_HAVE_CODES
#include "Codes/Register.h"
#endif

int main(int /*argc*/, char** /*argv*/) {
    int code = 1;
    try {
        artroom::ApplicationSetup setup;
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
