/*
 * Reads the command line, then either builds the volume through VolumeBuilder or prints its
 * narration as a list. The loop in main only fills BuildOptions and a flag, and a repeated option
 * keeps its last value. Whether the needed folders were given is checked after the loop, because
 * listing speech needs the content folder alone while a build needs three. The exit code is 0 for
 * success, 1 when reading or building fails and 2 for a wrong command line.
 */
#include <cstdlib>
#include <iostream>
#include <string>

#include "VolumeBuilder.h"

// artroom-build-volume: the build step that turns content/ into the application
// folder. Run by the build system; see docs/authoring.md.

namespace {

// --list-speech: every sentence of the volume as it is said (variables filled
// in), one a line after its sound's path and a tab; for scripts/measure-voice.py.
int listSpeech(const std::filesystem::path& content) {
    builder::Diagnostics diag;
    builder::VolumeDef volume;
    bool ok = builder::readVolume(content, diag, [&content](const std::string& rel) { return (content / rel).generic_string(); }, volume);
    for (const std::string& e : diag.errors()) std::cerr << e << "\n";
    // Faults are printed first and nothing is listed after one, so a script does not take part of
    // the narration for the whole.
    if (!ok || diag.hasErrors()) return 1;
    for (const builder::SoundDef& s : volume.sounds) {
        if (s.kind != builder::SoundDef::Kind::Speech) continue;
        std::string words = s.text;
        // Line breaks and tabs each become a space, so that a text of several lines cannot break
        // the format of one line a sound.
        for (char& c : words)
            if (c == '\n' || c == '\t' || c == '\r') c = ' ';
        std::cout << s.out << '\t' << words << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    builder::BuildOptions options;
    bool speechList = false;
    auto usage = [] {
        std::cerr << "usage: artroom-build-volume --content DIR --out DIR --work DIR [--jobs N] [--stamp FILE] "
                     "[--movies-only]\n"
                     "       artroom-build-volume --content DIR --list-speech\n";
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves `i` past it, so the loop does
        // not read it as an option.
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
            // Characters after the number are refused, so "4x" fails, and the bounds make the cast
            // to int lossless.
            if (*end != 0 || n < 0 || n > 256) return usage();
            options.jobs = static_cast<int>(n);
        } else if (a == "--movies-only") {
            options.makeSounds = false;
        } else if (a == "--list-speech") {
            speechList = true;
        } else {
            return usage();
        }
    }
    if (speechList) return options.content.empty() ? usage() : listSpeech(options.content);
    if (options.content.empty() || options.out.empty() || options.work.empty()) return usage();
    try {
        builder::VolumeBuilder b(options);
        return b.build(std::cout, std::cerr) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "volume: internal error: " << e.what() << "\n";
        return 1;
    }
}
