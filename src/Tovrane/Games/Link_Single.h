#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrawLine.h"
#include "MechanicListen.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"
#include "stage/scene/Shape.h"

namespace Games {

// Line matching: the child joins pairs of pictures with straight red lines. A
// click on one item starts a line that follows the pointer; a click on another
// item ends it there and joins the two; a click on the start item again takes
// the line away and joins nothing. Clicks elsewhere change nothing. The items
// have no sides: any two may be joined, whatever the answer key says, and an
// item shows at most one line (starting from it, or ending on it, removes the
// line it had).
//
// The items are the container's children prefix + i ("btn0", "btn1", ...), one
// for each entry of the answer key. Entry i of the key is the index of the item
// that item i must be joined with; a negative entry leaves item i unjudged. A
// join is written at both ends, in per-object fields of the items:
//   "index"  std::int32_t                 the item's own index
//   "link"   std::optional<std::int32_t>  the item it is joined with; empty: unjoined
//   "line"   std::shared_ptr<stage::Shape> the line drawn for its join; null: none
//
// Lines are drawn by the mechanic's DrawLine, 3 wide in red, on top of the
// container; they take no pointer input. A line runs from where the first click
// was to where the pointer was at the second.
//
// Made with std::make_shared and built once with Init; the container keeps it
// from then on, and its handlers hold it weakly. A missing item is one line in
// the debug trace at Init; the other items work as usual.
class Link_Single : public std::enable_shared_from_this<Link_Single> {
public:
    static constexpr const char* indexField = "index";
    static constexpr const char* linkField = "link";
    static constexpr const char* lineField = "line";
    using Link = std::optional<std::int32_t>;
    static constexpr double LineThickness = 3;
    static constexpr std::uint32_t LineColor = 0xFF0000;
    // How the trace writes the link of an unjoined item: "link null".
    static constexpr const char* NoLinkText = "null";

    Link_Single() = default;
    Link_Single(const Link_Single&) = delete;
    Link_Single& operator=(const Link_Single&) = delete;

    // Builds the mechanic once: the item prefix, the answer key (one entry per
    // item: the item count is its length) and the container of the items, which
    // also receives the lines. Ends with InitState.
    void Init(const std::string& _btnName, const std::vector<int>& _ansArray,
              const stage::Node::Ptr& _container);
    // Back to the start: no joins, no lines, no line under way.
    void InitState();
    // Whether every judged item is joined with the item its key entry names.
    // Writes "link N" (or "link null") to the debug trace for each item in
    // index order, before judging it, and stops at the first that fails.
    bool Check();
    // The line under way stops following the pointer and every line leaves the
    // display; the join records stay.
    void UnableGame();

    // An item's record: its partner and its line (none for a missing item or an index out of range).
    Link linkOf(int index) const;
    std::shared_ptr<stage::Shape> lineOf(int index) const;

    // The mechanic's fields (read them; the mechanic alone changes them).
    std::shared_ptr<DrawLine> lineHelper;
    int crtBtn = -1;  // the start item of the line under way; -1: none under way
    std::vector<std::shared_ptr<stage::Clip>> btns;  // by index; null where the content lacks one
    std::vector<int> ansArray;
    // The container owns this mechanic (see the class comment): it is held weakly.
    std::weak_ptr<stage::Node> container;
    std::string btnName;

private:
    void InitElement();
    void InitLine();
    void onBtnClick(stage::Node& item);
    // Unjoins an item: its link goes and its line leaves the display; and so
    // do the records of the partner it was joined with by that line.
    void unjoin(stage::Node& item);
    stage::Node* item(int index) const;
    void trace(const std::string& text) const;

    bool m_built = false;
};

}  // namespace Games
