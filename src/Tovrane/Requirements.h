#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tovrane {

// What a controller or a mechanic needs to find in the movie it drives. Each
// controller declares its own needs, per variant, next to its code, so that the
// volume checker proves every movie against the code that will drive it.
struct NeededObject {
    std::string path;                 // names from the movie's root clip down, separated by '/'
    int minFrames = 0;                // at least this many frames (0: any)
    std::vector<std::string> labels;  // frame labels it must carry
    bool textField = false;           // it must be a text field (or hold one named "txt" when path ends in "/txt")
};

struct MovieNeeds {
    std::vector<NeededObject> objects;
    // Adds a needed object once: one already declared keeps its place, its
    // frames raised to the larger need and a text field once either asks for it.
    void need(const std::string& path, int minFrames = 0, bool textField = false) {
        for (auto& o : objects) {
            if (o.path != path) continue;
            if (minFrames > o.minFrames) o.minFrames = minFrames;
            o.textField = o.textField || textField;
            return;
        }
        NeededObject o;
        o.path = path;
        o.minFrames = minFrames;
        o.textField = textField;
        objects.push_back(std::move(o));
    }
    // Sound files the controller can ask for, relative to the movie's own folder
    // (a lesson folder): "Sounds/TanMi1_Intro.mp3", "../Shared/Sounds/TanMi1_Title.mp3".
    std::vector<std::string> sounds;
};

// Class name of a movie's root symbol -> its needs for a variant.
class RequirementRegistry {
public:
    using Declare = std::function<void(int variant, MovieNeeds& needs)>;

    void add(const std::string& className, Declare declare) { m_declare[className] = std::move(declare); }
    bool knows(const std::string& className) const { return m_declare.count(className) != 0; }
    MovieNeeds needsOf(const std::string& className, int variant) const {
        MovieNeeds n;
        auto it = m_declare.find(className);
        if (it != m_declare.end()) it->second(variant, n);
        return n;
    }

private:
    std::unordered_map<std::string, Declare> m_declare;
};

}  // namespace Tovrane
