#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tovrane/Requirements.h"

namespace stage {
class ClassRegistry;
class Clip;
class Node;
class Stage;
struct MovieData;
}  // namespace stage

namespace checker {

class TextLooks;

// One thing a movie lacks: "file: object: what is missing".
struct Gap {
    std::string file;
    std::string object;  // "-" when the gap is about the file as a whole
    std::string what;

    std::string text() const { return file + ": " + object + ": " + what; }
    bool operator<(const Gap& o) const { return text() < o.text(); }
    bool operator==(const Gap& o) const { return text() == o.text(); }
};

struct CheckOptions {
    std::filesystem::path app;  // the application folder
    // What the code declares it needs, per class and variant; classes it does
    // not know are checked against the volume's own baseline.
    const Tovrane::RequirementRegistry* requirements = nullptr;
    // Binds the classes that movies name. Without it, every class the volume
    // uses is bound to a stand-in, so that unknown names are still caught.
    std::function<void(stage::ClassRegistry&)> registerClasses;
    // Whether to check the looks of what each movie shows at rest: its buttons (size,
    // holes, safe area, same place everywhere) and its text on the pictures under it.
    // What every text defines (its fit in its box, its words) is checked always.
    bool checkButtons = true;
};

// Loads every movie of a built volume with the runtime and proves that it holds
// what the code that drives it needs: the named objects with their frames,
// labels and text fields, every sound the code can ask for, every sound its own
// frames play, the classes it binds; and that the buttons a child taps are big,
// whole and where they belong.
class VolumeChecker {
public:
    explicit VolumeChecker(CheckOptions options);
    ~VolumeChecker();

    std::vector<Gap> run();
    int moviesChecked() const { return m_movies; }
    int soundsChecked() const { return static_cast<int>(m_soundsSeen.size()); }

private:
    struct ButtonPlace;

    void checkMovie(const std::string& movie);
    void checkNeeds(const std::string& movie, const std::string& where, const stage::Clip& clip,
                    const Tovrane::MovieNeeds& needs, const std::string& folder);
    void checkSound(const std::string& movie, const std::string& object, const std::string& folder,
                    const std::string& path);
    void checkFrameSounds(const std::string& movie, const stage::MovieData& data);
    void checkFeedback(const std::string& movie, const stage::MovieData& data);
    void checkButtons(const std::string& movie, const stage::Clip& root, bool screen);
    void checkButtonPlaces();
    Tovrane::MovieNeeds needsOf(const std::string& className, int variant) const;
    void gap(const std::string& file, const std::string& object, const std::string& what);

    CheckOptions m_options;
    Tovrane::RequirementRegistry m_baseline;
    std::unique_ptr<stage::Stage> m_stage;
    std::vector<Gap> m_gaps;
    int m_movies = 0;
    std::vector<std::string> m_soundsSeen;
    std::vector<ButtonPlace> m_places;
    std::unique_ptr<TextLooks> m_text;
};

}  // namespace checker
