#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "VolumeSource.h"

namespace builder {

struct BuildOptions {
    std::filesystem::path content;  // the sources (content/)
    std::filesystem::path out;      // the application folder to fill
    std::filesystem::path work;     // stamps, manifest and intermediate files
    int jobs = 0;                   // sounds made at once; 0: one per processor
    bool makeSounds = true;         // false: movies only (sources are still all checked)
    std::filesystem::path stampFile;  // touched after a successful build, for the build system
};

struct BuildSummary {
    int movies = 0, moviesWritten = 0;
    int sounds = 0, soundsMade = 0;
    int removed = 0;
    double seconds = 0;
};

// Turns the content sources into the application folder: every movie and every
// sound of the volume. Reads and checks all sources before it writes anything;
// writes a movie only when its bytes change and makes a sound only when its
// recipe changed (the work folder keeps the stamps); removes what an earlier
// build made and this one no longer does.
class VolumeBuilder {
public:
    explicit VolumeBuilder(BuildOptions options);

    // Reads the sources and makes every movie's bytes in memory.
    bool prepare();
    // prepare(), then writes the outputs. Messages go to the two streams.
    bool build(std::ostream& info, std::ostream& errors);

    const Diagnostics& diagnostics() const { return m_diag; }
    const VolumeDef& volume() const { return m_volume; }
    // Output path (relative to the application folder) -> file bytes.
    const std::map<std::string, std::string>& movies() const { return m_movies; }
    const BuildSummary& summary() const { return m_summary; }

private:
    std::string show(const std::string& rel) const;
    bool writeMovies();
    bool makeSounds(std::ostream& info);
    // Whether festival has the volume's voice, and a digest of the voice's files.
    bool checkVoice(const std::filesystem::path& soundWork, std::string& voiceData);
    void removeStale(const std::vector<std::string>& outputs);

    BuildOptions m_options;
    Diagnostics m_diag;
    VolumeDef m_volume;
    std::map<std::string, std::string> m_movies;
    BuildSummary m_summary;
    bool m_prepared = false;
};

}  // namespace builder
