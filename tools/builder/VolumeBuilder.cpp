/*
 * Builds a volume in two stages. The first reads the volume and makes all movies in memory,
 * checking each by reading it back and by matching the sounds it uses against those the volume
 * makes; nothing is written to the output folder yet. The second writes the movies that changed,
 * runs the tools for sounds whose stamp no longer fits, and removes outputs of the previous build
 * that are no longer made. Faults gather in one shared diagnostics object, and any error keeps the
 * manifest and the build's stamp file from being written.
 */
#include "VolumeBuilder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "ArtLibrary.h"
#include "Hash.h"
#include "MovieWriter.h"
#include "Process.h"
#include "SceneParser.h"
#include "SoundRecipe.h"
#include "stage/movie/MovieData.h"
#include "stage/scene/Paths.h"

namespace builder {

namespace {

namespace fs = std::filesystem;

// One line for each sound: the digest of how it was made, a tab, and its output path.
const char* const StampsFile = "stamps.txt";
// The output paths of the last good build, one a line; it decides what may be removed as stale.
const char* const ManifestFile = "manifest.txt";

bool readWhole(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    out = all.str();
    return true;
}

// Writes through a temporary file, so that an interrupted build never leaves half a file.
bool writeWhole(const fs::path& file, const std::string& bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The temporary file lies beside the target, so the rename stays on one file system and
    // replaces the old file in one step. A folder that could not be made shows up as a failure to
    // write here.
    fs::path tmp = file;
    tmp += ".part";
    {
        // The inner block closes the stream before the file is renamed.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        error = "cannot move " + tmp.string() + " into place: " + ec.message();
        return false;
    }
    return true;
}

// A missing file gives an empty map, so every sound counts as not yet made.
std::map<std::string, std::string> readStamps(const fs::path& file) {
    std::map<std::string, std::string> stamps;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Split at the first tab, so a later tab would still belong to the path.
        std::size_t tab = line.find('\t');
        if (tab != std::string::npos) stamps[line.substr(tab + 1)] = line.substr(0, tab);
    }
    return stamps;
}

std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Without a newline, find gives npos and the whole text is returned.
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

}  // namespace

VolumeBuilder::VolumeBuilder(BuildOptions options) : m_options(std::move(options)) {}

std::string VolumeBuilder::show(const std::string& rel) const { return (m_options.content / rel).generic_string(); }

bool VolumeBuilder::prepare() {
    // Set before anything can fail, so a later build does not prepare again but goes by the errors
    // already gathered.
    m_prepared = true;
    auto showFn = [this](const std::string& rel) { return show(rel); };
    if (!readVolume(m_options.content, m_diag, showFn, m_volume)) return false;

    ArtLibrary art(m_options.content / "art", m_diag, showFn);
    // One art library serves all movies; the palette must be in place before the first scene is
    // read.
    art.setPalette(m_volume.palette);
    SceneParser parser(m_options.content / "scenes", m_diag, showFn);

    std::set<std::string> soundOutputs;
    for (const SoundDef& s : m_volume.sounds) soundOutputs.insert(s.out);

    for (const MovieDef& m : m_volume.movies) {
        // Each movie starts from a fresh copy of the globals, and its own variables overwrite
        // those of the same name, so nothing set for one movie leaks into the next.
        Variables vars = m_volume.globals;
        for (const auto& [k, v] : m.vars) vars[k] = v;
        Scene scene;
        // The count is compared after writing, because bytes may come back although a fault was
        // reported. Using the difference keeps an error of an earlier movie from condemning this
        // one.
        const std::size_t before = m_diag.errorCount();
        if (!parser.read(m.scene, vars, scene)) {
            m_diag.error(m.where, "movie " + m.out + " is not made (the faults of its scene are listed above)");
            // The loop goes on after a bad movie, so one run reports the faults of them all.
            continue;
        }
        std::vector<SceneRef> sounds;
        auto bytes = writeMovie(scene, art, m_diag, sounds);
        if (!bytes || m_diag.errorCount() != before) {
            m_diag.error(m.where, "movie " + m.out + " is not made (see above)");
            continue;
        }
        // The runtime reads every movie back exactly as it will in the program.
        stage::ParseResult back = stage::parseMovie(*bytes, m.out);
        for (const std::string& problem : back.problems)
            m_diag.error(m.where, "the runtime reads " + m.out + " with a problem: " + problem);
        if (!back.movie) continue;
        const std::string folder = stage::folderOf(m.out);
        for (const SceneRef& s : sounds) {
            // A scene names its sounds relative to the movie's folder, while sound outputs are
            // relative to the application folder, so the path is resolved before the comparison.
            auto path = stage::normalizeRelative(folder + s.id);
            if (!path) {
                m_diag.error(s.where, "sound " + s.id + " leads out of the application folder (from " + m.out + ")");
            } else if (!soundOutputs.count(*path)) {
                m_diag.error(s.where, "sound " + s.id + " of " + m.out + " is " + *path +
                                          ", which no sounds file makes (say or effect it in a sounds or lesson file)");
            }
        }
        m_movies[m.out] = std::move(*bytes);
    }
    return !m_diag.hasErrors();
}

bool VolumeBuilder::build(std::ostream& info, std::ostream& errors) {
    const auto started = std::chrono::steady_clock::now();
    // Each later step runs only while the ones before it are good, yet warnings and errors are
    // printed in either case.
    bool good = m_prepared ? !m_diag.hasErrors() : prepare();
    if (good) good = writeMovies();
    if (good && m_options.makeSounds) good = makeSounds(info);
    for (const std::string& w : m_diag.warnings()) errors << w << "\n";
    for (const std::string& e : m_diag.errors()) errors << e << "\n";
    // Leaving here comes before the clean-up, so a failed build removes no stale outputs and the
    // old manifest stays for the next one.
    if (!good || m_diag.hasErrors()) {
        errors << "volume: " << m_diag.errors().size() << " error(s); the volume is not built\n";
        return false;
    }
    std::vector<std::string> outputs;
    for (const auto& [path, bytes] : m_movies) outputs.push_back(path);
    if (m_options.makeSounds)
        for (const SoundDef& s : m_volume.sounds) outputs.push_back(s.out);
    std::sort(outputs.begin(), outputs.end());
    // Must come before the new manifest is written, since it reads the old one to learn what the
    // previous build made.
    removeStale(outputs);
    std::string manifest;
    for (const std::string& o : outputs) manifest += o + "\n";
    std::string error;
    if (!writeWhole(m_options.work / ManifestFile, manifest, error)) {
        errors << "volume: " << error << "\n";
        return false;
    }
    // Written last, so a fresh stamp file means that everything before it succeeded.
    if (!m_options.stampFile.empty() && !writeWhole(m_options.stampFile, "built\n", error)) {
        errors << "volume: " << error << "\n";
        return false;
    }
    m_summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char line[256];
    std::snprintf(line, sizeof line,
                  "volume: %d movies (%d written), %d sounds (%d made), %d old files removed, in %.1f s\n",
                  m_summary.movies, m_summary.moviesWritten, m_summary.sounds, m_summary.soundsMade, m_summary.removed,
                  m_summary.seconds);
    info << line;
    return true;
}

bool VolumeBuilder::writeMovies() {
    bool good = true;
    for (const auto& [path, bytes] : m_movies) {
        ++m_summary.movies;
        fs::path file = m_options.out / path;
        std::string existing;
        // An unchanged movie is left alone and keeps its modification time.
        if (readWhole(file, existing) && existing == bytes) continue;
        std::string error;
        if (!writeWhole(file, bytes, error)) {
            // One file that cannot be written does not stop the others; the result is still false.
            m_diag.error(SourcePos{file.string(), 0}, error);
            good = false;
            continue;
        }
        ++m_summary.moviesWritten;
    }
    return good;
}

bool VolumeBuilder::checkVoice(const fs::path& soundWork, std::string& voiceData) {
    const Voice& voice = m_volume.voice;
    // Points at the voice's own line when it has one, otherwise at the volume file as a whole.
    const SourcePos at = voice.where.line > 0 ? voice.where : SourcePos{show("volume.txt"), 0};
    // festival loads the voice as the sounds will, and says how it speaks and where its files are.
    std::string ask = "(begin";
    for (const std::string& e : voiceExpressions(voice)) ask += " " + e;
    // Prints one marked line with the synthesis method and the voice's folder, which is parsed
    // below.
    ask += " (format t \"artroom-voice %s %s\\n\" (Parameter.get 'Synth_Method) (cdr (assoc '" + voice.name +
           " voice-locations))))";
    ProcessResult r = runProcess({SpeechSystem, "--batch", ask}, (soundWork / "voice.log").string());
    const std::string mark = "artroom-voice ";
    // The last mark is searched for, so whatever festival prints earlier does not matter. A
    // missing mark means the expressions did not run to their end, whatever the exit code says.
    std::size_t found = r.output.rfind(mark);
    if (!r.started || r.exitCode != 0 || found == std::string::npos) {
        m_diag.error(at, "the voice " + voice.name + " is not installed for festival" +
                             (voice.name == "cmu_us_slt_arctic_hts" ? " (Debian package festvox-us-slt-hts)" : "") +
                             (r.output.empty() ? std::string() : ": " + firstLine(r.output)));
        return false;
    }
    std::istringstream said(firstLine(r.output.substr(found + mark.size())));
    std::string method, folder;
    said >> method;
    // Read to the end of the line, so a folder name with spaces stays whole.
    std::getline(said >> std::ws, folder);
    if (method != "HTS") {
        m_diag.error(at, "the voice " + voice.name + " speaks with festival's " + method +
                             " method, not HTS: its pace (rate=) cannot be set");
        return false;
    }
    // Every file of the voice, in a fixed order, named and digested.
    std::vector<fs::path> files;
    std::error_code ec;
    // Without a folder there are no files to walk, and the digest rests on the reported folder
    // text alone. An error during the walk ends it without failing the check.
    if (!folder.empty() && folder != "nil")
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory order is unspecified; unsorted, the same voice could give another digest and
    // remake the sounds.
    std::sort(files.begin(), files.end());
    voiceData = digest(folder);
    for (const fs::path& f : files) {
        std::string bytes;
        // Relative name and content are digested together, so a renamed file counts as a change.
        // The NUL keeps "a" with "bc" apart from "ab" with "c".
        if (readWhole(f, bytes)) voiceData += " " + digest(f.lexically_relative(folder).string() + '\0' + bytes);
    }
    // Folds the list into one digest, however many files the voice has.
    voiceData = digest(voiceData);
    return true;
}

bool VolumeBuilder::makeSounds(std::ostream& info) {
    const SourcePos volumeFile{show("volume.txt"), 0};
    bool speech = false, effects = false;
    // The conditional picks which of the two flags is set.
    for (const SoundDef& s : m_volume.sounds) (s.kind == SoundDef::Kind::Speech ? speech : effects) = true;
    struct Tool {
        const char* program;
        const char* package;
        bool needed;
    } tools[] = {{SpeechProgram, "festival", speech},
                 {SpeechSystem, "festival", speech},
                 {AudioProgram, "sox", true},
                 {EncoderProgram, "lame", true}};
    // Checked before any sound is started, so a missing program gives one clear error instead of
    // one for each sound. The festival programs are asked for only when there is speech.
    for (const Tool& t : tools) {
        if (t.needed && !programExists(t.program)) {
            m_diag.error(volumeFile, std::string("the sounds need the program ") + t.program +
                                         ", which is not installed (Debian package " + t.package + ")");
            return false;
        }
    }
    (void)effects;

    std::error_code ec;
    const fs::path soundWork = m_options.work / "sounds";
    fs::create_directories(soundWork, ec);
    // The tools' versions are part of every recipe: another version may make other bytes.
    std::string versions;
    for (const Command& c : std::vector<Command>{{SpeechSystem, "--version"}, {AudioProgram, "--version"},
                                                 {EncoderProgram, "--version"}}) {
        ProcessResult r = runProcess(c, (soundWork / "version.log").string());
        // Only the first line counts; an update that changes it remakes the sounds.
        versions += firstLine(r.output) + "\n";
    }
    // So is the voice's own data: a new release of the voice remakes every sentence.
    if (speech) {
        std::string voiceData;
        if (!checkVoice(soundWork, voiceData)) return false;
        // This text goes into the stamp of every sound, so when the volume has speech, new voice
        // data remakes the effects too.
        versions += "voice " + m_volume.voice.name + " " + voiceData + "\n";
    }

    std::map<std::string, std::string> stamps = readStamps(m_options.work / StampsFile);
    struct Job {
        const SoundDef* sound;
        std::string stamp;
    };
    std::vector<Job> jobs;
    for (const SoundDef& s : m_volume.sounds) {
        ++m_summary.sounds;
        // Covers tools, voice, settings and words: changing a single word of a sentence gives
        // another stamp and remakes that sentence alone.
        std::string stamp = digest(versions + soundRecipe(s, m_volume.voice));
        auto it = stamps.find(s.out);
        // A matching stamp is not enough: the file must still be there and not be empty, so a
        // deleted sound is made again.
        if (it != stamps.end() && it->second == stamp && fs::is_regular_file(m_options.out / s.out, ec) &&
            fs::file_size(m_options.out / s.out, ec) > 0)
            continue;
        // The job points into the volume's list of sounds, which must not change while the workers
        // run.
        jobs.push_back({&s, stamp});
    }

    std::mutex mutex;
    // Each increment hands out one index, so no two workers take the same job.
    std::atomic<std::size_t> next{0};
    std::atomic<int> made{0};
    auto worker = [&](int id) {
        // A folder for each worker, because the names of intermediate files, such as "sound.wav",
        // are the same for all sounds.
        const fs::path dir = soundWork / ("job" + std::to_string(id));
        std::error_code e;
        // A `continue` in the body also takes the next index, so a failed sound does not end the
        // worker.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const SoundDef& s = *jobs[i].sound;
            // An empty folder for each sound: nothing of the sound before can stand in for a step that failed.
            fs::remove_all(dir, e);
            fs::create_directories(dir, e);
            // Joining with an empty name adds the trailing separator, so that prefix + "sound.wav"
            // lies inside the folder.
            SoundWork work{(dir / "words.txt").string(), (dir / "").string(), (dir / "out.mp3").string()};
            std::string error;
            if (s.kind == SoundDef::Kind::Speech && !writeWhole(work.textFile, s.text + "\n", error)) {
                m_diag.error(s.where, "making " + s.out + ": " + error);
                continue;
            }
            bool ok = true;
            // The commands feed each other through files, so the first failure ends this sound.
            for (const Command& c : soundCommands(s, m_volume.voice, work)) {
                ProcessResult r = runProcess(c, (dir / "tool.log").string());
                if (!r.started || r.exitCode != 0) {
                    m_diag.error(s.where, "making " + s.out + ": " + c[0] +
                                              (r.started ? " failed (exit " + std::to_string(r.exitCode) + ")"
                                                         : " could not be run") +
                                              (r.output.empty() ? std::string() : ": " + r.output));
                    ok = false;
                    break;
                }
                // text2wave ends well even when festival's Scheme stopped it: its wave tells.
                auto o = std::find(c.begin(), c.end(), "-o");
                // The word after "-o" is the wave the command should have written; missing or
                // empty, it counts as a failure.
                if (c[0] == SpeechProgram && o != c.end() && o + 1 != c.end() &&
                    (!fs::is_regular_file(*(o + 1), e) || fs::file_size(*(o + 1), e) == 0)) {
                    m_diag.error(s.where, "making " + s.out + ": " + c[0] + " made no sound" +
                                              (r.output.empty() ? std::string() : ": " + r.output));
                    ok = false;
                    break;
                }
            }
            if (!ok) continue;
            const fs::path target = m_options.out / s.out;
            fs::create_directories(target.parent_path(), e);
            // The target is touched only after all commands succeeded, so a failed attempt leaves
            // the earlier file in place.
            fs::rename(work.mp3, target, e);
            if (e) {
                m_diag.error(s.where, "making " + s.out + ": cannot move the file into place: " + e.message());
                continue;
            }
            ++made;
            std::lock_guard lock(mutex);
            // Recorded only once the file is in place. A sound that failed keeps its old stamp or
            // none and is tried again in the next build. The map is shared by the workers, hence
            // the lock.
            stamps[s.out] = jobs[i].stamp;
        }
        fs::remove_all(dir, e);
    };
    // The number of processors may be reported as 0, which then counts as 1.
    int threads = m_options.jobs > 0 ? m_options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No more threads than jobs: 8 wanted for 3 sounds gives 3. With no jobs this gives 1, but the
    // loop below starts none.
    threads = std::max(1, std::min<int>(threads, static_cast<int>(jobs.size())));
    if (!jobs.empty()) info << "volume: making " << jobs.size() << " sounds with " << threads << " jobs\n";
    std::vector<std::thread> pool;
    for (int t = 0; t < threads && !jobs.empty(); ++t) pool.emplace_back(worker, t);
    // All workers must end before `made` is copied and `stamps` is read without the lock.
    for (auto& t : pool) t.join();
    m_summary.soundsMade = made;

    // Only sounds that still exist keep a stamp, so a removed sound is made anew if it comes back.
    std::set<std::string> current;
    for (const SoundDef& s : m_volume.sounds) current.insert(s.out);
    std::string text;
    for (const auto& [path, stamp] : stamps)
        if (current.count(path)) text += stamp + "\t" + path + "\n";
    std::string error;
    // Written even when some sounds failed, so those that succeeded are not made again next time.
    if (!writeWhole(m_options.work / StampsFile, text, error)) m_diag.error(volumeFile, error);
    return !m_diag.hasErrors();
}

// Deletes what the previous manifest lists and this build does not make. Files that never stood in
// a manifest are left alone, as are folders that become empty.
void VolumeBuilder::removeStale(const std::vector<std::string>& outputs) {
    std::set<std::string> now(outputs.begin(), outputs.end());
    for (const std::string& old : readLines(m_options.work / ManifestFile)) {
        if (now.count(old)) continue;
        // A path is removed only if it is already in normal form; one that leads out of the output
        // folder is passed over, so an edited manifest cannot reach other files that way.
        auto safe = stage::normalizeRelative(old);
        if (!safe || *safe != old) continue;
        std::error_code ec;
        // A file that is already gone is not counted, and a failed removal does not fail the
        // build.
        if (fs::remove(m_options.out / old, ec)) ++m_summary.removed;
    }
}

}  // namespace builder
