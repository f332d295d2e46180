/*
 * Defines three clip classes and registers them under the names that the test movie uses. Their
 * constructors attach the listeners, which later act through the stage, by setting a request on it
 * or by playing a sound.
 */
#include "WindowTestClasses.h"

#include "stage/movie/ClassRegistry.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

namespace windowtest {

namespace {

class Screen : public stage::Clip {
public:
    explicit Screen(const stage::ClipInit& init) : stage::Clip(init) {
        addListener(stage::events::Added, [this](stage::Event&) {
            // The stage is looked up when the event arrives, not in the constructor, and is tested
            // for null before use.
            if (auto* s = this->stage()) s->requests().fullScreen = true;
        });
    }
};

class Button : public stage::Clip {
public:
    explicit Button(const stage::ClipInit& init) : stage::Clip(init) {
        addListener(stage::events::Click, [this](stage::Event&) {
            // Clicks toggle: frame 1 goes to 2, and any other frame goes back to 1.
            showFrame(currentFrame() == 1 ? 2 : 1);
            if (auto* s = this->stage()) s->sound().load(ClickSound)->play();
        });
    }
};

class Exit : public stage::Clip {
public:
    explicit Exit(const stage::ClipInit& init) : stage::Clip(init) {
        addListener(stage::events::Click, [this](stage::Event&) {
            if (auto* s = this->stage()) s->requests().exit = true;
        });
    }
};

}  // namespace

void registerWindowTestClasses(stage::ClassRegistry& registry) {
    registry.add<Screen>("WindowTestScreen");
    registry.add<Button>("WindowTestButton");
    registry.add<Exit>("WindowTestExit");
}

}  // namespace windowtest
