#include "qingjing.h"

#include "Tovrane/Games/DragCopyCore.h"
#include "Tovrane/Games/DragCopyNeeds.h"
#include "Tovrane/Named.h"
#include "Tovrane/ScreenKinds.h"

namespace Codes {

namespace {

const Tovrane::ScreenKind& scenario() { return *Tovrane::screenKindOf("qingjing"); }

constexpr int FirstVariant = 1;
constexpr int LastVariant = 6;

// Copy limits of variant 5's palette pieces, by index: the second piece twice.
const std::vector<int>& paletteLimits() {
    static const std::vector<int> limits = {1, 2, 1, 1, 1, 1, 1};
    return limits;
}

bool restarts(int variant) { return variant == 4 || variant == 5; }

Tovrane::NeededObject object(const std::string& path, int minFrames = 0) {
    Tovrane::NeededObject o;
    o.path = path;
    o.minFrames = minFrames;
    return o;
}

}  // namespace

qingjing::qingjing(const stage::ClipInit& init) : Tovrane::Base(init, scenario()), m_variant(variant()) {
    // Only the variants with something to put back have the round arrow; a movie
    // without a variant is the bare screen, whose standard buttons work as the
    // kind wires them.
    if (m_variant >= FirstVariant && m_variant <= LastVariant)
        setWiring(Tovrane::btnRestart, restarts(m_variant) ? Wiring::Required : Wiring::None);
}

qingjing::~qingjing() = default;

void qingjing::InitGame() {
    if (m_variant < FirstVariant || m_variant > LastVariant) {
        // A movie without a variant is the bare screen; any other number is a content fault.
        if (m_variant != 0)
            common->trace(who() + ": there is no variant " + std::to_string(m_variant) +
                          "; only the standard buttons work");
        return;
    }
    switch (m_variant) {
        case 1: {
            mc = namedClip("mc");
            if (auto btn = named("btn0"))
                Tovrane::listen(*btn, stage::events::Click, *this, [](qingjing& self, stage::Event&) {
                    if (self.mc) self.mc->playFrom("lb1");
                });
            break;
        }
        case 4: {
            anime = namedClip("anime");
            mc = namedClip("mc");
            // btnT0 shows the third look of `anime` with the second of `mc`, btnT1 the other way round.
            for (int k = 0; k < 2; ++k) {
                auto btn = named("btnT" + std::to_string(k));
                if (!btn) continue;
                Tovrane::listen(*btn, stage::events::Click, *this, [k](qingjing& self, stage::Event&) {
                    if (self.anime) self.anime->showFrame(3 - k);
                    if (self.mc) self.mc->showFrame(2 + k);
                    self.common->PlayGameSd(true, self.crtLes, k + 1);
                });
            }
            Restart();
            // The Restart above has silenced the title that the screen started
            // with; it starts again, so that it is heard from its beginning.
            PlayTitle(true, Tovrane::Common::lbQingjing);
            break;
        }
        case 5: {
            game = std::make_shared<Games::Drag_Free_Copy>();
            game->InitGame(paletteCount, "btn", paletteLimits(), shared_from_this(), {copyScale, copyScale},
                           rotateStep);
            break;
        }
        case 6: {
            mc = namedClip("mc");
            if (auto btn = named("btn"))
                Tovrane::listen(*btn, stage::events::Click, *this, [](qingjing& self, stage::Event& e) {
                    if (self.mc) self.mc->play();
                    if (auto* b = e.currentNode()) b->setVisible(false);
                });
            break;
        }
        default: break;  // 2 and 3: the story plays by itself
    }
}

void qingjing::Restart() {
    if (m_variant == 4) {
        common->PlayGameSd(false, crtLes);
        if (anime) anime->showFrame(1);
        if (mc) mc->showFrame(1);
    } else if (m_variant == 5 && game) {
        game->Restart();
    }
}

void qingjing::declare(int variant, Tovrane::MovieNeeds& needs) {
    if (restarts(variant))
        Base::declareScreen(scenario(), needs, {Tovrane::btnRestart});
    else
        Base::declareScreen(scenario(), needs);
    switch (variant) {
        case 1: {
            needs.objects.push_back(object("btn0"));
            Tovrane::NeededObject look = object("mc");
            look.labels = {"lb1"};
            needs.objects.push_back(look);
            break;
        }
        case 4:
            needs.objects.push_back(object("btnT0"));
            needs.objects.push_back(object("btnT1"));
            needs.objects.push_back(object("anime", 3));
            needs.objects.push_back(object("mc", 3));
            for (int k = 1; k <= 2; ++k)
                needs.sounds.push_back("Sounds/" + std::string(Tovrane::Common::lbQingjing) + "_Sd" +
                                       std::to_string(k) + ".mp3");
            break;
        case 5: {
            Games::DragCopyUse use;
            use.btnCount = paletteCount;
            use.btnName = "btn";
            use.inPanel = false;
            use.rotate = true;
            Games::declareDragCopy(use, needs);
            break;
        }
        case 6:
            needs.objects.push_back(object("btn"));
            needs.objects.push_back(object("mc"));
            break;
        default: break;
    }
}

}  // namespace Codes
