/*
 * Starts the program: it settles the application folder, opens the window, registers the content
 * classes, loads the main movie and runs the host. Each step needs the one before it, and a
 * failure prints one line to standard error and returns ExitFailed.
 */
#include "app/Application.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/AppFolder.h"
#include "stage/host/WindowHost.h"

// The installed data folder, relative to the executable's folder.
#ifndef ARTROOM_DATA_FROM_BIN
#define ARTROOM_DATA_FROM_BIN "../share/artroom"
#endif

namespace artroom {

namespace {

constexpr int ExitFailed = 1;

void complain(const std::string& message) { std::cerr << "artroom: " << message << '\n'; }

}  // namespace

int runApplication(const ApplicationSetup& setup) {
    std::filesystem::path appDir;
    const char* named = setup.appDirFromEnvironment ? std::getenv(AppDirVariable) : nullptr;
    // A variable that is set but empty counts as not set, and the search below is used.
    if (named && *named) {
        appDir = named;
        // A folder named by the variable is final: if it lacks the main movie the start fails,
        // with no fall back to the search.
        if (!holdsMainMovie(appDir)) {
            complain(std::string(AppDirVariable) + " names " + appDir.string() + ", which holds no " +
                     stage::WindowHost::MainMovie);
            return ExitFailed;
        }
    } else {
        const AppFolderSearch search = findAppFolder(executableDir(), ARTROOM_DATA_FROM_BIN);
        if (!search.found) {
            complain(std::string("cannot find the application folder (the one that holds ") +
                     stage::WindowHost::MainMovie + "); looked in " + listFolders(search.tried));
            return ExitFailed;
        }
        appDir = *search.found;
    }

    stage::WindowOptions options;
    options.appDir = appDir.string();
    options.echoTrace = setup.trace;
    stage::WindowHost host(options);
    std::string error;
    if (!host.open(error)) {
        complain(error);
        return ExitFailed;
    }
    // Comes after open and before loadMain, so that the classes are known by the time the main
    // movie is loaded.
    if (setup.registerClasses) setup.registerClasses(host.stage().classes());
    if (!host.loadMain(error)) {
        complain(error);
        return ExitFailed;
    }
    host.run();
    return 0;
}

}  // namespace artroom
