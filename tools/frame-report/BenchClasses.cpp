/*
 * Supplies the root classes that the bench movies name. Both ask the stage for full screen when
 * they are added to it; one also owns a single ink shape, filled on the first Added event and
 * lengthened by the pointer listeners afterwards. The registration at the end has to run before a
 * movie that names these classes is loaded.
 */
#include "BenchClasses.h"

#include <cmath>
#include <memory>

#include "stage/movie/ClassRegistry.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Shape.h"
#include "stage/scene/Stage.h"

namespace framereport {

namespace {

constexpr double PenWidth = 8;
constexpr unsigned PenColour = 0x2D63FA;

class BenchScreen : public stage::Clip {
public:
    explicit BenchScreen(const stage::ClipInit& init) : stage::Clip(init) {
        addListener(stage::events::Added, [this](stage::Event&) {
            if (auto* s = this->stage()) s->requests().fullScreen = true;
        });
    }
};

class BenchInk : public stage::Clip {
public:
    explicit BenchInk(const stage::ClipInit& init) : stage::Clip(init) {
        addListener(stage::events::Added, [this](stage::Event&) { start(); });
        addListener(stage::events::Press, [this](stage::Event&) {
            if (!m_ink || !this->stage()) return;
            const stage::Point p = this->stage()->pointer();
            m_ink->moveTo(p.x, p.y);
            // A segment of no length, so that a press without a move adds to the shape too.
            m_ink->lineTo(p.x, p.y);
        });
        addListener(stage::events::Move, [this](stage::Event&) {
            if (!m_ink || !this->stage() || !this->stage()->pointerHeld()) return;
            const stage::Point p = this->stage()->pointer();
            m_ink->lineTo(p.x, p.y);
        });
    }

private:
    void start() {
        // Should Added come again, the ink already there is kept and not built twice.
        if (m_ink) return;
        if (auto* s = stage()) s->requests().fullScreen = true;
        m_ink = std::make_shared<stage::Shape>();
        m_ink->setName("ink");
        m_ink->setLineStyle(PenWidth, PenColour);
        // A child's scribble over the whole board: a slow spiral of short strokes.
        const int segments = variant();
        double x = 640, y = 360;
        m_ink->moveTo(x, y);
        for (int i = 0; i < segments; ++i) {
            // The reach grows with i and falls back by fmod, while the angle keeps turning. It
            // stays below 600 across and 350 down, so x lies between 40 and 1240 and y between 10
            // and 710, inside a stage of 1280 x 720.
            const double t = i * 0.05;
            x = 640 + std::cos(t) * (100 + std::fmod(i * 0.7, 500));
            y = 360 + std::sin(t * 1.3) * (60 + std::fmod(i * 0.4, 290));
            m_ink->lineTo(x, y);
        }
        addChild(m_ink);
    }

    std::shared_ptr<stage::Shape> m_ink;
};

}  // namespace

void registerBenchClasses(stage::ClassRegistry& registry) {
    registry.add<BenchScreen>("BenchScreen");
    registry.add<BenchInk>("BenchInk");
}

}  // namespace framereport
