#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MechanicListen.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"

namespace Games {

// Click to switch, with several paints. The content holds swatches color0,
// color1, ... (each with a child `light`, its selection mark) and picture items
// btn0, btn1, ... Clicking a swatch makes its colour current and lights that
// swatch alone; clicking an item paints it in the current colour, repaints it
// when it shows another colour, and clears it when it already shows this one.
//
// Swatches and items share one numbering of colours 1, 2, 3, ...: a swatch
// shows colour n on its frame n; an item shows its uncoloured look on frame 1
// and colour n on frame n + 1, so `crtColor`, the item frame a click applies,
// is n + 1 while colour n is current (0 before any colour is). An answer entry
// is 0 for an item that must stay uncoloured, or the colour number it must show.
//
// Init does not restart: until the first swatch click or Restart no colour is
// current and the lights show as the content places them.
//
// Made with std::make_shared and built once with Init; the container keeps it
// from then on, and its handlers hold it weakly.
class Click_SwitchColorV2 : public std::enable_shared_from_this<Click_SwitchColorV2> {
public:
    Click_SwitchColorV2() = default;
    Click_SwitchColorV2(const Click_SwitchColorV2&) = delete;
    Click_SwitchColorV2& operator=(const Click_SwitchColorV2&) = delete;

    // Builds the mechanic.
    //  btnName, btnCount items btnName + 0 .. btnName + (btnCount - 1), children of the container
    //  colorIndexs       the colour each swatch offers, by index: swatch "color" + i shows frame
    //                    colorIndexs[i]; its length is the number of swatches
    //  _ans              the answer key: 0 (uncoloured) or a colour number per judged item
    //  container         the screen root
    void Init(const std::string& btnName, int btnCount, const std::vector<int>& colorIndexs,
              const std::vector<int>& _ans, const stage::Node::Ptr& container);
    // Colour 1 current with swatch 0 lit, and every item uncoloured.
    void Restart();
    // Whether item k shows colour key[k] (0: uncoloured) for every index k of
    // the key (`ans` without one). Items past the end of the key are not
    // judged; an item the key judges that is missing fails the check.
    bool Check() const;
    bool Check(const std::vector<int>& key) const;
    // The same, judging only coloured against uncoloured: any colour meets a
    // non-zero entry.
    bool CheckIngoreColor() const;
    bool CheckIngoreColor(const std::vector<int>& key) const;

    // The mechanic's fields (read them; the mechanic alone changes them).
    std::vector<std::shared_ptr<stage::Clip>> btns;    // by index; null where the content lacks one
    std::vector<std::shared_ptr<stage::Clip>> colors;  // the swatches, by index; null where missing
    std::vector<int> ans;
    int crtColor = 0;

private:
    // Makes colour index c (the colour number minus 1) current and lights swatch s alone.
    void SetCrtColor(int c, int s);
    void onSwatch(stage::Clip& swatch);
    void onItem(stage::Clip& item);
    bool judge(const std::vector<int>& key, bool (*matches)(int frame, int entry)) const;
    void trace(const std::string& line) const;

    std::string m_who = "Click_SwitchColorV2";
    std::string m_btnName;
    bool m_built = false;
    std::set<std::pair<const stage::Node*, int>> m_refused;  // clip and frame it lacks, reported once
};

}  // namespace Games
