#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ArtLibrary.h"
#include "Diagnostics.h"
#include "Scene.h"
#include "SourceText.h"

namespace builder {

using Variables = std::map<std::string, std::string>;

// Reads scene files (content/scenes/*.scene), the description of one movie:
//
//   use common.scene                       definitions of another scene file
//   set NAME VALUE...                      a variable for the lines below
//   default NAME VALUE...                  the same, unless it is set already
//   shape ID art=PICTURE [param=value...]  a picture of the library as a shape
//   symbol ID [frames=N] [class=C] [variant=V]
//     label NAME FRAME
//     stop FRAME...      play FRAME...
//     goto FRAME TARGET  (show TARGET and stop)   loop FRAME TARGET  (play on from TARGET)
//     sound FRAME PATH...
//     place [NAME] WHAT [property=value...]      a layer of one keyframe at frame 1
//     layer [NAME]
//       key FRAME [NAME] [WHAT] [property=value...]   (inherits the layer's previous key)
//       key FRAME empty
//   end
//   root ID
//
// WHAT is symbol=ID, shape=ID, art=PICTURE{param=value,...} or text="...".
// docs/authoring.md describes every property.
class SceneParser {
public:
    SceneParser(std::filesystem::path scenesDir, Diagnostics& diag, std::function<std::string(const std::string&)> show);

    // Reads the scene file `file` (relative to the scenes folder) with the given
    // variables. Every fault is reported; false when there was one.
    bool read(const std::string& file, const Variables& vars, Scene& scene);

    // The variables as they stood at the end of the last read.
    const Variables& variables() const { return m_vars; }

private:
    struct KeyState;
    struct Context;

    bool readFile(const std::string& file, Scene& scene, bool top);
    void statement(Context& cx, const std::vector<Token>& t);
    void symbolStatement(Context& cx, const std::vector<Token>& t);
    void finishSymbol(Context& cx);
    bool applyProps(Context& cx, const std::vector<Token>& t, std::size_t from, KeyState& k, bool& whatGiven);
    bool finishKey(Context& cx, KeyState& k, stage::Placement& out);
    void resolve(Scene& scene);
    std::optional<std::string> lookup(const std::string& name) const;

    std::filesystem::path m_dir;
    Diagnostics& m_diag;
    std::function<std::string(const std::string&)> m_show;
    Variables m_vars;
    std::set<std::string> m_used;
    std::vector<std::string> m_stack;
};

}  // namespace builder
