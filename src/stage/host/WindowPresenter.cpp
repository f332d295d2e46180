/*
 * Lets cairo draw into a canvas and passes its changed rectangles to an SDL window, through the
 * window's framebuffer or a renderer's texture. makeWindowPresenter() picks the way and calls
 * resize() once, so a presenter it returns already has a canvas. After that the caller draws into
 * canvas() and hands the changed rectangles to present(). Each resize() drops the old canvas
 * first, so a pointer taken from canvas() must be fetched again afterwards, and is null if the
 * resize failed.
 */
#include "stage/host/WindowPresenter.h"

#include <SDL.h>
#include <cairo.h>

#include <cstring>

namespace stage {

namespace {

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The surface borrows the pixels, which must outlive it. Cairo reports failure through an error
// surface, not a null pointer, hence the status check.
render::SurfacePtr wrapPixels(void* pixels, int width, int height, int pitch) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                             CAIRO_FORMAT_ARGB32, width, height, pitch);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return render::SurfacePtr(s);
}

// Clips to the canvas and drops what falls outside, so later pixel offsets stay in bounds. In a
// canvas 100 wide, a rectangle from x 90 to 120 becomes x 90 with width 10.
std::vector<SDL_Rect> sdlRects(const std::vector<render::IRect>& rects, int width, int height) {
    std::vector<SDL_Rect> out;
    const render::IRect bounds{0, 0, width, height};
    for (const auto& r : rects) {
        const render::IRect c = r.intersected(bounds);
        if (!c.empty()) out.push_back(SDL_Rect{c.x0, c.y0, c.width(), c.height()});
    }
    return out;
}

// Packs the rows without padding. A pitch may exceed width * 4, so each row is copied by itself:
// with width 3 and pitch 16, row 1 is read from byte 16 and written at index 3.
void copyRows(const unsigned char* from, int fromPitch, int width, int height,
              std::vector<std::uint32_t>& to) {
    to.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&to[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)], from + y * fromPitch,
                    static_cast<std::size_t>(width) * 4);
}

// The window's own buffer. When its pixels are laid out as cairo's (32 bits,
// red in the third byte), cairo draws straight into it; otherwise into a canvas
// of its own whose changed rectangles SDL converts on the way.
class FramebufferPresenter final : public WindowPresenter {
public:
    explicit FramebufferPresenter(SDL_Window* window) : m_window(window) {}

    const char* name() const override { return "framebuffer"; }
    bool vsync() const override { return false; }
    cairo_surface_t* canvas() override { return m_canvas.get(); }

    bool resize(std::string& error) override {
        // The canvas may point straight into the old window surface, which SDL replaces after a
        // size change, so it goes before the new surface is fetched.
        m_canvas.reset();
        m_bridge.reset();
        m_surface = SDL_GetWindowSurface(m_window);
        if (!m_surface) {
            error = std::string("the window has no framebuffer (") + SDL_GetError() + ")";
            return false;
        }
        m_width = m_surface->w;
        m_height = m_surface->h;
        const Uint32 format = m_surface->format->format;
        // Cairo also needs a row stride that is a multiple of 4 bytes; a surface without one takes
        // the converting path.
        if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
            m_surface->pitch % 4 == 0) {
            m_canvas = wrapPixels(m_surface->pixels, m_width, m_height, m_surface->pitch);
        } else {
            m_canvas = render::makeSurface(m_width, m_height);
            if (m_canvas) {
                cairo_surface_flush(m_canvas.get());
                m_bridge.reset(SDL_CreateRGBSurfaceWithFormatFrom(
                    cairo_image_surface_get_data(m_canvas.get()), m_width, m_height, 32,
                    cairo_image_surface_get_stride(m_canvas.get()), SDL_PIXELFORMAT_ARGB8888));
                // Without this the blit would blend by the canvas's alpha over the window's old
                // pixels instead of replacing them.
                if (m_bridge) SDL_SetSurfaceBlendMode(m_bridge.get(), SDL_BLENDMODE_NONE);
            }
            // A canvas without its bridge could never reach the window, so it is dropped and the
            // check below reports the failure.
            if (!m_bridge) m_canvas.reset();
        }
        if (!m_canvas) {
            error =
                "cannot draw into a window of " + std::to_string(m_width) + " x " + std::to_string(m_height);
            return false;
        }
        return true;
    }

    bool present(const std::vector<render::IRect>& changed) override {
        if (!m_canvas) return false;
        // Cairo may still hold back drawing; the flush completes it before SDL reads the pixels.
        cairo_surface_flush(m_canvas.get());
        std::vector<SDL_Rect> rects = sdlRects(changed, m_width, m_height);
        // Nothing changed inside the canvas counts as success and leaves the window alone.
        if (rects.empty()) return true;
        if (m_bridge) {
            for (SDL_Rect r : rects) {
                // SDL writes the clipped result into the destination rectangle, so it gets a copy
                // and the list stays intact for the update below.
                SDL_Rect to = r;
                if (SDL_BlitSurface(m_bridge.get(), &r, m_surface, &to) != 0) return false;
            }
        }
        return SDL_UpdateWindowSurfaceRects(m_window, rects.data(), static_cast<int>(rects.size())) == 0;
    }

    bool readBack(std::vector<std::uint32_t>& pixels, std::string& error) override {
        if (!m_canvas) {
            error = "nothing drawn yet";
            return false;
        }
        if (m_bridge) {
            // What the window holds, converted back from its own format.
            std::unique_ptr<SDL_Surface, SdlSurfaceDeleter> copy(
                SDL_ConvertSurfaceFormat(m_surface, SDL_PIXELFORMAT_ARGB8888, 0));
            if (!copy) {
                error = SDL_GetError();
                return false;
            }
            copyRows(static_cast<const unsigned char*>(copy->pixels), copy->pitch, m_width, m_height, pixels);
        } else {
            copyRows(static_cast<const unsigned char*>(m_surface->pixels), m_surface->pitch, m_width,
                     m_height, pixels);
        }
        // The framebuffer's fourth byte is not alpha; what is shown is opaque.
        for (auto& p : pixels) p |= 0xFF000000u;
        return true;
    }

private:
    SDL_Window* m_window;
    SDL_Surface* m_surface = nullptr;  // owned by the window
    render::SurfacePtr m_canvas;
    // Set only when the window's format needs converting; null means that the canvas is the
    // window's own buffer. It borrows the pixels of m_canvas, and being declared after it, is
    // destroyed before it.
    std::unique_ptr<SDL_Surface, SdlSurfaceDeleter> m_bridge;
};

// Keeps the canvas in ordinary memory beside a streaming texture of the same size. It takes over
// the renderer and destroys it, hence no copying; the window stays the caller's.
class TexturePresenter final : public WindowPresenter {
public:
    TexturePresenter(SDL_Window* window, SDL_Renderer* renderer) : m_window(window), m_renderer(renderer) {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(m_renderer, &info) == 0) {
            // Asks the renderer what it really provides, since it may have been created without
            // vsync.
            m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            m_name = std::string("texture (") + (info.name ? info.name : "?") + ")";
        }
    }
    ~TexturePresenter() override {
        // The texture goes first: destroying the renderer frees its textures too, and the pointer
        // would then be stale.
        if (m_texture) SDL_DestroyTexture(m_texture);
        SDL_DestroyRenderer(m_renderer);
    }
    TexturePresenter(const TexturePresenter&) = delete;
    TexturePresenter& operator=(const TexturePresenter&) = delete;

    const char* name() const override { return m_name.c_str(); }
    bool vsync() const override { return m_vsync; }
    cairo_surface_t* canvas() override { return m_canvas.get(); }

    bool resize(std::string& error) override {
        m_canvas.reset();
        if (m_texture) SDL_DestroyTexture(m_texture);
        // Cleared at once, so that a failure below leaves no freed texture for the destructor or
        // the next resize() to destroy again.
        m_texture = nullptr;
        // The renderer's output is measured in pixels, which can outnumber the window's own units
        // on high-density screens.
        if (SDL_GetRendererOutputSize(m_renderer, &m_width, &m_height) != 0 || m_width <= 0 ||
            m_height <= 0) {
            error = std::string("the window has no size (") + SDL_GetError() + ")";
            return false;
        }
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      m_width, m_height);
        if (!m_texture) {
            error = std::string("cannot make the window's texture (") + SDL_GetError() + ")";
            return false;
        }
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        m_canvas = render::makeSurface(m_width, m_height);
        if (!m_canvas) {
            error =
                "cannot draw into a window of " + std::to_string(m_width) + " x " + std::to_string(m_height);
            return false;
        }
        return true;
    }

    // Unlike the framebuffer way, an empty list still redraws and presents the whole texture.
    bool present(const std::vector<render::IRect>& changed) override {
        if (!upload(changed)) return false;
        SDL_RenderPresent(m_renderer);
        return true;
    }

    bool readBack(std::vector<std::uint32_t>& pixels, std::string& error) override {
        // The empty list uploads nothing and only draws the texture again, because the back buffer
        // must be filled before it is read. Canvas changes not yet given to present() therefore do
        // not show up here.
        if (!upload({})) {
            error = std::string("cannot draw the texture (") + SDL_GetError() + ")";
            return false;
        }
        pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
        if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), m_width * 4) !=
            0) {
            error = std::string("cannot read the window back (") + SDL_GetError() + ")";
            return false;
        }
        return true;
    }

private:
    // Uploads the changed rectangles and draws the texture into the back buffer.
    bool upload(const std::vector<render::IRect>& changed) {
        if (!m_canvas || !m_texture) return false;
        cairo_surface_flush(m_canvas.get());
        const unsigned char* data = cairo_image_surface_get_data(m_canvas.get());
        const int stride = cairo_image_surface_get_stride(m_canvas.get());
        // The source pointer is the rectangle's first pixel in the canvas: at x 10, y 2 with a
        // stride of 5120 it lies 2 * 5120 + 10 * 4 = 10280 bytes in.
        for (SDL_Rect r : sdlRects(changed, m_width, m_height))
            if (SDL_UpdateTexture(m_texture, &r, data + r.y * stride + r.x * 4, stride) != 0) return false;
        // The back buffer is undefined after a present, so the whole texture is drawn.
        return SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr) == 0;
    }

    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture = nullptr;
    render::SurfacePtr m_canvas;
    bool m_vsync = false;
    std::string m_name = "texture";
};

}  // namespace

std::unique_ptr<WindowPresenter> makeWindowPresenter(SDL_Window* window, WindowPresenter::Kind kind,
                                                     std::string& error) {
    if (!window) {
        error = "no window";
        return nullptr;
    }
    std::string framebufferError;
    if (kind != WindowPresenter::Kind::Texture) {
        // Read once per video driver, at the first framebuffer: without it SDL
        // would put its own GPU texture behind the framebuffer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        auto presenter = std::make_unique<FramebufferPresenter>(window);
        // On failure Automatic goes on to the texture way and keeps this reason, which joins the
        // final message if no renderer can be made either.
        if (presenter->resize(framebufferError)) return presenter;
        if (kind == WindowPresenter::Kind::Framebuffer) {
            error = framebufferError;
            return nullptr;
        }
    }
    // Some drivers refuse vsync, so a second attempt asks for no flags; -1 leaves the choice of
    // driver to SDL.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
        if (!framebufferError.empty()) error += "; " + framebufferError;
        return nullptr;
    }
    // From here the presenter owns the renderer, so a failed resize() below frees it on return.
    auto presenter = std::make_unique<TexturePresenter>(window, renderer);
    if (!presenter->resize(error)) return nullptr;
    return presenter;
}

}  // namespace stage
