#pragma once

#include <map>
#include <string>
#include <vector>

#include "ArtLibrary.h"
#include "Diagnostics.h"
#include "stage/movie/MovieData.h"

namespace builder {

// One movie as its scene files describe it, before it is written out: the
// runtime's own definitions, with where each came from so that a fault found
// later (an unknown symbol, a sound nobody makes) can name its line.

struct SceneRef {
    std::string id;
    SourcePos where;
};

struct SceneShape {
    std::string id;
    ArtRef art;
    SourcePos where;
};

struct SceneSymbol {
    stage::SymbolDef def;
    SourcePos where;
    std::vector<SceneRef> symbolRefs;
    std::vector<SceneRef> shapeRefs;
    std::vector<SceneRef> soundRefs;  // paths relative to the movie's folder
};

struct Scene {
    std::map<std::string, SceneSymbol> symbols;
    std::map<std::string, SceneShape> shapes;
    std::string root;
    SourcePos rootWhere;
};

}  // namespace builder
