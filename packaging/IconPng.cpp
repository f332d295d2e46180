// artroom-icon-png: renders the program's SVG icon into a square PNG of the
// size asked, on a transparent ground, with the runtime's own art renderer.
// Used by the build for the icon theme's sizes.

#include <cairo.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "stage/render/ShapeArt.h"

namespace {

constexpr const char* Usage = "usage: artroom-icon-png ICON.svg SIZE OUT.png (SIZE from 8 to 4096)\n";

int fail(const std::string& message) {
    std::cerr << "artroom-icon-png: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << Usage;
        return 2;
    }
    const std::string in = argv[1], out = argv[3];
    int size = 0;
    try {
        std::size_t used = 0;
        size = std::stoi(argv[2], &used);
        if (used != std::string(argv[2]).size()) size = 0;
    } catch (const std::exception&) {
        size = 0;
    }
    if (size < 8 || size > 4096) {
        std::cerr << Usage;
        return 2;
    }
    std::ifstream file(in, std::ios::binary);
    if (!file) return fail("cannot read " + in);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    const auto art = stage::ShapeArt::fromSvg(text.str(), &error);
    if (!art) return fail(in + ": " + error);
    const stage::Rect box = art->bounds();
    if (!(box.width > 0 && box.height > 0)) return fail(in + ": the picture has no size");

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // The whole picture, fitted and centred.
    const double scale = std::min(size / box.width, size / box.height);
    cairo_translate(cr, (size - box.width * scale) / 2, (size - box.height * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -box.x, -box.y);
    art->render(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, out.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return fail("cannot write " + out + ": " + cairo_status_to_string(status));
    return 0;
}
