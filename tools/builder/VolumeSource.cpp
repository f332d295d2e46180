/*
 * Parses the text sources of a volume into a VolumeDef: voice, palette, variables, and the movies
 * and sounds with their output paths. readVolume makes a first pass over volume.txt, sets aside
 * the statements that depend on lessons, reads the lesson files through readLesson, and then works
 * off what it set aside. Sound statements go through one SoundReader per file, which keeps the
 * state of an open effect between lines. Mistakes go to the shared Diagnostics and reading mostly
 * carries on, so one run can report many of them; the result depends on whether the error count
 * grew.
 */
#include "VolumeSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "SourceText.h"

namespace builder {

namespace {

namespace fs = std::filesystem;
using Show = std::function<std::string(const std::string&)>;

// Going over this gives a warning only, and the sound is still made. The warning spells the number
// out as "eight", so the two must change together.
constexpr int MostWordsASentence = 8;
// Counted in bytes, so a letter that takes two bytes in UTF-8 counts twice.
constexpr std::size_t MostNarrationBytes = 2000;

// Only membership is tested, so the order is free. The error text in tone() lists the same names
// and must be kept in step.
const char* const Waves[] = {"sine", "square", "triangle", "sawtooth", "pluck", "noise", "pinknoise", "brownnoise"};

// Accepts relative paths with forward slashes. The test for ".." looks at the whole text and not
// at path parts, so a name such as "a..b" is refused too.
bool isSafePath(const std::string& p) {
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos || p.find("..") != std::string::npos)
        return false;
    // The cast matters where char is signed: without it the bytes of UTF-8 letters would be
    // negative and pass for control characters.
    for (char c : p)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// A file of sound statements (say, effect ... end), with the folder its sounds go to.
class SoundReader {
public:
    // Keeps references to the diagnostics and the output list, so both must outlive the reader.
    // The list may already hold sounds from other files, and those take part in the duplicate
    // check.
    SoundReader(Diagnostics& d, std::string f, std::vector<SoundDef>& o) : diag(d), folder(std::move(f)), out(o) {}

    Diagnostics& diag;
    // Read when a say or effect statement starts, so readLesson can begin with an empty folder and
    // set it once the lesson number is known.
    std::string folder;  // ends in '/'
    std::vector<SoundDef>& out;

    // True when the statement was a sound statement (handled, well or not).
    bool statement(const SourcePos& at, const std::vector<Token>& t) {
        // Needs at least one token; both callers skip empty statements first.
        const std::string& word = t[0].text;
        if (inEffect) {
            if (word == "tone") {
                tone(at, t);
            } else if (word == "end") {
                // Tones that were refused were not stored, so an effect whose tone lines all
                // failed gets this error on top of theirs.
                if (effect().tones.empty()) diag.error(effectAt, "effect has no tone");
                inEffect = false;
            } else {
                diag.error(at, "unknown statement \"" + word + "\" in an effect (tone, end)");
            }
            return true;
        }
        if (word == "say") {
            // Returning true after an error means "this was mine": the caller would otherwise
            // report the same line again as an unknown statement.
            if (t.size() < 3 || t[1].isPair() || !isPlainName(t[1].text)) {
                diag.error(at, "say needs a sound name and its words: say NAME \"Words to say.\"");
                return true;
            }
            SoundDef s;
            s.kind = SoundDef::Kind::Speech;
            s.out = folder + t[1].text + ".mp3";
            // Joins the tokens with single spaces, so the words may be quoted as one token or
            // written bare as several.
            for (std::size_t i = 2; i < t.size(); ++i) s.text += (i > 2 ? " " : "") + t[i].text;
            s.where = at;
            if (s.text.size() > MostNarrationBytes) {
                diag.error(at, "the words of " + t[1].text + " are too long for one sound");
                return true;
            }
            if (std::none_of(s.text.begin(), s.text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
                diag.error(at, "the words of " + t[1].text + " hold no word to say");
                return true;
            }
            if (const std::string pair = brokenWordPair(s.text); !pair.empty()) {
                diag.error(at, s.out + ": \"" + pair + "\" in \"" + s.text +
                                   "\" (a word twice, or an article before an article)");
                return true;
            }
            // Comes after the checks that refuse the sound, so a refused text does not get this
            // warning as well.
            if (longestSentenceWords(s.text) > MostWordsASentence)
                diag.warning(at, s.out + ": a sentence of more than eight words (keep them short for small children)");
            add(at, std::move(s));
            return true;
        }
        if (word == "effect") {
            if (t.size() < 2 || t[1].isPair() || !isPlainName(t[1].text)) {
                diag.error(at, "effect needs a sound name: effect NAME [level=DB], then tone lines and end");
                return true;
            }
            SoundDef s;
            s.kind = SoundDef::Kind::Effect;
            s.out = folder + t[1].text + ".mp3";
            s.where = at;
            // A bad argument is reported but the effect still opens, so its tone and end lines are
            // not taken for unknown statements.
            for (std::size_t i = 2; i < t.size(); ++i) {
                auto level = t[i].key() == "level" ? parseNumber(t[i].value()) : std::nullopt;
                if (!level || *level < -60 || *level > 0)
                    diag.error(at, "effect: \"" + t[i].text + "\" is not level=DB (-60 to 0)");
                else
                    s.level = *level;
            }
            // A duplicate is read into the scratch definition, so that its lines are checked too.
            scratch = SoundDef();
            // NoIndex here sends the coming tones to the scratch definition. Scratch was emptied
            // just before, or tones of an earlier duplicate would hide a missing tone in this one.
            effectIndex = add(at, std::move(s));
            inEffect = true;
            effectAt = at;
            return true;
        }
        return false;
    }

    // Call once after the last line of a file; an effect left open can't be noticed before that.
    void finish() {
        if (inEffect) diag.error(effectAt, "effect has no \"end\"");
        inEffect = false;
    }

private:
    static constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);
    bool inEffect = false;
    std::size_t effectIndex = NoIndex;
    SourcePos effectAt;
    SoundDef scratch;

    // Looks the effect up by index at each use, because a pointer into the vector would dangle if
    // the vector grew and moved its elements.
    SoundDef& effect() { return effectIndex == NoIndex ? scratch : out[effectIndex]; }

    // Appends the sound and returns its index, or reports a sound with the same output path and
    // returns NoIndex. The first definition stays as it was.
    std::size_t add(const SourcePos& at, SoundDef s) {
        auto same = std::find_if(out.begin(), out.end(), [&](const SoundDef& o) { return o.out == s.out; });
        if (same != out.end()) {
            diag.error(at, "sound " + s.out + " is defined twice (first at " + same->where.text() + ")");
            return NoIndex;
        }
        out.push_back(std::move(s));
        return out.size() - 1;
    }

    // Parses one tone line into a local Tone and stores it only when every part is valid, so a bad
    // line leaves the effect unchanged.
    void tone(const SourcePos& at, const std::vector<Token>& t) {
        if (t.size() < 4) {
            diag.error(at, "tone needs a wave, a frequency and a length: tone WAVE HZ[-HZ] SECONDS [at=S] [gain=DB] [fade=S]");
            return;
        }
        Tone tone;
        tone.wave = t[1].text;
        if (std::none_of(std::begin(Waves), std::end(Waves), [&](const char* w) { return tone.wave == w; })) {
            diag.error(at, "tone: unknown wave \"" + tone.wave +
                               "\" (sine, square, triangle, sawtooth, pluck, noise, pinknoise, brownnoise)");
            return;
        }
        std::string freq = t[2].text;
        // The search starts at the second character, so a leading minus stays with the number and
        // fails the range check. "440-880" gives sep 3 and the ends 440 and 880; "440:880" gives
        // the same ends but sets exponential.
        std::size_t sep = freq.find_first_of("-:", 1);
        auto from = parseNumber(freq.substr(0, sep));
        std::optional<double> to;
        if (sep != std::string::npos) {
            to = parseNumber(freq.substr(sep + 1));
            tone.exponential = freq[sep] == ':';
        }
        if (!from || *from < 20 || *from > 20000 || (sep != std::string::npos && (!to || *to < 20 || *to > 20000))) {
            diag.error(at, "tone: \"" + freq + "\" is not a frequency of 20 to 20000 Hz (or a sweep HZ-HZ, HZ:HZ)");
            return;
        }
        tone.from = *from;
        // 0 stands for "no sweep". It can't be mistaken for a real end, as those start at 20.
        tone.to = to.value_or(0);
        // The length must be known before the options are read, because the limit for fade depends
        // on it: a tone of 0.5 seconds allows a fade of up to 0.25.
        auto length = parseNumber(t[3].text);
        if (!length || *length <= 0 || *length > 10) {
            diag.error(at, "tone: \"" + t[3].text + "\" is not a length of more than 0 and at most 10 seconds");
            return;
        }
        tone.length = *length;
        for (std::size_t i = 4; i < t.size(); ++i) {
            const std::string key = t[i].key();
            auto v = parseNumber(t[i].value());
            if (key == "at" && v && *v >= 0 && *v <= 10) {
                tone.at = *v;
            } else if (key == "gain" && v && *v >= -60 && *v <= 20) {
                tone.gain = *v;
            } else if (key == "fade" && v && *v >= 0 && *v * 2 <= tone.length) {
                tone.fade = *v;
            } else {
                diag.error(at, "tone: \"" + t[i].text +
                                   "\" is not at=S (0 to 10), gain=DB (-60 to 20) or fade=S (at most half the length)");
                return;
            }
        }
        // A fade given on the line already fits; this cuts down the default of Tone when no fade
        // was given and the tone is short.
        tone.fade = std::min(tone.fade, tone.length / 2);
        effect().tones.push_back(tone);
    }
};

// The lines of one source file, with the name that messages use for it.
struct FileReading {
    std::vector<RawLine> lines;
    std::string shown;
};

bool openSource(const fs::path& contentDir, const std::string& rel, const Show& show, Diagnostics& diag,
                const SourcePos& from, FileReading& f) {
    f.shown = show(rel);
    std::string error;
    if (!readSourceLines((contentDir / rel).string(), f.lines, error)) {
        diag.error(from.file.empty() ? SourcePos{f.shown, 0} : from, f.shown + " " + error);
        return false;
    }
    return true;
}

// The returned function refers to `vars` and does not copy it, so the map must outlive it. An
// unknown name gives nullopt, which is different from a variable set to empty text.
VariableLookup lookupIn(const Variables& vars) {
    return [&vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// movie NAME scene=FILE [name=value...]: fills `m` but for its output path.
bool movieStatement(Diagnostics& diag, const SourcePos& at, const std::vector<Token>& t, MovieDef& m) {
    // The scene must come straight after the name; it is not looked for among the later name=value
    // pairs.
    if (t.size() < 3 || t[1].isPair() || t[2].key() != "scene" || t[2].value().empty()) {
        diag.error(at, "movie needs a name and a scene: movie NAME scene=FILE [name=value...]");
        return false;
    }
    if (!isSafePath(t[1].text) || !isSafePath(t[2].value())) {
        diag.error(at, "movie: names and scene files are paths inside their folders");
        return false;
    }
    // From here on `m` is being filled, and a bad pair further on leaves it half done. Callers
    // drop it when the result is false.
    m.scene = t[2].value();
    m.where = at;
    for (std::size_t i = 3; i < t.size(); ++i) {
        if (!t[i].isPair() || !isPlainName(t[i].key())) {
            diag.error(at, "movie: \"" + t[i].text + "\" is not name=value");
            return false;
        }
        // A name given twice on the line keeps its last value.
        m.vars[t[i].key()] = t[i].value();
    }
    return true;
}

// Reads one lesson file into `lesson`, `lessonSounds` and `movies`. Of `volume` it uses only the
// globals, and the caller decides whether the results are taken over.
void readLesson(const fs::path& contentDir, const std::string& rel, const std::string& into, const Show& show,
                Diagnostics& diag, VolumeDef& volume, std::vector<SoundDef>& lessonSounds, Lesson& lesson,
                std::vector<MovieDef>& movies) {
    FileReading f;
    if (!openSource(contentDir, rel, show, diag, {}, f)) return;
    lesson.where = SourcePos{f.shown, 1};
    // A private copy, so what this lesson sets can't reach another lesson. `vars` serves lookups
    // while reading; lesson.vars gathers only what the lesson itself defines.
    Variables vars = volume.globals;
    std::vector<Token> t;
    SoundReader sounds(diag, "", lessonSounds);
    bool complained = false;
    for (const RawLine& raw : f.lines) {
        SourcePos at{f.shown, raw.number};
        if (!readStatement(raw, at, lookupIn(vars), diag, t) || t.empty()) continue;
        const std::string& word = t[0].text;
        // Number 0 means "not given yet". Output paths are built from the number, so nothing else
        // is accepted before it, and `complained` keeps this to one message instead of one for
        // each line.
        if (lesson.number == 0 && word != "lesson") {
            if (!complained) diag.error(at, "a lesson file starts with its number: lesson N");
            complained = true;
            continue;
        }
        // These words are tested before the sound reader sees the line, so a set or theme between
        // effect and end works as usual and the effect stays open.
        if (word == "lesson") {
            auto n = t.size() == 2 ? parseWhole(t[1].text) : std::nullopt;
            // Tested before the new number is judged: a second lesson line is refused whatever it
            // says, and the first number stays.
            if (lesson.number != 0) {
                diag.error(at, "the lesson's number is given twice");
                continue;
            }
            if (!n || *n < 1 || *n > 99) {
                diag.error(at, "lesson needs its number: lesson N (1 to 99)");
                complained = true;
                continue;
            }
            lesson.number = static_cast<int>(*n);
            // The prefix and number are joined directly: into "Volume1/lession" and number 3 give
            // "Volume1/lession3/", and the sounds go to "Volume1/lession3/Sounds/".
            lesson.folder = into + std::to_string(lesson.number) + "/";
            lesson.where = at;
            vars["lesson"] = std::to_string(lesson.number);
            sounds.folder = lesson.folder + "Sounds/";
        } else if (word == "theme") {
            std::string theme;
            for (std::size_t i = 1; i < t.size(); ++i) theme += (i > 1 ? " " : "") + t[i].text;
            if (theme.empty()) {
                diag.error(at, "theme needs its words: theme Rainbow balloons");
                continue;
            }
            vars["theme"] = theme;
            lesson.vars["theme"] = theme;
        } else if (word == "set") {
            if (t.size() < 2 || t[1].isPair() || !isPlainName(t[1].text)) {
                diag.error(at, "set needs a variable name: set NAME VALUE...");
                continue;
            }
            std::string value;
            for (std::size_t i = 2; i < t.size(); ++i) value += (i > 2 ? " " : "") + t[i].text;
            vars[t[1].text] = value;
            lesson.vars[t[1].text] = value;
        } else if (word == "movie") {
            MovieDef m;
            if (!movieStatement(diag, at, t, m)) continue;
            if (lesson.number == 0) continue;
            m.out = lesson.folder + t[1].text + ".movie";
            // Set after the pairs of the statement, so it replaces a movie=... written there.
            m.vars["movie"] = t[1].text;
            auto same = std::find_if(movies.begin(), movies.end(), [&](const MovieDef& o) { return o.out == m.out; });
            if (same != movies.end()) {
                diag.error(at, "movie " + t[1].text + " is listed twice (first at " + same->where.text() + ")");
                continue;
            }
            movies.push_back(std::move(m));
        } else if (!sounds.statement(at, t)) {
            diag.error(at, "unknown statement \"" + word + "\" in a lesson (lesson, theme, set, movie, say, effect)");
        }
    }
    sounds.finish();
    if (lesson.number == 0 && !complained) diag.error(SourcePos{f.shown, 0}, "the file does not say its lesson number");
    // Written last, so a "set lesson ..." in the file does not change the number handed on with
    // the lesson.
    lesson.vars["lesson"] = std::to_string(lesson.number);
    if (!lesson.vars.count("theme") && lesson.number != 0)
        diag.error(lesson.where, "the lesson has no theme (theme WORDS...)");
}

// Appends the sounds of one file to `out`. Variables come from `vars` alone, as a sounds file has
// no set statement. For lesson-sounds the file is read again for each lesson, so a mistake in it
// is reported as many times.
void readSoundFile(const fs::path& contentDir, const std::string& rel, const std::string& folder,
                   const Variables& vars, const Show& show, Diagnostics& diag, const SourcePos& from,
                   std::vector<SoundDef>& out) {
    FileReading f;
    if (!openSource(contentDir, rel, show, diag, from, f)) return;
    SoundReader sounds(diag, folder, out);
    std::vector<Token> t;
    for (const RawLine& raw : f.lines) {
        SourcePos at{f.shown, raw.number};
        if (!readStatement(raw, at, lookupIn(vars), diag, t) || t.empty()) continue;
        if (!sounds.statement(at, t))
            diag.error(at, "unknown statement \"" + t[0].text + "\" in a sounds file (say, effect)");
    }
    sounds.finish();
}

}  // namespace

// Counts words up to each '.', '!' or '?' and returns the largest count. "Hi! Tap the red one."
// gives 1, then 4, so 4. An apostrophe does not split a word, but a hyphen does.
int longestSentenceWords(const std::string& text) {
    int longest = 0, words = 0;
    bool inWord = false;
    for (char c : text) {
        // Bytes from 0x80 up count as letters, so an accented UTF-8 letter does not break its word
        // in two.
        bool letter = std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || static_cast<unsigned char>(c) >= 0x80;
        if (letter && !inWord) ++words;
        inWord = letter;
        if (c == '.' || c == '!' || c == '?') {
            longest = std::max(longest, words);
            words = 0;
        }
    }
    // Takes in a last sentence that has no closing mark.
    return std::max(longest, words);
}

// Adds to `volume` without clearing it, so pass a fresh one. Returns true when this call added no
// error; errors already in `diag` don't matter. After false, `volume` may be partly filled.
bool readVolume(const fs::path& contentDir, Diagnostics& diag, const Show& show, VolumeDef& volume) {
    const std::size_t before = diag.errorCount();
    FileReading f;
    if (!openSource(contentDir, "volume.txt", show, diag, {}, f)) return false;

    struct Pending {
        SourcePos at;
        std::vector<Token> tokens;
    };
    std::vector<Pending> later;  // statements that need the lessons read first
    std::vector<Token> t;
    std::string lessonsDir, lessonsInto;
    SourcePos lessonsAt;
    for (const RawLine& raw : f.lines) {
        SourcePos at{f.shown, raw.number};
        // Variables are looked up as the file is read, so a set takes effect only on the lines
        // below it.
        if (!readStatement(raw, at, lookupIn(volume.globals), diag, t) || t.empty()) continue;
        const std::string& word = t[0].text;
        if (word == "voice") {
            if (t.size() < 2 || t[1].isPair()) {
                diag.error(at, "voice needs a festival voice name: voice cmu_us_slt_arctic_hts [rate=0.5-1.5]");
                continue;
            }
            volume.voice.name = t[1].text;
            volume.voice.where = at;
            for (std::size_t i = 2; i < t.size(); ++i) {
                auto v = parseNumber(t[i].value());
                // Also rejects other keys: anything after the name that is not a rate within the
                // limits is an error.
                if (t[i].key() == "rate" && v && *v >= SlowestRate && *v <= FastestRate)
                    volume.voice.rate = *v;
                else
                    diag.error(at, "voice: \"" + t[i].text + "\" is not rate=0.5-1.5 (the pace of the voice; 1 is its own)");
            }
            // The name goes into festival's Scheme as part of a symbol: letters, digits and _ only.
            bool plain = std::all_of(volume.voice.name.begin(), volume.voice.name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            });
            if (!plain)
                diag.error(at, "voice: \"" + volume.voice.name +
                                   "\" is not a festival voice name (letters, digits and _, as cmu_us_slt_arctic_hts)");
        } else if (word == "palette") {
            // A bad colour is reported by itself, and the others on the line are still added.
            for (std::size_t i = 1; i < t.size(); ++i) {
                auto c = parseColor(t[i].text);
                if (!c)
                    diag.error(at, "palette: \"" + t[i].text + "\" is not a colour #RRGGBB");
                else
                    volume.palette.insert(*c);
            }
        } else if (word == "set") {
            if (t.size() < 2 || t[1].isPair() || !isPlainName(t[1].text)) {
                diag.error(at, "set needs a variable name: set NAME VALUE...");
                continue;
            }
            std::string value;
            for (std::size_t i = 2; i < t.size(); ++i) value += (i > 2 ? " " : "") + t[i].text;
            volume.globals[t[1].text] = value;
        } else if (word == "lessons") {
            if (t.size() != 3 || t[1].isPair() || t[2].key() != "into" || !isSafePath(t[1].text) ||
                !isSafePath(t[2].value())) {
                diag.error(at, "lessons needs the folder of lesson files and the prefix of lesson folders: "
                               "lessons lessons into=Volume1/lession");
                continue;
            }
            if (!lessonsDir.empty()) {
                diag.error(at, "lessons is given twice (first at " + lessonsAt.text() + ")");
                continue;
            }
            lessonsDir = t[1].text;
            lessonsInto = t[2].value();
            lessonsAt = at;
        } else if (word == "movie" || word == "sounds" || word == "lesson-sounds") {
            // Copies the tokens, since `t` is reused for the next line. Their variables were
            // looked up with the globals set so far, before the lessons add theirs.
            later.push_back({at, t});
        } else {
            diag.error(at, "unknown statement \"" + word + "\" in volume.txt (voice, palette, set, movie, sounds, lessons, "
                           "lesson-sounds)");
        }
    }

    // The lessons, in the order of their numbers.
    std::vector<std::pair<Lesson, std::vector<SoundDef>>> lessons;
    // Runs after all of volume.txt was read, so lessons see every global, even one set below the
    // lessons line.
    if (!lessonsDir.empty()) {
        std::vector<std::string> files;
        std::error_code ec;
        // The error_code forms don't throw: a folder that can't be opened or read on ends the
        // loop, and `ec` is checked after it.
        for (auto it = fs::directory_iterator(contentDir / lessonsDir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            if (std::error_code fileError; it->is_regular_file(fileError) && it->path().extension() == ".lesson")
                files.push_back(lessonsDir + "/" + it->path().filename().string());
        if (ec) diag.error(lessonsAt, "lessons: the folder " + show(lessonsDir) + " cannot be read");
        // Directory order is not fixed; sorting by name makes the order of messages and movies
        // repeatable.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            Lesson lesson;
            std::vector<SoundDef> sounds;
            std::vector<MovieDef> movies;
            readLesson(contentDir, file, lessonsInto, show, diag, volume, sounds, lesson, movies);
            // Every way to end with number 0 has already reported an error, so the lesson is
            // dropped here without another one.
            if (lesson.number == 0) continue;
            auto same = std::find_if(lessons.begin(), lessons.end(),
                                     [&](const auto& l) { return l.first.number == lesson.number; });
            if (same != lessons.end()) {
                diag.error(lesson.where, "lesson " + std::to_string(lesson.number) + " is described twice (also in " +
                                             same->first.where.text() + ")");
                continue;
            }
            for (MovieDef& m : movies) {
                // Starts from the lesson's variables and lays the movie's own over them, so a
                // value on the movie line beats the lesson's.
                Variables vars = lesson.vars;
                for (auto& [k, v] : m.vars) vars[k] = v;
                m.vars = std::move(vars);
                volume.movies.push_back(std::move(m));
            }
            lessons.push_back({std::move(lesson), std::move(sounds)});
        }
        // Name order puts "10.lesson" before "2.lesson", so the lessons are sorted again by
        // number. Their movies were added above and keep the order of the file names.
        std::sort(lessons.begin(), lessons.end(), [](const auto& a, const auto& b) { return a.first.number < b.first.number; });
    }
    for (const auto& [lesson, sounds] : lessons) {
        for (const auto& [name, value] : lesson.vars)
            volume.globals["lesson" + std::to_string(lesson.number) + "." + name] = value;
    }

    for (const Pending& p : later) {
        const auto& w = p.tokens;
        const std::string& word = w[0].text;
        if (word == "movie") {
            MovieDef m;
            if (!movieStatement(diag, p.at, w, m)) continue;
            m.out = w[1].text;
            // ".movie" has 6 characters, so 7 is the least that leaves room for a name.
            if (m.out.size() < 7 || m.out.compare(m.out.size() - 6, 6, ".movie") != 0) {
                diag.error(p.at, "movie: the file name \"" + m.out + "\" must end in .movie");
                continue;
            }
            // The movie variable is the file name without folders and ending: "Volume1/Menu.movie"
            // gives "Menu".
            std::string base = m.out.substr(m.out.rfind('/') == std::string::npos ? 0 : m.out.rfind('/') + 1);
            m.vars["movie"] = base.substr(0, base.size() - 6);
            volume.movies.push_back(std::move(m));
        } else if (word == "sounds") {
            if (w.size() != 3 || !isSafePath(w[1].text) || !isSafePath(w[2].text)) {
                diag.error(p.at, "sounds needs the output folder and the sounds file: sounds Volume1/Shared/Sounds FILE");
                continue;
            }
            // Reads straight into volume.sounds, so a name already defined by an earlier sounds
            // statement for the same folder is reported while reading.
            readSoundFile(contentDir, w[2].text, w[1].text + "/", volume.globals, show, diag, p.at, volume.sounds);
        } else {
            if (w.size() != 2 || !isSafePath(w[1].text)) {
                diag.error(p.at, "lesson-sounds needs one sounds file: lesson-sounds FILE");
                continue;
            }
            // The same statements for every lesson, with its variables; a lesson's own sound of
            // the same name wins.
            for (auto& [lesson, own] : lessons) {
                Variables vars = volume.globals;
                // A lesson's variables replace globals of the same name.
                for (const auto& [k, v] : lesson.vars) vars[k] = v;
                // A separate list, so that a clash with the lesson's own sounds is settled quietly
                // below and not reported by SoundReader as a duplicate.
                std::vector<SoundDef> defaults;
                readSoundFile(contentDir, w[1].text, lesson.folder + "Sounds/", vars, show, diag, p.at, defaults);
                for (SoundDef& d : defaults) {
                    bool overridden = std::any_of(own.begin(), own.end(), [&](const SoundDef& s) { return s.out == d.out; });
                    // Sounds kept here count as the lesson's own from now on, so with two
                    // lesson-sounds files the first one to define a name is used.
                    if (!overridden) own.push_back(std::move(d));
                }
            }
        }
    }
    // Done last, when the lesson-sounds statements have completed each list. Lesson sounds
    // therefore follow the shared ones, in order of lesson number.
    for (auto& [lesson, sounds] : lessons) {
        for (SoundDef& s : sounds) volume.sounds.push_back(std::move(s));
        volume.lessons.push_back(lesson);
    }

    // One output, one source.
    std::map<std::string, SourcePos> outputs;
    // Movies and sounds share one map, so this also finds clashes between volume.txt and a lesson,
    // which the checks made while reading can't see. emplace keeps the first entry, and the
    // message points back to it.
    for (const MovieDef& m : volume.movies) {
        auto [it, fresh] = outputs.emplace(m.out, m.where);
        if (!fresh) diag.error(m.where, m.out + " is made twice (also at " + it->second.text() + ")");
    }
    for (const SoundDef& s : volume.sounds) {
        auto [it, fresh] = outputs.emplace(s.out, s.where);
        if (!fresh) diag.error(s.where, s.out + " is made twice (also at " + it->second.text() + ")");
    }
    return diag.errorCount() == before;
}

}  // namespace builder
