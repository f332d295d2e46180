#include <cstdlib>
#include <iostream>
#include <string>

#include "VolumeBuilder.h"

// artroom-build-volume: the build step that turns content/ into the application
// folder. Run by the build system; see docs/authoring.md.
int main(int argc, char** argv) {
    builder::BuildOptions options;
    auto usage = [] {
        std::cerr << "usage: artroom-build-volume --content DIR --out DIR --work DIR [--jobs N] [--stamp FILE] "
                     "[--movies-only]\n";
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::filesystem::path& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--content") {
            if (!value(options.content)) return usage();
        } else if (a == "--out") {
            if (!value(options.out)) return usage();
        } else if (a == "--work") {
            if (!value(options.work)) return usage();
        } else if (a == "--stamp") {
            if (!value(options.stampFile)) return usage();
        } else if (a == "--jobs") {
            if (i + 1 >= argc) return usage();
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || n < 0 || n > 256) return usage();
            options.jobs = static_cast<int>(n);
        } else if (a == "--movies-only") {
            options.makeSounds = false;
        } else {
            return usage();
        }
    }
    if (options.content.empty() || options.out.empty() || options.work.empty()) return usage();
    try {
        builder::VolumeBuilder b(options);
        return b.build(std::cout, std::cerr) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "volume: internal error: " << e.what() << "\n";
        return 1;
    }
}
