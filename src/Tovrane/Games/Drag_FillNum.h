#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <vector>

#include "Drag_Fill.h"
#include "stage/scene/TextField.h"

namespace Games {

// A number or a text, as a piece shows it and as a key asks for it: it is the
// text it shows, so the number 3 and the text "3" are the same. Our choice of
// the text of a number: a whole number in plain digits without a decimal point
// (3 and 3.0 both show "3", up to 21 digits), any other in the fewest digits
// that give it back (0.5, 2.25); "NaN", "Infinity", "-Infinity".
class NumText {
public:
    NumText() = default;
    NumText(std::string text) : m_text(std::move(text)) {}
    NumText(const char* text) : m_text(text ? text : "") {}
    template <class T>
    requires std::is_arithmetic_v<T> &&(!std::same_as<T, bool>)NumText(T number) {
        if constexpr (std::is_integral_v<T>)
            m_text = std::to_string(number);
        else
            m_text = textOf(static_cast<double>(number));
    }

    const std::string& text() const { return m_text; }
    bool operator==(const NumText& o) const { return m_text == o.m_text; }

private:
    static std::string textOf(double number);
    std::string m_text;
};

// The whole placement of a clip in its parent: position, scale and rotation
// (the runtime's transform has no skew). Kept on each piece as its per-object
// field "trans" when the mechanic takes over transforms.
struct PieceTransform {
    double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;

    static PieceTransform of(const stage::Node& n) {
        return PieceTransform{n.x(), n.y(), n.scaleX(), n.scaleY(), n.rotation()};
    }
    void applyTo(stage::Node& n) const {
        n.setPosition(x, y);
        n.setScaleX(scaleX);
        n.setScaleY(scaleY);
        n.setRotation(rotation);
    }
};

// Drag to fill with number pieces: piece i shows btnNums[i] in its text field
// `txt`, and entry i of the answer key `ans` is the text that area i must
// show after a check. A check first fills every area's `txt` with the number
// of the piece whose box holds the area's position (the highest piece index
// where several do; empty where none does), then compares each area's text
// with its key entry as text; at the first difference both texts go to the
// debug trace and the check fails. Pieces with equal numbers are
// interchangeable. The areas keep what the last check wrote.
//
// With isTransform a piece takes the area's whole transform when it lands, so
// that it lies on the area turned and sized as the area is; let go outside
// every area it takes back its starting rotation and stays where it was let
// go; Restart gives every piece back its whole starting transform.
//
// Made with std::make_shared and built once with Init; the container keeps it
// from then on, and its handlers hold it weakly.
class Drag_FillNum : public DragFillCore {
public:
    // The per-object field of every piece, with isTransform: its PieceTransform at Init.
    static constexpr const char* transField = "trans";

    Drag_FillNum();

    // Binds the pieces btnName + 0 .. (one per entry of btnNums, which each
    // shows in its `txt`) and the areas areaName + 0 .. (one per entry of
    // _ans) among the children of `contaienr`, and ends with a Restart.
    void Init(const std::string& btnName, const std::string& areaName, const std::vector<NumText>& btnNums,
              const std::vector<NumText>& _ans, const stage::Node::Ptr& contaienr, bool _isTransform = false);
    // Every piece back at its start position; with isTransform, at its whole
    // starting transform.
    void Restart();
    // Fills the areas' texts and judges them with `ans`, or with the key
    // given; the stored key never changes.
    bool Check();
    bool Check(const std::vector<NumText>& key);
    // The areas by index.
    const std::vector<std::shared_ptr<stage::Clip>>& Areas() const { return areas; }

    // The mechanic's fields (read them; the mechanic alone changes them).
    std::vector<NumText> ans;
    bool isTransform = false;

private:
    void snapped(stage::Clip& piece, const stage::Clip& area) override;
    void missed(stage::Clip& piece) override;
    // The `txt` of a piece or an area; null when it lacks one (reported at Init).
    std::shared_ptr<stage::TextField> textOf(const stage::Node* clip) const;
    // Every area's `txt` from the pieces that cover its position. By area, the
    // index of the piece that covers it last when that one has no text of its
    // own to give (the area then shows nothing), else -1. Our choice: the
    // check fails at such an area, with a line, whatever its key entry.
    std::vector<int> fillAreas();
};

}  // namespace Games
