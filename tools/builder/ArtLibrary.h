#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace builder {

// A picture of the art library with the parameters chosen for one use:
// "things/balloon{body=#2D63FA,tie=#E60027}" is content/art/things/balloon.svg
// with two of its parameters set.
struct ArtRef {
    std::string name;
    std::map<std::string, std::string> params;

    // The canonical text of the reference (parameters in name order); the same
    // picture with the same parameters always gives the same text.
    std::string key() const;
};
std::optional<ArtRef> parseArtRef(const std::string& text, std::string& why);

// The SVG pictures of content/art/. A picture is an SVG document whose origin is
// its registration point, with parameters written `{{name}}` or
// `{{name:default}}` wherever a value goes (most often a colour):
//   <circle r="40" fill="{{body:#E60027}}" stroke="#3A2E39" stroke-width="5"/>
// A use names the picture and sets some parameters; those it leaves out take
// their defaults, and a parameter without a default must be set.
class ArtLibrary {
public:
    struct Param {
        std::string name;
        std::string fallback;
        bool hasDefault = false;
    };

    // `show` turns a path inside the content folder into the text that messages use.
    ArtLibrary(std::filesystem::path artDir, Diagnostics& diag, std::function<std::string(const std::string&)> show);

    // Colours outside this set are reported as warnings (the volume keeps one palette).
    void setPalette(std::set<unsigned> palette) { m_palette = std::move(palette); }

    // The finished SVG document of a use, checked by the runtime's SVG reader;
    // null after reporting what is wrong (at the use and at the picture).
    std::optional<std::string> instantiate(const ArtRef& ref, const SourcePos& use);

    // Every picture of the library, as names for ArtRef ("things/balloon").
    std::vector<std::string> allNames() const;
    // The parameters a picture declares, or null when it cannot be read.
    const std::vector<Param>* paramsOf(const std::string& name, const SourcePos& use);

private:
    struct Piece {
        std::string text;   // literal text, or the parameter name when `param`
        bool param = false;
    };
    struct Template {
        bool ok = false;
        std::vector<Piece> pieces;
        std::vector<Param> params;
        // Whether its first use was checked for drawing past the viewBox.
        mutable bool edgesChecked = false;
    };

    const Template* load(const std::string& name, const SourcePos& use);
    bool parseTemplate(const std::string& file, const std::string& text, Template& t);
    void lintColors(const std::string& file, const std::string& text);

    std::filesystem::path m_dir;
    Diagnostics& m_diag;
    std::function<std::string(const std::string&)> m_show;
    std::set<unsigned> m_palette;
    std::map<std::string, Template> m_templates;
    std::map<std::string, std::optional<std::string>> m_instances;
};

// Whether a parameter value may go into an SVG document: colours, numbers and
// plain words only, so that no value can break the document open.
bool isSafeParamValue(const std::string& value);

}  // namespace builder
