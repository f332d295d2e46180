#include "Monkey.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "AppMovies.h"
#include "TraceKinds.h"
#include "stage/scene/Paths.h"

namespace monkey {

namespace {

// The shell's buttons by name: lesson cards and page buttons of the home
// screen, the entries of a menu, and the standard buttons of every screen.
bool isStandardName(const std::string& name) {
    static const std::set<std::string> names = [] {
        std::set<std::string> s = {"btnPage0", "btnPage1",   "btnReturn", "btnBack", "btnNext", "btnPrev",
                                   "btnCheck", "btnRestart", "btnIntro",  "mubiao",  "btnExit"};
        for (int i = 0; i <= 9; ++i) s.insert("btn" + std::to_string(i));
        for (int i = 1; i <= 4; ++i) s.insert("a" + std::to_string(i));
        return s;
    }();
    return names.count(name) != 0;
}

// Of those, the ones that go to another screen.
bool isLeavingName(const std::string& name) {
    static const std::set<std::string> names = [] {
        std::set<std::string> s = {"btnReturn", "btnBack", "btnExit", "btnNext", "btnPrev"};
        for (int i = 0; i <= 9; ++i) s.insert("btn" + std::to_string(i));
        for (int i = 1; i <= 4; ++i) s.insert("a" + std::to_string(i));
        return s;
    }();
    return names.count(name) != 0;
}

// The layout of the home screen: ten lesson cards a page.
constexpr int CardsPerPage = 10;

std::string number(double v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string at(const char* command, stage::Point p) {
    return std::string(command) + " " + number(p.x) + " " + number(p.y);
}

}  // namespace

Monkey::Monkey(stage::HeadlessHost& host, std::uint64_t seed, std::FILE* record)
    : m_host(host), m_engine(seed), m_record(record) {
    for (const auto& movie : appMovies(host.stage().config().appDir)) {
        m_lessons = std::max(m_lessons, lessonOf(movie));
        if (movieRole(movie) == MovieRole::Screen) m_screens.push_back(movie);
    }
}

// ---- Random numbers ----

std::uint64_t Monkey::below(std::uint64_t n) { return n == 0 ? 0 : m_engine() % n; }

double Monkey::uniform(double low, double high) {
    const double unit = static_cast<double>(m_engine() >> 11) * (1.0 / 9007199254740992.0);
    return low + (high - low) * unit;
}

bool Monkey::chance(double p) { return uniform(0, 1) < p; }

// ---- What is on display ----

void Monkey::look() {
    m_view = View{};
    std::vector<std::pair<stage::Node::Ptr, int>> clips;
    std::vector<int> rootNesting;
    if (const auto& root = m_host.stage().root()) walk(root, -1, 0, nullptr, clips, rootNesting);
    // The screen on top is the innermost movie (of two as deep, the one drawn
    // later) but for feedback clips, which come and go over a screen.
    int top = -1;
    for (int i = 0; i < static_cast<int>(rootNesting.size()); ++i)
        if (movieRole(m_view.movies[i]) != MovieRole::Other &&
            (top < 0 || rootNesting[i] >= rootNesting[top]))
            top = i;
    if (top >= 0) m_view.current = m_view.movies[top];
    for (auto& [clip, owner] : clips)
        if (owner == top) m_view.pieces.push_back(std::move(clip));

    if (m_view.movies != m_lastMovies) {
        std::set<std::string> shown(m_view.movies.begin(), m_view.movies.end());
        for (const auto& movie : shown)
            if (!m_shown.count(movie)) ++m_tally.moviesSeen[movie];
        m_shown = std::move(shown);
        m_lastMovies = m_view.movies;
    }
    // Feedback clips come and go over a screen; they do not make it another one.
    std::string key;
    for (const auto& movie : m_view.movies)
        if (movieRole(movie) != MovieRole::Other) key += movie + "\n";
    if (key == m_screenKey) {
        ++m_sameScreen;
        return;
    }
    m_screenKey = std::move(key);
    m_sameScreen = 0;
    ++m_tally.screenChanges;
}

void Monkey::walk(const stage::Node::Ptr& node, int owner, int nesting, const stage::Clip* enclosing,
                  std::vector<std::pair<stage::Node::Ptr, int>>& clips, std::vector<int>& rootNesting) {
    if (!node->visible()) return;
    if (node->kind() == stage::NodeKind::Clip) {
        const auto* clip = static_cast<const stage::Clip*>(node.get());
        const auto& movie = clip->movie();
        if (movie && movie->data && (!enclosing || enclosing->movie() != movie)) {
            auto folded = stage::normalizeRelative(movie->data->path);
            m_view.movies.push_back(folded ? *folded : movie->data->path);
            rootNesting.push_back(nesting);
            owner = static_cast<int>(m_view.movies.size()) - 1;
            ++nesting;
        } else if (owner >= 0 && !isLeavingName(node->name())) {
            clips.emplace_back(node, owner);
        }
        enclosing = clip;
    }
    if (!node->name().empty() && isStandardName(node->name()))
        (isLeavingName(node->name()) ? m_view.leaving : m_view.named).push_back(node);
    for (const auto& child : node->children()) walk(child, owner, nesting, enclosing, clips, rootNesting);
}

std::optional<stage::Point> Monkey::pointOf(const stage::Node& node) {
    const std::uint64_t version = m_host.stage().sceneVersion();
    const std::uint64_t tick = m_host.stage().tickCount();
    auto it = m_points.find(&node);
    if (it != m_points.end() && !it->second.node.expired()) {
        const KnownPoint& known = it->second;
        if (known.version == version) return known.point;
        // A node that no press could reach (covered by the screen on top, most
        // often) is not searched again for a while: a search that fails tries
        // every point of the node, and would be most of the cost of a run.
        if (!known.point && tick - known.tick < UnreachableTicks) return std::nullopt;
    }
    auto point = m_host.clickablePoint(node);
    m_points[&node] = {node.weak_from_this(), point, version, tick};
    if (m_points.size() > 4096) {
        std::erase_if(m_points, [](const auto& entry) { return entry.second.node.expired(); });
    }
    return point;
}

stage::Node::Ptr Monkey::namedNode(const std::string& name) const {
    // The one drawn last is the one on top.
    for (const auto* list : {&m_view.leaving, &m_view.named})
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if ((*it)->name() == name && (*it)->stage()) return *it;
    return nullptr;
}

// ---- Points ----

stage::Point Monkey::randomPoint() {
    const auto& s = m_host.stage();
    return {std::floor(uniform(0, s.width())), std::floor(uniform(0, s.height()))};
}

stage::Point Monkey::offStagePoint() {
    const auto& s = m_host.stage();
    stage::Point p = randomPoint();
    const double beyond = std::floor(uniform(1, 300));
    switch (below(4)) {
        case 0: p.x = -beyond; break;
        case 1: p.x = s.width() + beyond; break;
        case 2: p.y = -beyond; break;
        default: p.y = s.height() + beyond; break;
    }
    return p;
}

stage::Point Monkey::aimedPoint() {
    // A fifth of the input goes anywhere, and a few of the rest at the buttons
    // that go to another screen, so that a screen is played with before it is
    // left; the rest at the buttons and pieces of the screen.
    const auto roll = below(100);
    if (roll < 20) return randomPoint();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (roll < 25 && !m_view.leaving.empty()) {
            if (auto p = pointOf(*m_view.leaving[below(m_view.leaving.size())])) return *p;
        } else if (!m_view.named.empty() && (m_view.pieces.empty() || chance(0.3))) {
            if (auto p = pointOf(*m_view.named[below(m_view.named.size())])) return *p;
        } else if (!m_view.pieces.empty()) {
            if (auto p = pointOnPiece(*m_view.pieces[below(m_view.pieces.size())])) return *p;
        }
    }
    return randomPoint();
}

std::optional<stage::Point> Monkey::pointOnPiece(const stage::Node& piece) {
    // Anywhere on a piece, not only the point the host finds first: a child
    // grabs a piece by any part of it. A few tries inside its bounds, then the
    // host's own search.
    const stage::Rect bounds = piece.boundsIn(nullptr);
    if (bounds.empty() || !piece.stage()) return std::nullopt;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const stage::Point p{std::floor(uniform(bounds.x, bounds.x + bounds.width)),
                             std::floor(uniform(bounds.y, bounds.y + bounds.height))};
        const stage::Node* target = m_host.stage().pointerTarget(p);
        if (target && (piece.contains(target) || target->contains(&piece))) return p;
    }
    return pointOf(piece);
}

// ---- Input ----

void Monkey::record(const std::string& line) {
    if (!m_record) return;
    std::fputs(line.c_str(), m_record);
    std::fputc('\n', m_record);
}

void Monkey::click(stage::Point p) {
    record(at("click", p));
    m_host.click(p);
}

void Monkey::press(stage::Point p) {
    record(at("press", p));
    m_host.press(p);
}

void Monkey::release(stage::Point p) {
    record(at("release", p));
    m_host.release(p);
}

void Monkey::move(stage::Point p) {
    record(at("move", p));
    m_host.move(p);
}

void Monkey::tick(int n) {
    if (n <= 0) return;
    record("tick " + std::to_string(n));
    m_host.step(n);
}

void Monkey::drag(stage::Point from, stage::Point to, int steps, bool andRelease) {
    press(from);
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        tick(1);
    }
    if (andRelease) release(to);
}

void Monkey::burst() {
    // Several inputs within one frame: a child drumming on the screen.
    const int n = 2 + static_cast<int>(below(7));
    for (int i = 0; i < n; ++i) {
        const stage::Point p = aimedPoint();
        switch (below(4)) {
            case 0: click(p); break;
            case 1: press(p); break;
            case 2: release(p); break;
            default: move(p); break;
        }
    }
}

// ---- Steering ----

bool Monkey::clickNamed(const std::string& name) {
    auto node = namedNode(name);
    if (!node) return false;
    auto p = pointOf(*node);
    if (!p) return false;
    click(*p);
    return true;
}

long Monkey::unseenScreens(int lesson) const {
    long unseen = 0;
    for (const auto& movie : m_screens)
        if (lessonOf(movie) == lesson && !m_tally.moviesSeen.count(movie)) ++unseen;
    return unseen;
}

int Monkey::lessonToOpen() const {
    // The lesson with the most screens not seen yet; of those, the one opened least.
    std::vector<long> opened(static_cast<std::size_t>(m_lessons) + 1, 0);
    for (const auto& [movie, times] : m_tally.moviesSeen)
        if (movieRole(movie) == MovieRole::Menu && lessonOf(movie) <= m_lessons)
            opened[lessonOf(movie)] += times;
    int best = 1;
    for (int l = 2; l <= m_lessons; ++l) {
        const long a = unseenScreens(l), b = unseenScreens(best);
        if (a > b || (a == b && opened[l] < opened[best])) best = l;
    }
    return best;
}

void Monkey::steer() {
    ++m_tally.steered;
    // A held pointer would turn the click into the end of a drag.
    if (m_host.stage().pointerHeld()) release(m_host.stage().pointer());
    bool done = false;
    const int lesson = lessonOf(m_view.current);
    const bool more = lesson > 0 && unseenScreens(lesson) > 0;
    switch (movieRole(m_view.current)) {
        case MovieRole::Home: {
            // Anything over the home screen (its opening animation) is closed first.
            for (const auto& intro : m_host.findNodes("mcIntro/btn"))
                if (!done && intro->stage()) {
                    if (auto p = pointOf(*intro)) {
                        click(*p);
                        done = true;
                    }
                }
            if (done || m_lessons == 0) break;
            const int open = lessonToOpen();
            clickNamed("btnPage" + std::to_string((open - 1) / CardsPerPage));
            look();
            done = clickNamed("btn" + std::to_string((open - 1) % CardsPerPage));
            break;
        }
        case MovieRole::Menu: {
            // Into the lesson while it has screens not seen yet (an entry not
            // tried yet first); once all are seen, more often home than not.
            if (!more && chance(0.6)) {
                done = clickNamed("btnBack");
                break;
            }
            std::vector<int> untried;
            for (int k = 1; k <= 4; ++k)
                if (!m_entriesTried.count({lesson, k})) untried.push_back(k);
            const int entry =
                untried.empty() ? 1 + static_cast<int>(below(4)) : untried[below(untried.size())];
            m_entriesTried.insert({lesson, entry});
            done = clickNamed("a" + std::to_string(entry));
            break;
        }
        default: {
            // Along the lesson's chain of screens more often than back to the
            // menu, the more so while it has screens not seen yet.
            const auto roll = below(20);
            const char* first = roll < (more ? 12 : 7)    ? "btnNext"
                                : roll < (more ? 17 : 12) ? "btnPrev"
                                                          : "btnReturn";
            done = clickNamed(first) || clickNamed("btnReturn") || clickNamed("btnBack");
            break;
        }
    }
    // What is in the way may still be animating in: give it time.
    tick(done ? 1 : 30);
    m_sameScreen = 0;
}

// ---- One action ----

void Monkey::act() {
    look();
    ++m_tally.actions;
    const long patience = movieRole(m_view.current) == MovieRole::Screen ? ScreenPatience : MenuPatience;
    if (m_sameScreen > patience) {
        count("steer");
        steer();
        collect();
        return;
    }
    const auto roll = below(100);
    if (roll < 30) {
        count("click");
        click(aimedPoint());
    } else if (roll < 35) {
        // A tap that slips a little between press and release.
        count("tap");
        const stage::Point p = aimedPoint();
        press(p);
        release({p.x + uniform(-6, 6), p.y + uniform(-6, 6)});
    } else if (roll < 40) {
        count("press");
        press(aimedPoint());
    } else if (roll < 45) {
        count("release");
        release(aimedPoint());
    } else if (roll < 49) {
        count("move");
        move(aimedPoint());
    } else if (roll < 57) {
        count("short drag");
        const stage::Point p = aimedPoint();
        drag(p, {p.x + uniform(-60, 60), p.y + uniform(-60, 60)}, 1 + static_cast<int>(below(6)));
    } else if (roll < 63) {
        count("long drag");
        drag(aimedPoint(), aimedPoint(), 10 + static_cast<int>(below(31)));
    } else if (roll < 67) {
        // Out past the edge of the stage, released there or brought back first.
        count("drag off the stage");
        const stage::Point p = aimedPoint();
        const stage::Point out = offStagePoint();
        const bool comeBack = chance(0.3);
        drag(p, out, 3 + static_cast<int>(below(18)), !comeBack);
        if (comeBack) drag(out, aimedPoint(), 3 + static_cast<int>(below(10)));
    } else if (roll < 74) {
        count("burst");
        burst();
    } else {
        count("tick");
        const auto kind = below(20);
        if (kind < 14)
            tick(1 + static_cast<int>(below(5)));
        else if (kind < 19)
            tick(6 + static_cast<int>(below(55)));
        else
            tick(61 + static_cast<int>(below(180)));
    }
    collect();
}

void Monkey::collect() {
    for (auto& line : m_host.takeTrace()) {
        const TraceKind& kind = classifyTraceLine(line);
        if (!kind.fault) {
            ++m_tally.expectedByKind[kind.name];
            continue;
        }
        ++m_tally.faultsByKind[kind.name];
        ++m_tally.faultLines;
        if (m_tally.firstFaults.size() < KeptFaults)
            m_tally.firstFaults.push_back(
                {m_tally.actions, m_host.stage().tickCount(), kind.name, std::move(line)});
    }
    for (const auto& entry : m_host.takeSoundLog())
        if (entry.rfind("start ", 0) == 0) ++m_tally.soundsStarted;
    auto& requests = m_host.stage().requests();
    if (requests.exit) {
        // The window would close; the run goes on with the same program.
        ++m_tally.exitRequests;
        requests.exit = false;
    }
}

}  // namespace monkey
