#include "Link_Single.h"

#include "PieceDrag.h"
#include "Tovrane/Common.h"

namespace Games {

namespace {

constexpr const char* kWho = "Link_Single";

using Link = Link_Single::Link;

Link recordedLink(stage::Node& item) {
    const auto* link = item.fieldAs<Link>(Link_Single::linkField);
    return link ? *link : Link{};
}

std::shared_ptr<stage::Shape> recordedLine(stage::Node& item) {
    const auto* line = item.fieldAs<std::shared_ptr<stage::Shape>>(Link_Single::lineField);
    return line ? *line : nullptr;
}

void setLink(stage::Node& item, Link link) { item.setField(Link_Single::linkField, link); }

void setLine(stage::Node& item, std::shared_ptr<stage::Shape> line) {
    item.setField(Link_Single::lineField, std::move(line));
}

}  // namespace

void Link_Single::trace(const std::string& text) const {
    const auto c = container.lock();
    Tovrane::Common::getInstance()->trace(mechanicWho(kWho, c.get()) + ": " + text);
}

stage::Node* Link_Single::item(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= btns.size()) return nullptr;
    return btns[static_cast<std::size_t>(index)].get();
}

Link_Single::Link Link_Single::linkOf(int index) const {
    stage::Node* it = item(index);
    return it ? recordedLink(*it) : Link{};
}

std::shared_ptr<stage::Shape> Link_Single::lineOf(int index) const {
    stage::Node* it = item(index);
    return it ? recordedLine(*it) : nullptr;
}

void Link_Single::Init(const std::string& _btnName, const std::vector<int>& _ansArray,
                       const stage::Node::Ptr& _container) {
    // The shared opening checks speak of InitGame, the copy mechanics' build; here it is Init.
    auto report = [this, &_container](std::string line) {
        if (auto at = line.find("InitGame"); at != std::string::npos) line.replace(at, 8, "Init");
        Tovrane::Common::getInstance()->trace(mechanicWho(kWho, _container.get()) + ": " + line);
    };
    if (!beginBuild(*this, m_built, _container, report)) return;

    // 1.
    btnName = _btnName;
    container = _container;
    ansArray = _ansArray;
    lineHelper = std::make_shared<DrawLine>();
    // 2.
    InitElement();
    // 3.
    InitState();
}

void Link_Single::InitElement() {
    const auto c = container.lock();
    if (!c) return;
    const int count = static_cast<int>(ansArray.size());
    if (count == 0) trace("an empty answer key: there are no items to join, and every check passes");
    btns = bindNamed(*c, btnName, count, [this](const std::string& line) { trace(line); });
    for (int i = 0; i < count; ++i) {
        const auto& btn = btns[static_cast<std::size_t>(i)];
        if (!btn) continue;
        btn->setField(indexField, static_cast<std::int32_t>(i));
        setLink(*btn, Link{});
        setLine(*btn, nullptr);
        listenWhileAlive(*btn, stage::events::Click, *this, [](Link_Single& self, stage::Event& e) {
            if (stage::Node* node = e.currentNode()) self.onBtnClick(*node);
        });
    }
    // Key entries that no join can ever satisfy: said once here, and again by
    // the check that fails on them.
    for (int i = 0; i < count; ++i) {
        const int want = ansArray[static_cast<std::size_t>(i)];
        const std::string name = btnName + std::to_string(i);
        if (want >= count)
            trace("the key pairs " + name + " with item " + std::to_string(want) + ", past the last item " +
                  std::to_string(count - 1) + "; every check fails");
        else if (want == i)
            trace("the key pairs " + name + " with itself, which no line joins; every check fails");
    }
}

void Link_Single::InitLine() { lineHelper->InitLine(LineThickness, LineColor, container.lock()); }

void Link_Single::InitState() {
    if (!m_built || !lineHelper) {
        trace("InitState before Init; nothing to restart");
        return;
    }
    // 1.
    crtBtn = -1;
    // 2.
    for (const auto& btn : btns) {
        if (!btn) continue;
        setLink(*btn, Link{});
        setLine(*btn, nullptr);
    }
    // 3.
    UnableGame();
    // 4.
    InitLine();
}

void Link_Single::UnableGame() {
    if (!lineHelper) return;
    lineHelper->StopLine();
    lineHelper->ClearLines();
    // Our choice: no line is under way any more. With the line gone from the
    // display, a later click on another item must not join the two with a line
    // that nobody sees; it starts a new line instead.
    crtBtn = -1;
}

void Link_Single::unjoin(stage::Node& it) {
    const auto line = recordedLine(it);
    // Our choice: the partner that this item was joined with by that line loses
    // its record too (its link and its line), so that a check never counts a
    // join that is no longer drawn.
    if (const Link partner = recordedLink(it); partner && line) {
        if (stage::Node* other = item(*partner); other && other != &it && recordedLine(*other) == line) {
            setLink(*other, Link{});
            setLine(*other, nullptr);
        }
    }
    setLink(it, Link{});
    if (line) {
        lineHelper->DelLine(line);
        setLine(it, nullptr);
    }
}

void Link_Single::onBtnClick(stage::Node& clicked) {
    const auto* own = clicked.fieldAs<std::int32_t>(indexField);
    if (!own || item(*own) != &clicked) {
        trace("a click on " + clicked.name() + ", which is not one of the items; nothing changes");
        return;
    }
    const int i = *own;

    // 1. No line under way: this item starts one.
    if (crtBtn < 0) {
        unjoin(clicked);
        crtBtn = i;
        lineHelper->StartDraw();
        // A drawer that could start no line has said why; with no line under
        // way, the next click must not take down an older one as if cancelling.
        if (!lineHelper->following()) crtBtn = -1;
        return;
    }

    // 2. A line under way ends here.
    lineHelper->StopLine();
    if (i == crtBtn) {
        crtBtn = -1;
        lineHelper->ClearLastLine();
        return;
    }
    stage::Node* start = item(crtBtn);
    if (start) setLink(*start, static_cast<std::int32_t>(i));
    // The clicked item's own line (and its partner's record with it) goes.
    unjoin(clicked);
    setLink(clicked, static_cast<std::int32_t>(crtBtn));
    const auto line = lineHelper->GetCrtLine();
    if (start) setLine(*start, line);
    setLine(clicked, line);
    crtBtn = -1;
}

bool Link_Single::Check() {
    if (!m_built) {
        trace("Check before Init; nothing to judge, so the check fails");
        return false;
    }
    const int count = static_cast<int>(ansArray.size());
    for (int i = 0; i < count; ++i) {
        const Link link = linkOf(i);
        // The line as it stands: "link 1", or "link null" for an item unjoined.
        Tovrane::Common::getInstance()->trace("link " + (link ? std::to_string(*link) : std::string(NoLinkText)));
        const int want = ansArray[static_cast<std::size_t>(i)];
        if (want < 0) continue;
        const std::string name = btnName + std::to_string(i);
        if (!item(i)) {
            trace("no object \"" + name + "\" to judge; the check fails");
            return false;
        }
        if (want >= count) {
            trace("the key pairs " + name + " with item " + std::to_string(want) + ", and there are only " +
                  std::to_string(count) + " items; the check fails");
            return false;
        }
        if (!item(want)) {
            trace("the key pairs " + name + " with " + btnName + std::to_string(want) +
                  ", which the movie holds no clip for; the check fails");
            return false;
        }
        if (!link || *link != want) return false;
    }
    return true;
}

}  // namespace Games
