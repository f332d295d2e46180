// The application as the real-window test runs it: the same start-up, with the
// test movie's classes and the application folder named by ARTROOM_APP_DIR.

#include <SDL.h>

#include "WindowTestClasses.h"
#include "app/Application.h"
#include "stage/render/Fonts.h"

int main(int /*argc*/, char** /*argv*/) {
    artroom::ApplicationSetup setup;
    setup.registerClasses = windowtest::registerWindowTestClasses;
    setup.appDirFromEnvironment = true;
    const int code = artroom::runApplication(setup);
    stage::Fonts::resetAtExit();
    SDL_Quit();
    return code;
}
