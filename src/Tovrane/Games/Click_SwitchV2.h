#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MechanicListen.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"

namespace Games {

// Click to switch, with one paint. The content holds a swatch (a colour button,
// `color0` in the screens) and a row of picture items btn0, btn1, ... The child
// first clicks the swatch, which picks up the paint; from then on each click on
// an item switches it between its plain frame and its switched (coloured)
// frame. Item clicks before the first swatch click change nothing; once picked,
// the paint stays picked for the life of the mechanic, also across restarts.
// The check compares every item's frame with an answer key of frame numbers.
//
// Made with std::make_shared and built once with Init; the container keeps it
// from then on, and its handlers hold it weakly. It keeps no state but the
// fields below, loads nothing and plays no sound.
class Click_SwitchV2 : public std::enable_shared_from_this<Click_SwitchV2> {
public:
    Click_SwitchV2() = default;
    Click_SwitchV2(const Click_SwitchV2&) = delete;
    Click_SwitchV2& operator=(const Click_SwitchV2&) = delete;

    // Builds the mechanic and ends with a Restart.
    //  _btnDefaultFrame the frame of an item's plain look
    //  _btnJumpFrame    the frame of its switched look
    //  _ans             the answer key: the frame each judged item must show
    //  btnCount         items btnName + 0 .. btnName + (btnCount - 1), children of the container
    //  container        the screen root
    //  color            the swatch: its click picks up the paint
    void Init(int _btnDefaultFrame, int _btnJumpFrame, const std::vector<int>& _ans, int btnCount,
              const stage::Node::Ptr& container, const stage::Node::Ptr& color,
              const std::string& btnName = "btn");
    // Every item back to its plain frame. The paint stays picked.
    void Restart();
    // Whether item k shows frame key[k] for every index k of the key (`ans`
    // without one). Items past the end of the key are not judged; an item the
    // key judges that is missing fails the check.
    bool Check() const;
    bool Check(const std::vector<int>& key) const;

    // The mechanic's fields (read them; the mechanic alone changes them).
    std::vector<std::shared_ptr<stage::Clip>> btns;  // by index; null where the content lacks one
    std::vector<int> ans;
    int btnDefaultFrame = 1;
    int btnJumpFrame = 2;
    bool selectedColor = false;  // set by the first swatch click, for good

private:
    void onItem(stage::Clip& item);
    void trace(const std::string& line) const;

    std::string m_who = "Click_SwitchV2";
    std::string m_btnName = "btn";
    bool m_built = false;
    std::set<std::pair<const stage::Node*, int>> m_refused;  // item and frame it lacks, reported once
};

namespace detail {

// What both click-to-switch mechanics share.

// Shows a frame of a clip that has it. One it lacks leaves the clip as it is,
// with one line through `trace` the first time that clip refuses that frame
// (`refused` remembers which did).
bool showSwitchFrame(stage::Clip& clip, int frame, std::set<std::pair<const stage::Node*, int>>& refused,
                     const std::function<void(const std::string&)>& trace);

// The judging loop: for every index k of the key, in order, `matches(frame of
// item k, key[k])`; the first false ends it. An item the key judges that is
// missing (null, or past the end of the items) is a line through `trace` and false.
bool judgeItems(const std::vector<std::shared_ptr<stage::Clip>>& items, const std::vector<int>& key,
                const std::string& btnName, const std::function<bool(int frame, int entry)>& matches,
                const std::function<void(const std::string&)>& trace);

}  // namespace detail

}  // namespace Games
