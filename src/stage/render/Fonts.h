#pragma once

#include <string>
#include <vector>

#include "stage/movie/MovieData.h"

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;

namespace stage {

// How the text of a field lies in its box once laid out, in the field's own units.
struct TextLayout {
    Rect ink;                             // the drawn pixels
    Rect logical;                         // the lines' boxes: their full height, ascent to descent
    std::string text;                     // the text as laid out (made valid UTF-8)
    std::vector<std::size_t> lineStarts;  // byte offsets into `text`, one for each line
};

// The fonts of text fields: a private font configuration that holds only the
// volume's font, with hinting off and grey antialiasing, so that text is laid
// out and drawn the same on every machine. Used on one thread at a time (it may
// be made and warmed on another, and handed over).
class Fonts {
public:
    // The folder the build names for the volume's font.
    static std::string defaultFontDir();

    // When the folder holds no usable font, error() says so and the system's
    // font configuration is used instead.
    explicit Fonts(const std::string& fontDir = defaultFontDir());
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    bool privateFont() const { return m_private; }
    // One line for the debug trace, empty when the volume's font was found.
    const std::string& error() const { return m_error; }
    // The family that text fields get, whatever family they ask for.
    const std::string& family() const { return m_family; }

    // Draws the text of `def` in the current user space of `cr` (stage units),
    // laid out in its box and clipped to it.
    void drawText(cairo_t* cr, const TextDef& def) const;
    // The extent of the laid-out text in the same units (without the clip).
    Rect inkExtents(const TextDef& def) const;
    // The layout that drawText draws (without the clip).
    TextLayout layOut(const TextDef& def) const;
    // Lays out and draws a line once, off screen, so that the first text of a
    // screen does not wait for the font files to be read and set up.
    void warmUp() const;

    // Lets pango's loading thread finish and releases pango's default font map,
    // so that leak checks see a clean exit. Call once at exit, after every Fonts
    // and Renderer is gone and no text will be drawn again.
    static void resetAtExit();

private:
    PangoFontMap* m_map = nullptr;
    PangoContext* m_context = nullptr;
    bool m_private = false;
    std::string m_error;
    std::string m_family = "Andika";
};

}  // namespace stage
