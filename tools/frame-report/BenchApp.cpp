// artroom-bench-app: the window host as the application runs it, on a movie
// the frame report chose, with the host's frame record written out at the end.
// Started and stopped (SIGTERM) by artroom-frame-report.

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "BenchClasses.h"
#include "stage/host/WindowHost.h"
#include "stage/render/Fonts.h"

#ifdef ARTROOM_HAVE_CODES
#include "Codes/Register.h"
#endif

namespace {

constexpr const char* Usage =
    "usage: artroom-bench-app --app DIR [--stats FILE] [--presenter framebuffer|texture] [--silent]\n";

// Writes one record a line, a key and then its figures. The frame report reads the fields back by
// position, so a "frame" line must keep its order of CPU ms, wall ms, 1 or 0 for drawn, and drawn
// share, and an "input" line its ms before its ticks. A file that could not be opened leaves the
// stream failed, which the returned value shows.
bool writeStats(const stage::WindowStats& stats, const std::string& file) {
    std::ofstream out(file);
    out << "first-present-ms " << stats.firstPresentMs << '\n';
    out << "presents " << stats.presents << '\n';
    for (const auto& f : stats.frames)
        out << "frame " << f.cpuMs << ' ' << f.wallMs << ' ' << (f.drew ? 1 : 0) << ' ' << f.drawnShare << '\n';
    for (const auto& shown : stats.inputShown) out << "input " << shown.ms << ' ' << shown.ticks << '\n';
    return static_cast<bool>(out);
}

// Returns 2 for a wrong command line and 1 when the window, the movie or the record fails. The
// host is local to this function, so it is destroyed before main resets the fonts and quits SDL.
int run(int argc, char** argv) {
    stage::WindowOptions options;
    // Drops whatever folder the options start out with, so that a missing --app is noticed after
    // the loop.
    options.appDir.clear();
    std::string statsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--app" && hasValue) {
            options.appDir = argv[++i];
        } else if (arg == "--stats" && hasValue) {
            statsFile = argv[++i];
        } else if (arg == "--presenter" && hasValue) {
            const std::string kind = argv[++i];
            if (kind == "framebuffer") {
                options.presenter = stage::WindowPresenter::Kind::Framebuffer;
            } else if (kind == "texture") {
                options.presenter = stage::WindowPresenter::Kind::Texture;
            } else {
                std::cerr << Usage;
                return 2;
            }
        } else if (arg == "--silent") {
            options.sound = false;
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    if (options.appDir.empty()) {
        std::cerr << Usage;
        return 2;
    }
    stage::WindowHost host(options);
    std::string error;
    if (!host.open(error)) {
        std::cerr << "artroom-bench-app: " << error << '\n';
        return 1;
    }
#ifdef ARTROOM_HAVE_CODES
    registerAllClasses(host.stage().classes());
#endif
    // The classes must be known before loadMain, because the bench movies name one of them as the
    // class of their root.
    framereport::registerBenchClasses(host.stage().classes());
    // Without --stats there is nowhere to write the frames, so none are recorded.
    host.setRecording(!statsFile.empty());
    if (!host.loadMain(error)) {
        std::cerr << "artroom-bench-app: " << error << '\n';
        return 1;
    }
    // Holds the thread until the host stops. The record is written only after that, so whoever
    // reads it must wait for the process to end.
    host.run();
    if (!statsFile.empty() && !writeStats(host.stats(), statsFile)) {
        std::cerr << "artroom-bench-app: cannot write " << statsFile << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int code = run(argc, argv);
    stage::Fonts::resetAtExit();
    SDL_Quit();
    return code;
}
