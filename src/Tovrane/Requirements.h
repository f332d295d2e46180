#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {
class Node;
}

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
    // Objects a child taps or drags (paths as above): each must be big enough
    // for a finger at rest.
    std::vector<std::string> touched;
    // A piece and the slot (area) where it belongs: the piece must not start in
    // the slot's box, and a finger must be able to bring it there.
    struct Slot {
        std::string piece, slot;
        bool operator==(const Slot&) const = default;
    };
    std::vector<Slot> slots;
    // The screen's judgement as its check button would give it, asked of the
    // screen's root on display at rest; an untouched screen must not pass.
    // Empty when the screen judges nothing (nullopt: nothing to judge).
    std::function<std::optional<bool>(stage::Node& root)> untouchedVerdict;
    void touch(const std::string& path) {
        for (const auto& t : touched)
            if (t == path) return;
        touched.push_back(path);
    }
    void slot(const std::string& piece, const std::string& area) {
        for (const auto& s : slots)
            if (s.piece == piece && s.slot == area) return;
        slots.push_back({piece, area});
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
