#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "builder/SourceText.h"
#include "builder/VolumeSource.h"

// Feeds arbitrary bytes to the volume builder as one lesson description
// (lessons/fuzz.lesson of a content folder whose volume.txt names only the
// lessons folder). Besides crashes and sanitizer reports, the run stops when:
// - a message names no file that was read, or a line that file does not have;
// - the reader says it succeeded while it reported an error, or the other way round;
// - a lesson's number lies outside 1 to 99, or its folder is not Volume1/lession<N>/;
// - a movie or sound of the lesson lies outside the lesson's folder, or does not
//   end in .movie or .mp3;
// - a sound breaks its bounds: no words, words longer than 2000 bytes or not
//   UTF-8, a tone's wave, frequency, length, start, gain or fade out of range.

namespace {

using fuzz_support::brokePromise;

const char* const Volume = "set volume 1\nlessons lessons into=Volume1/lession\n";
const char* const Waves[] = {"sine",  "square", "triangle",  "sawtooth",
                             "pluck", "noise",  "pinknoise", "brownnoise"};

void check(bool ok, const char* what) {
    if (!ok) brokePromise("the lesson reader", what);
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool startsWith(const std::string& s, const std::string& start) {
    return s.compare(0, start.size(), start) == 0;
}

// Whether a path leads out of its folder: a part of it is "..", or it starts at the root.
bool climbs(const std::string& path) {
    if (path.empty() || path.front() == '/') return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::ScratchFolder scratch;
    static const bool prepared = (scratch.write("volume.txt", Volume), true);
    (void)prepared;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    scratch.write("lessons/fuzz.lesson", bytes);
    const std::string lessonFile = (scratch.dir() / "lessons/fuzz.lesson").string();
    const std::string volumeFile = (scratch.dir() / "volume.txt").string();
    const std::map<std::string, int> files{{lessonFile, fuzz_support::lineCount(bytes)},
                                           {volumeFile, fuzz_support::lineCount(Volume)}};

    builder::Diagnostics diag;
    builder::VolumeDef volume;
    const bool succeeded = builder::readVolume(
        scratch.dir(), diag, [&](const std::string& rel) { return (scratch.dir() / rel).string(); }, volume);

    for (const std::string& why : {fuzz_support::misplacedMessage(diag.errors(), "error", files),
                                   fuzz_support::misplacedMessage(diag.warnings(), "warning", files)})
        if (!why.empty()) brokePromise("the lesson reader", why);
    check(succeeded == !diag.hasErrors(), "success and errors disagree");
    check(volume.lessons.size() <= 1, "more lessons than files");
    if (volume.lessons.empty()) {
        check(volume.movies.empty() && volume.sounds.empty(), "movies or sounds without a lesson");
        return 0;
    }
    const builder::Lesson& lesson = volume.lessons.front();
    check(lesson.number >= 1 && lesson.number <= 99, "a lesson number outside 1 to 99");
    check(lesson.folder == "Volume1/lession" + std::to_string(lesson.number) + "/",
          "a lesson folder of another name");
    check(lesson.vars.count("lesson") == 1, "a lesson without its variable");
    for (const builder::MovieDef& m : volume.movies) {
        check(startsWith(m.out, lesson.folder) && endsWith(m.out, ".movie"),
              "a movie outside the lesson's folder");
        check(!climbs(m.out) && !climbs(m.scene), "a movie or its scene climbs out of its folder");
        check(m.where.file == lessonFile && m.where.line >= 1, "a movie without its line");
    }
    for (const builder::SoundDef& s : volume.sounds) {
        check(startsWith(s.out, lesson.folder + "Sounds/") && endsWith(s.out, ".mp3") &&
                  s.out.find('/', lesson.folder.size() + 7) == std::string::npos,
              "a sound outside the lesson's sounds folder");
        check(s.where.file == lessonFile && s.where.line >= 1, "a sound without its line");
        if (s.kind == builder::SoundDef::Kind::Speech) {
            check(!s.text.empty() && s.text.size() <= 2000 && builder::isUtf8(s.text), "words out of bounds");
            check(s.tones.empty(), "speech with tones");
            continue;
        }
        check(s.level >= -60 && s.level <= 0, "an effect's level outside -60 to 0");
        for (const builder::Tone& t : s.tones) {
            check(std::find(std::begin(Waves), std::end(Waves), t.wave) != std::end(Waves),
                  "an unknown wave");
            check(t.from >= 20 && t.from <= 20000 && (t.to == 0 || (t.to >= 20 && t.to <= 20000)),
                  "a frequency outside 20 to 20000 Hz");
            check(t.length > 0 && t.length <= 10, "a tone length outside 0 to 10 s");
            check(t.at == -1 || (t.at >= 0 && t.at <= 10), "a tone start outside 0 to 10 s");
            check(t.gain >= -60 && t.gain <= 20, "a gain outside -60 to 20 dB");
            check(t.fade >= 0 && t.fade * 2 <= t.length, "a fade longer than half the tone");
        }
    }
    return 0;
}
