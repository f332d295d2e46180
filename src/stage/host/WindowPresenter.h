#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stage/render/Raster.h"

struct SDL_Window;
typedef struct _cairo_surface cairo_surface_t;

namespace stage {

// How a window host shows its pictures: a canvas as large as the window in
// pixels, drawn by cairo, kept from frame to frame, of which only the changed
// rectangles are passed on.
//
// Two ways exist. The framebuffer hands the changed rectangles straight to the
// windowing system (on X11, shared memory); the canvas is the window's own
// buffer, so nothing is copied, no graphics driver is loaded, and the cost is in
// proportion to what changed. The texture way goes through SDL's renderer: the
// rectangles are uploaded to a streaming texture that is drawn and presented
// each frame, with vsync where the driver offers it. Where the graphics driver
// rasterises in software, presenting a full texture costs several milliseconds
// of CPU per frame, and opening it a tenth of a second at start-up; so the
// framebuffer is used wherever the video driver has one, and the texture way
// where it has not.
class WindowPresenter {
public:
    enum class Kind { Automatic, Framebuffer, Texture };

    virtual ~WindowPresenter() = default;

    virtual const char* name() const = 0;
    virtual bool vsync() const = 0;
    // Makes the canvas match the window's size in pixels. The canvas's pixels
    // are undefined afterwards, until the host has drawn them all.
    virtual bool resize(std::string& error) = 0;
    // The canvas: premultiplied ARGB, opaque wherever the host draws. Null
    // before a successful resize().
    virtual cairo_surface_t* canvas() = 0;
    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    // Shows the rectangles of the canvas (window pixels) that changed; false
    // when the window's buffers were lost, and the host must resize and redraw.
    virtual bool present(const std::vector<render::IRect>& changed) = 0;
    // What the window would show, as 0xAARRGGBB rows of pixelWidth() (tests).
    virtual bool readBack(std::vector<std::uint32_t>& pixels, std::string& error) = 0;

protected:
    int m_width = 0;
    int m_height = 0;
};

// A presenter of the kind asked for; Automatic takes the framebuffer when the
// video driver has one, the texture way otherwise. Null with the reason when
// neither works.
std::unique_ptr<WindowPresenter> makeWindowPresenter(SDL_Window* window, WindowPresenter::Kind kind,
                                                     std::string& error);

}  // namespace stage
