/*
 * Fills two registries under the same class names: one says how to create the object behind a
 * movie symbol, the other which objects and sounds that movie must hold. The helpers here write
 * the needs of the home screen and the menu, while the screen controllers supply their own declare
 * functions. A name has to match in both registries and in the content.
 */
#include "Register.h"

#include <memory>
#include <string>

#include "Index.h"
#include "baobao.h"
#include "game1.h"
#include "game2.h"
#include "game3.h"
#include "game4.h"
#include "Tovrane/Base.h"
#include "Tovrane/btn_Color0_2.h"
#include "Tovrane/wrong.h"
#include "stage/scene/Clip.h"
#include "qingjing.h"
#include "tanmi1.h"
#include "tanmi2.h"

namespace {

using Tovrane::MovieNeeds;
using Tovrane::NeededObject;

NeededObject object(std::string path, int minFrames = 0, bool textField = false) {
    NeededObject o;
    o.path = std::move(path);
    o.minFrames = minFrames;
    o.textField = textField;
    return o;
}

// This list mirrors the lookups in Index::InitUI and ConfigMenu, so an object added or renamed
// there must change here too. The card count follows Index::totalLes, but the two page buttons and
// fourteen mc objects are repeated as plain numbers.
void declareIndex(int /*variant*/, MovieNeeds& needs) {
    for (int i = 0; i < Codes::Index::totalLes / 2; ++i) needs.objects.push_back(object("btn" + std::to_string(i)));
    for (int i = 0; i < 2; ++i) {
        needs.objects.push_back(object("btnPage" + std::to_string(i)));
        needs.objects.push_back(object("btnPage" + std::to_string(i) + "/txt", 0, true));
    }
    for (int i = 0; i < 14; ++i) needs.objects.push_back(object("mc" + std::to_string(i)));
    // The second page shows frame 11 of the page artwork.
    needs.objects.push_back(object("mcMenu", 11));
    needs.objects.push_back(object("lesContainer"));
    needs.objects.push_back(object("mcIntro"));
    needs.objects.push_back(object("mcIntro/btn"));
    needs.objects.push_back(object("mcIntro/mcCloud/mc/txt", 0, true));
    needs.objects.push_back(object("mcLogo"));
    needs.objects.push_back(object("btnExit"));
    // The main movie lies at the top of the application folder; the page buttons
    // play the DJ sound from the first lesson's folder, which resolves here.
    needs.sounds.push_back("Volume1/Shared/Sounds/Sd_DJ.mp3");
}

void declareMenu(int /*variant*/, MovieNeeds& needs) {
    needs.objects.push_back(object("container"));
    needs.objects.push_back(object("container/host"));
    for (int i = 1; i <= 4; ++i) needs.objects.push_back(object("a" + std::to_string(i)));
    needs.objects.push_back(object("btnBack"));
    needs.objects.push_back(object("mubiao"));
    // Assignment replaces whatever sounds were listed before, unlike the push_back calls used for
    // objects. The "../Shared" paths climb from a lesson's folder to its volume, so from
    // Volume1/lession3/ they reach Volume1/Shared/.
    needs.sounds = {"Sounds/Caidan_Intro.mp3", "../Shared/Sounds/Sd_Mubiao.mp3", "Sounds/Caidan_Mubiao.mp3",
                    "../Shared/Sounds/Sd_DJ.mp3"};
}

}  // namespace

// The strings are the names that content uses, so renaming a C++ class must leave its string as it
// is.
void registerAllClasses(stage::ClassRegistry& registry) {
    registry.add<Codes::Index>("Index");
    registry.add("caidan", [](const stage::ClipInit& init) { return std::make_shared<stage::Clip>(init); });
    registry.add<Codes::qingjing>("qingjing");
    registry.add<Codes::tanmi1>("tanmi1");
    registry.add<Codes::tanmi2>("tanmi2");
    registry.add<Codes::game1>("game1");
    registry.add<Codes::game2>("game2");
    registry.add<Codes::game3>("game3");
    registry.add<Codes::game4>("game4");
    registry.add<Codes::baobao>("baobao");
    registry.add<Tovrane::wrong>("wrong");
    registry.add<Tovrane::btn_Color0_2>("btn_Color0_2");
}

// Each name bound in registerAllClasses has its entry here, and a new class needs both.
void registerAllRequirements(Tovrane::RequirementRegistry& registry) {
    registry.add("Index", declareIndex);
    registry.add("caidan", declareMenu);
    registry.add("qingjing", Codes::qingjing::declare);
    registry.add("tanmi1", Codes::tanmi1::declare);
    registry.add("tanmi2", Codes::tanmi2::declare);
    registry.add("game1", Codes::game1::declare);
    registry.add("game2", Codes::game2::declare);
    registry.add("game3", Codes::game3::declare);
    registry.add("game4", Codes::game4::declare);
    registry.add("baobao", Codes::baobao::declare);
    // The frame count comes from the class's own constant, so the demand follows when lastFrame
    // changes.
    registry.add("wrong", [](int, MovieNeeds& needs) { needs.objects.push_back(object("", Tovrane::wrong::lastFrame)); });
    registry.add("btn_Color0_2", [](int, MovieNeeds& needs) { needs.objects.push_back(object("bg", 2)); });
}
