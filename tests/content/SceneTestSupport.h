#pragma once

#include <string>

#include "ContentTestSupport.h"
#include "builder/ArtLibrary.h"
#include "builder/Diagnostics.h"
#include "builder/SceneParser.h"

namespace content_testing {

// A content folder with one picture (art/dot.svg), in which scene files are
// written and read as the builder reads them.
struct SceneFixture {
    TempDir tmp;
    builder::Diagnostics diag;
    builder::ArtLibrary art;
    builder::SceneParser parser;

    SceneFixture()
        : art(tmp.dir / "art", diag, [](const std::string& rel) { return rel; }),
          parser(tmp.dir / "scenes", diag, [](const std::string& rel) { return rel; }) {
        tmp.write("art/dot.svg", kDotSvg);
    }

    // Reads scenes/<file> written with `text`; true when it had no fault.
    bool read(const std::string& text, builder::Scene& scene, const builder::Variables& vars = {},
              const std::string& file = "test.scene") {
        tmp.write("scenes/" + file, text);
        return parser.read(file, vars, scene);
    }
};

}  // namespace content_testing
