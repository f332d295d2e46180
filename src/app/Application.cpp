#include "app/Application.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/AppFolder.h"
#include "stage/host/WindowHost.h"

#ifndef ARTROOM_DATA_DIR
#define ARTROOM_DATA_DIR ""
#endif

namespace artroom {

namespace {

constexpr int ExitFailed = 1;

void complain(const std::string& message) { std::cerr << "artroom: " << message << '\n'; }

std::string listed(const std::vector<std::filesystem::path>& folders) {
    std::string out;
    for (const auto& f : folders) out += (out.empty() ? "" : ", ") + f.string();
    return out.empty() ? "nowhere" : out;
}

}  // namespace

int runApplication(const ApplicationSetup& setup) {
    std::filesystem::path appDir;
    const char* named = setup.appDirFromEnvironment ? std::getenv(AppDirVariable) : nullptr;
    if (named && *named) {
        appDir = named;
        if (!holdsMainMovie(appDir)) {
            complain(std::string(AppDirVariable) + " names " + appDir.string() + ", which holds no " +
                     stage::WindowHost::MainMovie);
            return ExitFailed;
        }
    } else {
        const AppFolderSearch search = findAppFolder(executableDir(), ARTROOM_DATA_DIR);
        if (!search.found) {
            complain(std::string("cannot find the application folder (the one that holds ") +
                     stage::WindowHost::MainMovie + "); looked in " + listed(search.tried));
            return ExitFailed;
        }
        appDir = *search.found;
    }

    stage::WindowOptions options;
    options.appDir = appDir.string();
    stage::WindowHost host(options);
    std::string error;
    if (!host.open(error)) {
        complain(error);
        return ExitFailed;
    }
    if (setup.registerClasses) setup.registerClasses(host.stage().classes());
    if (!host.loadMain(error)) {
        complain(error);
        return ExitFailed;
    }
    host.run();
    return 0;
}

}  // namespace artroom
