#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stage/movie/MovieData.h"
#include "stage/scene/Node.h"

namespace stage {

class Stage;

// One loaded copy of a movie: what its clips share. Frame sounds started by the
// movie's clips belong to it, so that unloading the movie ends them.
struct MovieInstance {
    std::shared_ptr<const MovieData> data;
    Stage* stage = nullptr;
    std::uint64_t id = 0;  // owner of the movie's frame sounds
    bool unloaded = false;
};

// What a clip of a symbol is made from.
struct ClipInit {
    std::shared_ptr<MovieInstance> movie;
    const SymbolDef* symbol = nullptr;
    int depth = 0;  // nesting below the movie's root clip
};

// A node with children and a timeline. A clip made by code (no symbol) has one
// empty frame.
class Clip : public Node {
public:
    Clip();
    explicit Clip(const ClipInit& init);
    ~Clip() override;

    // Timeline.
    int currentFrame() const { return m_frame; }
    int frameCount() const;
    std::string currentLabel() const;   // the label of the current frame, or empty
    int frameOfLabel(const std::string& label) const;  // 0 when there is no such label
    bool isPlaying() const { return m_playing; }
    void play();
    void stop();
    // Jumps run the actions and sounds of the frame jumped to, even when it is
    // the current one. An unknown label or a frame out of range writes one line
    // to the debug trace and changes nothing.
    void showFrame(int frame);
    void showFrame(const std::string& label);
    void playFrom(int frame);
    void playFrom(const std::string& label);
    // Stops this clip and every clip below it.
    void stopAll();

    // Code run when a frame is entered, after the frame's own actions.
    void addFrameScript(int frame, std::function<void()> fn);

    const SymbolDef* symbol() const { return m_symbol; }
    int variant() const { return m_symbol ? m_symbol->variant : 0; }
    const std::shared_ptr<MovieInstance>& movie() const { return m_movie; }

    Ptr freshInstance() const override;

    // One tick of the playhead, called by the stage for every displayed clip.
    // Returns whether the clip is animating (it will move on at the next tick).
    // Clips of a movie that was unloaded no longer move.
    bool advance();

protected:
    // Called after the actions of each frame entered. Content classes override it.
    virtual void onFrameEntered(int /*frame*/) {}

private:
    struct LayerState {
        std::weak_ptr<Node> child;
        int run = -1;  // index of the first keyframe of the run that placed `child`
        int key = -1;  // the keyframe applied last
    };
    void enterFrame(int frame);
    void updateLayers(int frame);
    std::size_t insertionIndexForLayer(std::size_t layer) const;
    std::shared_ptr<Node> instantiate(const Placement& p);
    int targetFrame(const FrameAction& a) const;
    Stage* anyStage() const;
    void trace(const std::string& line) const;
    void holdFirstFrame();
    friend std::shared_ptr<Clip> instantiateSymbol(const std::string&, const std::shared_ptr<MovieInstance>&, int);

    std::shared_ptr<MovieInstance> m_movie;
    const SymbolDef* m_symbol = nullptr;
    int m_depth = 0;
    int m_frame = 1;
    bool m_playing = true;
    int m_entering = 0;  // nesting of enterFrame, to bound jumps made by frame actions
    // A clip that code jumped or created between ticks shows that frame for one
    // frame before it advances: it skips the advance pass with this number.
    std::uint64_t m_holdPass = 0;
    std::vector<LayerState> m_layers;
    std::map<int, std::vector<std::function<void()>>> m_scripts;
};

// Makes the node that a placement describes, binding registered classes.
std::shared_ptr<Node> instantiatePlacement(const Placement& p, const std::shared_ptr<MovieInstance>& movie,
                                           int depth);
// Makes a clip of a symbol of the movie (its class bound when registered).
std::shared_ptr<Clip> instantiateSymbol(const std::string& id, const std::shared_ptr<MovieInstance>& movie,
                                        int depth);

}  // namespace stage
