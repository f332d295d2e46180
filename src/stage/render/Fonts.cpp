#include "stage/render/Fonts.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#ifndef ARTROOM_FONT_DIR
#define ARTROOM_FONT_DIR "/usr/share/fonts/truetype/andika"
#endif

namespace stage {

namespace {

// Space between the box of a text field and its text, in stage units.
constexpr double Gutter = 2;
constexpr double MinFontSize = 1;
constexpr double MaxFontSize = 1000;

// A private configuration with only the fonts of one folder, or null with a reason.
FcConfig* folderConfig(const std::string& dir, std::string& family, std::string& error) {
    FcConfig* config = FcConfigCreate();
    if (!config) {
        error = "text: cannot create a font configuration";
        return nullptr;
    }
    // Files are added one by one: adding a folder would make fontconfig look
    // for a cache folder, which a private configuration does not have.
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        if (entry.is_regular_file(ec) && (ext == ".ttf" || ext == ".otf"))
            files.push_back(entry.path().string());
    }
    if (ec) {
        FcConfigDestroy(config);
        error = "text: cannot read the font folder " + dir;
        return nullptr;
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
    if (!set || set->nfont == 0) {
        FcConfigDestroy(config);
        error = "text: the font folder " + dir + " holds no font";
        return nullptr;
    }
    FcChar8* name = nullptr;
    if (FcPatternGetString(set->fonts[0], FC_FAMILY, 0, &name) == FcResultMatch && name)
        family = reinterpret_cast<const char*>(name);
    return config;
}

// The height of the capitals above the baseline in the layout's font, measured
// on a capital H (digits stand as tall in the volume's font).
double capHeight(PangoContext* context, const PangoFontDescription* desc) {
    PangoLayout* probe = pango_layout_new(context);
    pango_layout_set_font_description(probe, desc);
    pango_layout_set_text(probe, "H", -1);
    PangoRectangle ink;
    pango_layout_get_extents(probe, &ink, nullptr);
    const double baseline = static_cast<double>(pango_layout_get_baseline(probe));
    g_object_unref(probe);
    return (baseline - ink.y) / PANGO_SCALE;
}

// A layout of the text in its box, and where its top left goes relative to the
// box's inner corner (the box less its gutter).
struct Placed {
    PangoLayout* layout = nullptr;
    double x = 0, y = 0;
};

Placed makeLayout(PangoContext* context, const TextDef& def, const std::string& family) {
    Placed placed;
    PangoLayout* layout = pango_layout_new(context);
    placed.layout = layout;
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_weight(desc, def.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    double size = std::isfinite(def.size) ? std::clamp(def.size, MinFontSize, MaxFontSize) : MinFontSize;
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    // Text cut at a byte limit may end inside a character; pango wants whole ones.
    gchar* valid = g_utf8_make_valid(def.text.data(), static_cast<gssize>(def.text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);

    double inner = std::max(0.0, def.box.width - 2 * Gutter);
    PangoAlignment align = def.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                           : def.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_LEFT;
    if (def.wrap) {
        pango_layout_set_width(layout, static_cast<int>(inner * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, align);
    } else {
        // Pango aligns only within a width; an unwrapped line is placed by hand.
        pango_layout_set_width(layout, -1);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        double w = static_cast<double>(logical.width) / PANGO_SCALE;
        if (align == PANGO_ALIGN_CENTER) placed.x = (inner - w) / 2;
        if (align == PANGO_ALIGN_RIGHT) placed.x = inner - w;
    }

    const double innerHeight = std::max(0.0, def.box.height - 2 * Gutter);
    if (def.valign == TextVAlign::Bottom) {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        placed.y = innerHeight - static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
    } else if (def.valign == TextVAlign::Middle) {
        PangoLayoutIter* line = pango_layout_get_iter(layout);
        const double first = static_cast<double>(pango_layout_iter_get_baseline(line)) / PANGO_SCALE;
        double last = first;
        while (pango_layout_iter_next_line(line))
            last = static_cast<double>(pango_layout_iter_get_baseline(line)) / PANGO_SCALE;
        pango_layout_iter_free(line);
        const double top = first - capHeight(context, desc);
        placed.y = innerHeight / 2 - (top + last) / 2;
    }
    pango_font_description_free(desc);
    return placed;
}

}  // namespace

std::string Fonts::defaultFontDir() { return ARTROOM_FONT_DIR; }

Fonts::Fonts(const std::string& fontDir) {
    FcConfig* config = folderConfig(fontDir, m_family, m_error);
    if (config) {
        m_map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (m_map && PANGO_IS_FC_FONT_MAP(m_map)) {
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_map), config);
            m_private = true;
        } else {
            m_error = "text: no font map for the private font configuration";
        }
        FcConfigDestroy(config);  // the font map keeps its own reference
    }
    if (!m_private) {
        if (m_map) g_object_unref(m_map);
        m_map = pango_cairo_font_map_new();
        m_error += "; text uses the system fonts";
    }
    m_context = pango_font_map_create_context(m_map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    // Unrounded positions keep the layout the same at every output scale.
    pango_context_set_round_glyph_positions(m_context, FALSE);
}

Fonts::~Fonts() {
    if (m_context) g_object_unref(m_context);
    // The font map lets go of a configuration given to it only when it is
    // replaced, not when the map is finalised.
    if (m_map && m_private) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_map), nullptr);
    if (m_map) g_object_unref(m_map);
}

void Fonts::drawText(cairo_t* cr, const TextDef& def) const {
    if (!cr || def.text.empty() || def.box.empty() || def.box.width <= 0 || def.box.height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, def.box.x, def.box.y, def.box.width, def.box.height);
    cairo_clip(cr);
    pango_cairo_update_context(cr, m_context);
    Placed placed = makeLayout(m_context, def, m_private ? m_family : def.font);
    cairo_set_source_rgb(cr, ((def.color >> 16) & 0xFF) / 255.0, ((def.color >> 8) & 0xFF) / 255.0,
                         (def.color & 0xFF) / 255.0);
    cairo_move_to(cr, def.box.x + Gutter + placed.x, def.box.y + Gutter + placed.y);
    pango_cairo_show_layout(cr, placed.layout);
    g_object_unref(placed.layout);
    cairo_restore(cr);
}

void Fonts::warmUp() const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 64, 16);
    cairo_t* cr = cairo_create(surface);
    TextDef line;
    line.text = "Art Room: Aa Bb 0123";
    line.box = Rect::make(0, 0, 64, 16);
    drawText(cr, line);
    line.bold = true;
    drawText(cr, line);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TextLayout Fonts::layOut(const TextDef& def) const {
    TextLayout out;
    if (def.text.empty()) return out;
    Placed placed = makeLayout(m_context, def, m_private ? m_family : def.font);
    PangoRectangle ink, logical;
    pango_layout_get_extents(placed.layout, &ink, &logical);
    auto inBox = [&](const PangoRectangle& r) {
        return Rect::make(def.box.x + Gutter + placed.x + static_cast<double>(r.x) / PANGO_SCALE,
                          def.box.y + Gutter + placed.y + static_cast<double>(r.y) / PANGO_SCALE,
                          static_cast<double>(r.width) / PANGO_SCALE,
                          static_cast<double>(r.height) / PANGO_SCALE);
    };
    out.ink = inBox(ink);
    out.logical = inBox(logical);
    const char* text = pango_layout_get_text(placed.layout);
    out.text = text ? text : "";
    PangoLayoutIter* line = pango_layout_get_iter(placed.layout);
    do {
        out.lineStarts.push_back(
            static_cast<std::size_t>(pango_layout_iter_get_line_readonly(line)->start_index));
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    g_object_unref(placed.layout);
    return out;
}

Rect Fonts::inkExtents(const TextDef& def) const { return layOut(def).ink; }

void Fonts::resetAtExit() {
    // Every font map of pango starts loading the system's font configuration on
    // a thread of its own; it must be done before the process goes.
    if (PangoFontMap* probe = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT)) {
        if (PANGO_IS_FC_FONT_MAP(probe)) pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(probe));
        g_object_unref(probe);
    }
    // Cairo's and fontconfig's own caches stay: tearing them down while a font
    // is still referenced somewhere aborts inside cairo, and the leak checker is
    // told about fontconfig's caches instead (scripts/lsan.supp).
    pango_cairo_font_map_set_default(nullptr);
}

}  // namespace stage
