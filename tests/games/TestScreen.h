#pragma once

// What the mechanics' tests share: a small screen written as a main movie (its
// symbols and shapes as JSON text) and run on a headless host of its own, with
// the shared services attached and fresh for each test; the pointer goes
// through the stage as a child's would. And the pixels of a rendered snapshot.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Tovrane/Common.h"
#include "stage/TestSupport.h"
#include "stage/host/HeadlessHost.h"

namespace games_test {

struct Rgb {
    int r, g, b;
};

inline std::string square(double w, double h, const char* fill, bool centred) {
    std::ostringstream s;
    const double x = centred ? -w / 2 : 0, y = centred ? -h / 2 : 0;
    s << "{\"svg\": \"<svg xmlns='http://www.w3.org/2000/svg' viewBox='" << x << ' ' << y << ' ' << w << ' '
      << h << "'><rect x='" << x << "' y='" << y << "' width='" << w << "' height='" << h << "' fill='"
      << fill << "'/></svg>\"}";
    return s.str();
}

inline std::string place(const std::string& name, const std::string& what, double x, double y,
                         double scale = 1) {
    std::ostringstream s;
    s << "[{\"frame\": 1, \"place\": {\"name\": \"" << name << "\", " << what << ", \"x\": " << x
      << ", \"y\": " << y << ", \"scaleX\": " << scale << ", \"scaleY\": " << scale << "}}]";
    return s.str();
}

inline std::string label(const char* text) {
    return std::string("[{\"frame\": 1, \"place\": {\"name\": \"txt\", \"text\": {\"text\": \"") + text +
           "\", \"size\": 14, \"box\": [-40, -10, 80, 20]}}}]";
}

// Keyframes of one layer, or symbols and shapes, joined into a JSON list body.
inline std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ",\n") + p;
    return out;
}

// A main movie of the given stage size whose root symbol is "Screen".
// `symbols` and `shapes` are entries such as "\"Screen\": {...}".
inline std::string mainMovie(const std::vector<std::string>& symbols, const std::vector<std::string>& shapes,
                             int width = 1280, int height = 720) {
    std::ostringstream m;
    m << "{\"format\": 2, \"stage\": {\"width\": " << width << ", \"height\": " << height
      << ", \"fps\": 60}, \"root\": \"Screen\", \"symbols\": {\n"
      << join(symbols) << "\n}, \"shapes\": {\n" << join(shapes) << "\n}}";
    return m.str();
}

// A main movie on a headless host of its own.
class ScreenTest : public ::testing::Test {
protected:
    testing_support::TempApp app;
    std::unique_ptr<stage::HeadlessHost> host;
    stage::Node::Ptr root;

    void openMovie(const std::string& movie) {
        root.reset();
        host.reset();
        Tovrane::Common::resetForTests();
        app.write("main.movie", movie);
        host = std::make_unique<stage::HeadlessHost>(app.dir.string());
        registerClasses(host->stage().classes());
        std::string error;
        ASSERT_TRUE(host->loadMain(error)) << error;
        Tovrane::Common::getInstance()->attach(host->stage());
        root = host->mainRoot();
        ASSERT_NE(root, nullptr);
        host->takeTrace();
    }
    // The content classes the movie binds, registered before it loads.
    virtual void registerClasses(stage::ClassRegistry& /*classes*/) {}
    void TearDown() override {
        root.reset();
        host.reset();
        Tovrane::Common::resetForTests();
    }

    stage::Node::Ptr node(const std::string& path) const { return root->find(path); }
    std::vector<std::string> trace() { return host->takeTrace(); }
    std::string traced() {
        std::string all;
        for (const auto& l : trace()) all += l + "\n";
        return all;
    }
};

// The pixel at a stage point of a rendered snapshot.
struct Snapshot {
    cairo_surface_t* image = nullptr;
    explicit Snapshot(const std::string& file) : image(cairo_image_surface_create_from_png(file.c_str())) {}
    ~Snapshot() {
        if (image) cairo_surface_destroy(image);
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    bool ok() const { return image && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS; }
    Rgb at(int x, int y) const {
        cairo_surface_flush(image);
        const unsigned char* row =
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(row)[x];
        return Rgb{static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
                   static_cast<int>(px & 0xFF)};
    }
};

inline bool near(Rgb a, Rgb b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace games_test
