/*
 * Runs a colouring-in game: a click on a swatch picks a palette colour, a click on a region fills
 * it, and a check compares the fills with an answer key. Init binds the clips, attaches the click
 * handlers and ends in Restart; Restart and the checks refuse to work before it. The handlers meet
 * in the current colour and its palette index, which change together. What a check reads is the
 * index recorded on each region, not the colour on display, so filling and recording must stay in
 * step.
 */
#include "Print_Color2.h"

#include <cstdio>

#include "PieceDrag.h"
#include "Tovrane/Common.h"
#include "Tovrane/Named.h"

namespace Games {

namespace {

constexpr const char* kClass = "Print_Color2";
constexpr std::uint32_t kRgbBits = 0xFFFFFF;

std::string hex(std::uint32_t color) {
    char buf[16];
    // Six digits are a minimum, not a limit: 0x1FF8000 prints in full, so a value out of range can
    // be recognised in the trace.
    std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(color));
    return buf;
}

// A record or a key entry as a reader of the trace wants it.
std::string describe(int value) {
    if (value == Print_Color2::Unfilled) return "-2 (unfilled)";
    if (value == Print_Color2::AnyColour) return "-1 (any colour)";
    return std::to_string(value);
}

}  // namespace

Print_Color2::Print_Color2() : common(Tovrane::Common::getInstance()), m_who(kClass) {}

Print_Color2::~Print_Color2() = default;

void Print_Color2::trace(const std::string& line) const { common->trace(m_who + ": " + line); }

int Print_Color2::recordOf(stage::Node& item) {
    // A region that carries no record counts as unfilled.
    const int* record = item.fieldAs<int>(ansField);
    return record ? *record : Unfilled;
}

void Print_Color2::Init(const std::string& _btnName, int btnCount, const std::vector<std::uint32_t>& _colors,
                        const std::optional<std::vector<int>>& _ans, const stage::Node::Ptr& container,
                        std::uint32_t _defaultColor) {
    // Set ahead of the opening checks so that their reports already name the movie. A repeated
    // call skips it, so a rejected second Init cannot change the speaker of the mechanic already
    // built.
    if (!m_built) m_who = mechanicWho(kClass, container.get());
    // The shared opening checks speak of InitGame, the copy mechanics' build; here it is Init.
    auto report = [this](std::string line) {
        if (auto at = line.find("InitGame"); at != std::string::npos) line.replace(at, 8, "Init");
        trace(line);
    };
    // Passing this sets m_built and hands the mechanic to the container. What follows therefore
    // runs once, and no clip gets its click handler twice.
    if (!beginBuild(*this, m_built, container, report)) return;

    // 1. The default colour, the palette, the prefix and the answer key.
    if (_defaultColor > kRgbBits)
        trace("default colour " + hex(_defaultColor) + " is more than 0xRRGGBB; " +
              hex(_defaultColor & kRgbBits) + " is used");
    // Bits above the low 24 are dropped: 0x1FF8000 becomes 0xFF8000.
    defaultColor = _defaultColor & kRgbBits;
    colors = _colors;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (colors[i] <= kRgbBits) continue;
        trace("palette colour " + std::to_string(i) + " " + hex(colors[i]) + " is more than 0xRRGGBB; " +
              hex(colors[i] & kRgbBits) + " is used");
        colors[i] &= kRgbBits;
    }
    // Our choice: with no palette there is no colour to pick, and a click on a
    // region fills nothing; the regions keep the default colour.
    if (colors.empty()) trace("the palette is empty; no region can be filled");
    btnName = _btnName;
    if (btnCount < 0) {
        trace("region count " + std::to_string(btnCount) + " is negative; there are no regions");
        // Must come before the count is cast to std::size_t for the default key, where a negative
        // number would turn into an enormous length.
        btnCount = 0;
    }
    if (btnName == swatchPrefix && btnCount > 0)
        trace(std::string("the region prefix is the swatches' own \"") + swatchPrefix +
              "\"; the swatches are regions too");

    // 2. No key: every region must stay unfilled.
    ans = _ans ? *_ans : std::vector<int>(static_cast<std::size_t>(btnCount), Unfilled);
    auto line = [this](const std::string& l) { trace(l); };

    // 3. The regions.
    btns = bindNamed(*container, btnName, btnCount, line);
    for (std::size_t i = 0; i < btns.size(); ++i) {
        if (!btns[i]) continue;
        // A region lies under its outline: pressed, it must not shrink away from it.
        btns[i]->setShowsPressedLook(false);
        // The index is captured by value. It matches both the number in the region's name and its
        // place in the key, because missing regions keep their null slot in btns.
        listenWhileAlive(*btns[i], stage::events::Click, *this,
                         [i](Print_Color2& self, stage::Event&) { self.onItemClick(i); });
    }
    if (ans.size() < btns.size())
        trace("the answer key has " + std::to_string(ans.size()) + " entries for " +
              std::to_string(btns.size()) + " regions; every check fails");
    for (std::size_t k = 0; k < ans.size() && k < btns.size(); ++k) {
        const int entry = ans[k];
        // With three colours the accepted entries are -2 to 2. The size is cast to int because a
        // comparison with an unsigned size would turn -1 into a huge number and report a valid
        // entry.
        if (entry >= Unfilled && entry < static_cast<int>(colors.size())) continue;
        trace("answer key entry " + std::to_string(k) + " is " + std::to_string(entry) +
              ", neither -2, -1 nor a palette index" +
              (colors.empty() ? std::string(" (the palette is empty)")
                              : " 0 to " + std::to_string(colors.size() - 1)) +
              "; " + btnName + std::to_string(k) + " can never pass");
    }

    // 4. The swatches.
    btnColorArray = bindNamed(*container, swatchPrefix, static_cast<int>(colors.size()), line);
    for (const auto& swatch : btnColorArray) {
        if (!swatch) continue;
        // Only reported: the swatch still gets its handler below and still picks its colour.
        if (swatch->frameCount() < PickedFrame)
            trace("swatch " + swatch->name() + " has " + std::to_string(swatch->frameCount()) +
                  " frame; it never shows that it is picked");
        listenWhileAlive(*swatch, stage::events::Click, *this, [](Print_Color2& self, stage::Event& e) {
            if (auto* node = e.currentNode()) self.onSwatchClick(*node);
        });
    }

    // 5.
    Restart();
}

// Gives the regions, the swatches and the current colour their starting values together. The
// handlers stay attached, so it can be called again for each new attempt.
void Print_Color2::Restart() {
    if (!m_built) {
        trace("Restart before Init; nothing to restart");
        return;
    }
    // 1. Every region in the default colour, unfilled.
    for (const auto& item : btns) {
        if (!item) continue;
        fill(*item, defaultColor);
        item->setField(ansField, Unfilled);
    }
    // 2. Swatch 0 picked, every other one not.
    showPicked(btnColorArray.empty() ? nullptr : btnColorArray.front().get());
    // 3. The first colour.
    crtColorIndex = 0;
    // If swatch 0 is missing from the movie, no swatch looks picked, yet the first colour is still
    // the current one.
    currentColor = colors.empty() ? defaultColor : colors.front();
}

void Print_Color2::fill(stage::Clip& item, std::uint32_t color) {
    // Every channel becomes channel * multiply + add, on 0 .. 255: nothing of
    // the picture's own colours is kept, and its alpha only as it is.
    r.multiply = {0, 0, 0, 1};
    // Splits 0xRRGGBB into its channels: 0xFF8000 adds 255, 128 and 0.
    r.add = {static_cast<double>((color >> 16) & 0xFF), static_cast<double>((color >> 8) & 0xFF),
             static_cast<double>(color & 0xFF), 0};
    item.setColorSetting(r);
    item.setAlpha(1);
}

// Compares by address, so at most one swatch shows as picked; null shows them all as not picked.
void Print_Color2::showPicked(const stage::Node* picked) {
    for (const auto& swatch : btnColorArray) {
        if (!swatch) continue;
        const int frame = swatch.get() == picked ? PickedFrame : NotPickedFrame;
        // A swatch short of frames was reported at the build.
        if (frame <= swatch->frameCount()) swatch->showFrame(frame);
    }
}

void Print_Color2::onItemClick(std::size_t index) {
    // The empty palette has to be caught here: Restart leaves crtColorIndex at 0 even then, and
    // the click would record a colour that does not exist.
    if (index >= btns.size() || !btns[index] || colors.empty()) return;
    fill(*btns[index], currentColor);
    // Records the palette index, so two palette entries of equal colour still count as different
    // answers. A later click overwrites the record.
    btns[index]->setField(ansField, crtColorIndex);
}

void Print_Color2::onSwatchClick(stage::Node& swatch) {
    const std::string& name = swatch.name();
    // The palette index comes from the clip's name, so "btnC2" picks entry 2. A name without a
    // usable number or past the palette leaves colour, index and picked look as they were.
    const int index = Tovrane::nameIndex(name, swatchPrefix);
    if (index < 0) {
        trace("swatch \"" + name + "\" has no palette index after \"" + swatchPrefix +
              "\"; the colour stays");
        return;
    }
    if (static_cast<std::size_t>(index) >= colors.size()) {
        trace("swatch \"" + name + "\" names palette entry " + std::to_string(index) + " of a palette of " +
              std::to_string(colors.size()) + "; the colour stays");
        return;
    }
    currentColor = colors[static_cast<std::size_t>(index)];
    crtColorIndex = index;
    showPicked(&swatch);
}

bool Print_Color2::Check() {
    if (!m_built) {
        trace("Check before Init; not passed");
        return false;
    }
    return judge(ans);
}

// Judges against the caller's key for this call only; the key stored by Init stays as it is.
bool Print_Color2::Check(const std::vector<int>& key) {
    if (!m_built) {
        trace("Check before Init; not passed");
        return false;
    }
    return judge(key);
}

// Goes through the regions, not the key: surplus key entries are ignored, a short key fails at the
// first region without an entry, and with no regions the check passes. It stops at the first
// failure, so later regions are not reported.
bool Print_Color2::judge(const std::vector<int>& key) {
    for (std::size_t k = 0; k < btns.size(); ++k) {
        const std::string name = btnName + std::to_string(k);
        if (k >= key.size()) {
            trace("the answer key has " + std::to_string(key.size()) + " entries for " +
                  std::to_string(btns.size()) + " regions: none for " + name + "; not passed");
            return false;
        }
        if (!btns[k]) {
            trace("region " + name + " is missing and cannot be judged; not passed");
            return false;
        }
        const int value = recordOf(*btns[k]);
        const int entry = key[k];
        // Entry -1 accepts any record but -2, so a region filled with colour 2 passes and an
        // unfilled one fails. Other entries need an exact match: -2 asks for a region left
        // unfilled, and 1 fails against a record of 2.
        const bool fails = entry == AnyColour ? value == Unfilled : value != entry;
        if (fails) {
            trace(name + " is " + describe(value) + ", the key asks " + describe(entry));
            return false;
        }
    }
    common->trace("cheer");  // the line as it stands, for a check that passes
    return true;
}

}  // namespace Games
