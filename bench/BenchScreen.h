#pragma once

// A screen for the frame benchmarks: a main movie written to a folder of its
// own, run on a headless host with the shared services attached, and drawn as
// the window draws it (the changed rectangles, on paper) into a canvas kept
// from frame to frame. And the pace of the window: a frame every 1/60 s.

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Tovrane/Common.h"
#include "stage/movie/ClassRegistry.h"
#include "stage/host/HeadlessHost.h"
#include "stage/render/Renderer.h"

namespace benchtiming {

// The window's largest picture: the 1280 x 720 stage drawn at 1.5, 1920 x 1080.
inline constexpr int OutputWidth = 1920;
inline constexpr int OutputHeight = 1080;
inline constexpr double OutputScale = 1.5;

class BenchScreen {
public:
    static constexpr std::size_t MaxRects = 8;

    // `name` names the folder; the canvas is width x height pixels, drawn at `scale`.
    BenchScreen(const std::string& name, const std::string& movie, int width, int height, double scale)
        : m_dir(std::filesystem::temp_directory_path() / name), m_ownsDir(true), m_width(width), m_height(height),
          m_scale(scale) {
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / stage::HeadlessHost::MainMovie) << movie;
        open({});
    }
    // An application folder as it is (the built volume), its classes bound by `classes`.
    BenchScreen(const std::filesystem::path& app, const std::function<void(stage::ClassRegistry&)>& classes,
                int width, int height, double scale)
        : m_dir(app), m_ownsDir(false), m_width(width), m_height(height), m_scale(scale) {
        open(classes);
    }
    ~BenchScreen() {
        if (m_canvas) cairo_surface_destroy(m_canvas);
        m_host.reset();
        Tovrane::Common::resetForTests();
        if (m_ownsDir) std::filesystem::remove_all(m_dir);
    }
    BenchScreen(const BenchScreen&) = delete;
    BenchScreen& operator=(const BenchScreen&) = delete;

    // Empty when the movie loaded.
    const std::string& error() const { return m_error; }
    stage::HeadlessHost& host() { return *m_host; }
    std::shared_ptr<stage::Clip> root() const { return m_host->mainRoot(); }
    stage::Renderer& renderer() { return m_renderer; }
    cairo_surface_t* canvas() const { return m_canvas; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // One frame drawn: the whole picture, or only what changed since the last.
    void frame(bool whole = false) {
        stage::Node& top = *m_host->stage().root();
        cairo_t* cr = cairo_create(m_canvas);
        if (whole) {
            m_renderer.render(cr, top, m_scale);
        } else {
            m_renderer.changedRects(top, m_scale, MaxRects);
            m_renderer.renderChanges(cr, top, m_scale);
        }
        cairo_destroy(cr);
        cairo_surface_flush(m_canvas);
    }
    // The canvas pixel (0xRRGGBB) at a point of the canvas.
    std::uint32_t pixelAt(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(m_canvas) + y * cairo_image_surface_get_stride(m_canvas);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // The share of the canvas that the renders drew, over `frames` frames.
    double drawnShare(double frames) const {
        return static_cast<double>(m_renderer.stats().drawnPixels) /
               (double(m_width) * m_height * std::max(1.0, frames));
    }

private:
    void open(const std::function<void(stage::ClassRegistry&)>& classes) {
        Tovrane::Common::resetForTests();
        m_host = std::make_unique<stage::HeadlessHost>(m_dir.string());
        m_host->setEchoTrace(false);
        if (classes) classes(m_host->stage().classes());
        if (!m_host->loadMain(m_error)) return;
        Tovrane::Common::getInstance()->attach(m_host->stage());
        m_canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
        m_renderer.setPaper(stage::render::IRect{0, 0, m_width, m_height}, 0xFFFFFF);
    }

    std::filesystem::path m_dir;
    bool m_ownsDir;
    int m_width, m_height;
    double m_scale;
    std::string m_error;
    std::unique_ptr<stage::HeadlessHost> m_host;
    cairo_surface_t* m_canvas = nullptr;
    stage::Renderer m_renderer;
};

// Waits for the next frame's time when paced, as the window does; back to back otherwise.
class FramePace {
public:
    explicit FramePace(bool paced) : m_paced(paced), m_next(std::chrono::steady_clock::now()) {}
    void wait() {
        if (!m_paced) return;
        m_next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(m_next);
    }
    std::chrono::steady_clock::time_point start() const { return m_start; }

private:
    bool m_paced;
    std::chrono::steady_clock::time_point m_next;
    std::chrono::steady_clock::time_point m_start = m_next;
};

}  // namespace benchtiming
