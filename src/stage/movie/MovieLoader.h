#pragma once

#include <memory>
#include <string>

#include "stage/scene/Node.h"

namespace stage {

class Clip;
class Stage;
struct MovieInstance;

// A container whose one child, once loaded, is a movie's root clip. Loading reads
// and parses the file off the main thread; completion ("complete", not bubbling)
// is delivered on the main thread at the start of a tick. A missing or broken file
// writes one line to the debug trace and never completes; the loader sends
// "failed" (not bubbling) instead, at the same point of a tick.
class MovieLoader : public Node {
public:
    explicit MovieLoader(Stage& stage) : Node(NodeKind::Loader), m_owner(&stage) {}
    ~MovieLoader() override;

    // Starts loading a path relative to the application folder. A loader that is
    // already loading or loaded is unloaded first.
    void load(const std::string& path);
    // Stops the movie's timelines (every clip of the movie, wherever it lies now)
    // and frame sounds, and drops the content; a load still under way is abandoned.
    void unload();

    const std::string& path() const { return m_path; }
    bool loading() const { return m_requestId != 0; }
    // Whether the last load ended without a movie (it never completes).
    bool failed() const { return m_failed; }
    std::shared_ptr<Clip> content() const;

    Ptr freshInstance() const override;

private:
    friend class Stage;
    void complete(std::shared_ptr<MovieInstance> movie, std::shared_ptr<Clip> root);
    void fail();

    Stage* m_owner;
    std::string m_path;
    std::uint64_t m_requestId = 0;
    std::shared_ptr<MovieInstance> m_movie;
    // The movie's root, wherever code has moved it since, so that unloading stops it.
    std::weak_ptr<Clip> m_root;
    bool m_failed = false;
};

}  // namespace stage
