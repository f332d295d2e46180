#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ArtLibrary.h"
#include "Diagnostics.h"
#include "Scene.h"

namespace builder {

// The movie file of a scene: only the symbols and shapes that its root reaches,
// every keyframe written in full, keys in a fixed order, so that the same scene
// always gives the same bytes. `sounds` receives the frame sounds of the symbols
// written, with the lines that named them.
std::optional<std::string> writeMovie(const Scene& scene, ArtLibrary& art, Diagnostics& diag,
                                      std::vector<SceneRef>& sounds);

}  // namespace builder
