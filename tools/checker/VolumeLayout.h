#pragma once

#include <string>
#include <vector>

#include "Tovrane/Requirements.h"

namespace checker {

// What the volume's folder tree holds, whatever the code: the main movie, the
// feedback clips, and in every lesson folder the menu and the eight screens.
struct VolumeLayout {
    static constexpr int Lessons = 20;
    static constexpr const char* Main = "main.movie";
    static constexpr const char* Volume = "Volume1/";

    // Every movie the volume must hold, relative to the application folder.
    static std::vector<std::string> expectedMovies();
    static std::vector<std::string> feedbackMovies();
    // The class a movie's root is bound to, from its file name ("" for a plain root).
    static std::string expectedClass(const std::string& movie);
    static bool isFeedback(const std::string& movie);
    // The classes that movies of the volume bind.
    static std::vector<std::string> knownClasses();
    // The names of the buttons a child taps (btn0 to btn9 are the home screen's lesson buttons).
    static const std::vector<std::string>& buttonNames();
    static const std::vector<std::string>& standardButtons();
};

// The needs that follow from the folder tree and the screen kinds alone, for
// the classes that the shell has not declared (yet): the same form as the
// shell's own declarations, so that the checker treats both alike.
void declareVolumeBaseline(Tovrane::RequirementRegistry& registry);

}  // namespace checker
