/*
 * Drives one stage by hand and reports its state as text. loadMain fills the loader, and path
 * lookups, clicks and dumps start from that loader's content, so before a load they find nothing.
 * A click by path goes from findNodes through clickablePoint to a press and release on the stage;
 * a dump goes from findNodes through the local helpers that build one line per node.
 */
#include "stage/host/HeadlessHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "stage/movie/MainMovie.h"
#include "stage/render/Renderer.h"
#include "stage/scene/Paths.h"
#include "stage/scene/TextField.h"

namespace stage {

namespace {

void collectMatches(const std::shared_ptr<Node>& node, const std::vector<std::string>& parts, std::size_t at,
                    std::vector<std::shared_ptr<Node>>& out) {
    // With no parts at all this holds at once, so an empty path yields the starting node.
    if (at == parts.size()) {
        out.push_back(node);
        return;
    }
    // A copy, so that nothing a caller does later can disturb this walk.
    const auto children = node->children();
    // Siblings may share a name, so the walk goes on after a hit.
    for (const auto& child : children) {
        if (parts[at] == "*" || child->name() == parts[at]) collectMatches(child, parts, at + 1, out);
    }
}

// An unnamed node is written as the wildcard, so its dumped path still finds it, perhaps along
// with its siblings.
std::string nodeLabel(const Node& node) { return node.name().empty() ? "*" : node.name(); }

// The path of names from `root` down to `node`; "/" for the root itself.
std::string pathFrom(const Node& root, const Node& node) {
    // Gathered from the node upwards, then read in reverse: for b inside a, the chain is b, a and
    // the result "a/b".
    std::vector<const Node*> chain;
    for (const Node* n = &node; n && n != &root; n = n->parent()) chain.push_back(n);
    if (chain.empty()) return "/";
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += nodeLabel(**it);
    }
    return out;
}

std::string dumpLine(const std::string& path, const Node& node) {
    // Nodes that are not clips report frame 1/1.
    int frame = 1, total = 1;
    if (node.kind() == NodeKind::Clip) {
        const auto& clip = static_cast<const Clip&>(node);
        frame = clip.currentFrame();
        total = clip.frameCount();
    }
    std::string line = path + " " + node.kindName() + " x=" + formatDumpNumber(node.x()) +
                       " y=" + formatDumpNumber(node.y()) + " sx=" + formatDumpNumber(node.scaleX()) +
                       " sy=" + formatDumpNumber(node.scaleY()) +
                       " rot=" + formatDumpNumber(node.rotation()) +
                       " visible=" + (node.visible() ? "1" : "0") + " frame=" + std::to_string(frame) + "/" +
                       std::to_string(total);
    if (node.kind() == NodeKind::Text)
        line += " text=" + quoteDumpText(static_cast<const TextField&>(node).text());
    return line;
}

// A parent's line comes before those of its children.
void dumpSubtree(const Node& root, const Node& node, std::vector<std::string>& out) {
    out.push_back(dumpLine(pathFrom(root, node), node));
    for (const auto& child : node.children()) dumpSubtree(root, *child, out);
}

}  // namespace

std::string formatDumpNumber(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    // Zeros are stripped only when there is a point; otherwise "100" would shrink to "1". The
    // point also stops the loop: 2.500 becomes 2.5, and 3.000 becomes "3." and then 3.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // Small negatives end up here: -0.0004 prints as "-0.000" and is stripped to "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string quoteDumpText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Where char is signed, bytes from 0x80 up are negative; without the cast they
                // would pass this test and be escaped instead of copied.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

HeadlessHost::HeadlessHost(std::string appDir) {
    StageConfig config;
    config.appDir = std::move(appDir);
    m_stage = std::make_unique<Stage>(std::move(config), makeSilentBackend());
    m_stage->trace().setCapture(true);
    m_stage->trace().setEcho(false);
    m_stage->setWaitForLoads(true);
}

HeadlessHost::~HeadlessHost() {
    // An explicit unload is needed because mainLoader() hands out shared pointers, so dropping
    // ours may not destroy the loader.
    if (m_loader) m_loader->unload();
    m_loader.reset();
    // The nodes, and the render caches they hold, go before the renderer.
    m_stage.reset();
    // Default destruction runs in reverse order of declaration and would take the renderer first,
    // hence the explicit resets.
    m_renderer.reset();
}

bool HeadlessHost::loadMain(std::string& error) {
    // Taken before the load starts, so the mark separates earlier trace lines from later ones.
    const std::size_t traceMark = m_stage->trace().lines().size();
    if (!startMainMovie(*m_stage, m_loader, error)) return false;
    // A tick that does not move the clock delivers the load: the script's first
    // tick is then the movie's first frame, at the movie's own frame rate.
    m_stage->tick(0.0);
    return finishMainMovie(*m_stage, *m_loader, traceMark, error) != nullptr;
}

std::shared_ptr<Clip> HeadlessHost::mainRoot() const { return m_loader ? m_loader->content() : nullptr; }

void HeadlessHost::step(int ticks) {
    for (int i = 0; i < ticks; ++i) m_stage->tick();
}

void HeadlessHost::press(Point p) { m_stage->pointerDown(p); }
void HeadlessHost::move(Point p) { m_stage->pointerMove(p); }
void HeadlessHost::release(Point p) { m_stage->pointerUp(p); }

// No tick runs between press and release, so the click itself does not advance the clock.
void HeadlessHost::click(Point p) {
    m_stage->pointerDown(p);
    m_stage->pointerUp(p);
}

// A single point gives a press and a release there, with no move and no tick.
void HeadlessHost::drag(const std::vector<Point>& path) {
    if (path.empty()) return;
    m_stage->pointerDown(path.front());
    for (std::size_t i = 1; i < path.size(); ++i) {
        m_stage->pointerMove(path[i]);
        step(1);
    }
    m_stage->pointerUp(path.back());
}

std::vector<std::shared_ptr<Node>> HeadlessHost::findNodes(const std::string& path) const {
    std::vector<std::shared_ptr<Node>> out;
    auto root = mainRoot();
    if (!root) return out;
    collectMatches(root, splitPath(path), 0, out);
    return out;
}

std::optional<Point> HeadlessHost::clickablePoint(const Node& node) const {
    // A press that an ancestor takes for its whole subtree clicks the node too.
    return m_stage->reachablePoint(node, true);
}

bool HeadlessHost::clickOn(const std::string& path, std::string& error) {
    auto nodes = findNodes(path);
    if (nodes.empty()) {
        error = "no node at " + path;
        return false;
    }
    // Only the first match in tree order is tried; if it cannot be clicked, the call fails even
    // when a later match could be.
    auto point = clickablePoint(*nodes.front());
    if (!point) {
        error = "no point of " + path + " can be clicked (hidden, not drawn, covered or off the stage)";
        return false;
    }
    click(*point);
    return true;
}

std::vector<std::string> HeadlessHost::dump(const std::string& path) const {
    std::vector<std::string> out;
    auto root = mainRoot();
    if (!root) return out;
    // All matches lie at the same depth, so no subtree is dumped twice. Paths are still written
    // from the main root, not from the match.
    for (const auto& node : findNodes(path)) dumpSubtree(*root, *node, out);
    return out;
}

std::vector<std::string> HeadlessHost::takeSoundLog() {
    std::vector<std::string> out;
    for (const auto& entry : m_stage->sound().takeLog()) out.push_back(entry.text());
    return out;
}

std::vector<std::string> HeadlessHost::takeTrace() { return m_stage->trace().take(); }

void HeadlessHost::setEchoTrace(bool echo) { m_stage->trace().setEcho(echo); }

bool HeadlessHost::snapshot(const std::string& file, std::string& error) {
    if (!m_renderer) m_renderer = std::make_unique<Renderer>(&m_stage->trace());
    // Rounded to the nearest pixel, since a plain cast would cut 549.5 down to 549.
    const int width = static_cast<int>(std::lround(m_stage->width()));
    const int height = static_cast<int>(std::lround(m_stage->height()));
    return m_renderer->renderToPng(*m_stage, width, height, file, error);
}

}  // namespace stage
