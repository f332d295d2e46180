/*
 * Drag to fill with pieces that show numbers: Init writes each number into its piece, and a check
 * compares texts instead of piece indices. Check first calls fillAreas, which copies the number of
 * the piece covering an area into that area's own text field, and then compares those fields with
 * the key, so checking changes what the screen shows. With isTransform set, a snapped piece also
 * takes on the area's transform, and the one saved in Init is used to undo that.
 */
#include "Drag_FillNum.h"

#include <charconv>
#include <cmath>

#include "PieceDrag.h"

namespace Games {

std::string NumText::textOf(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    if (number == 0) return "0";  // also -0
    char buf[400];
    // A whole number in plain digits (up to 21 of them), never in exponent form.
    const bool whole = number == std::trunc(number) && std::abs(number) < 1e21;
    // Without the fixed format, to_chars picks the shorter form and 100000 would come out as
    // 1e+05. Other values take the shortest form that reads back the same, such as 0.5.
    const auto r = whole ? std::to_chars(buf, buf + sizeof buf, number, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, number);
    return std::string(buf, r.ptr);
}

Drag_FillNum::Drag_FillNum() : DragFillCore("Drag_FillNum") {}

std::shared_ptr<stage::TextField> Drag_FillNum::textOf(const stage::Node* clip) const {
    auto txt = clip ? clip->childByName("txt") : nullptr;
    if (!txt || txt->kind() != stage::NodeKind::Text) return nullptr;
    return std::static_pointer_cast<stage::TextField>(txt);
}

void Drag_FillNum::Init(const std::string& btnName, const std::string& areaName,
                        const std::vector<NumText>& btnNums, const std::vector<NumText>& _ans,
                        const stage::Node::Ptr& contaienr, bool _isTransform) {
    // A text field `txt` that the content lacks, or that is something else.
    auto reportText = [this](const stage::Node& clip, const char* without) {
        if (textOf(&clip)) return;
        const bool other = clip.childByName("txt") != nullptr;
        trace(clip.name() + (other ? "/txt is not a text field; " : " has no text field txt; ") + without);
    };
    // 1. to 3. The key, the flag, the pieces (each shows its number) and the areas.
    const bool ok = bind(btnName, areaName, static_cast<int>(btnNums.size()), static_cast<int>(_ans.size()),
                         contaienr, [&](int i, stage::Clip& piece) {
                             if (auto txt = textOf(&piece))
                                 txt->setText(btnNums[static_cast<std::size_t>(i)].text());
                             else
                                 reportText(piece, "it shows no number");
                             // Saved while the piece is still as the movie placed it; Restart and
                             // missed read it back.
                             if (_isTransform) piece.setField(transField, PieceTransform::of(piece));
                         });
    if (!ok) return;
    ans = _ans;
    isTransform = _isTransform;
    for (const auto& area : areas)
        if (area) reportText(*area, "a check fails");
    // 4.
    Restart();
}

void Drag_FillNum::Restart() {
    if (!ready("Restart")) return;
    letGoOfHeldPiece();
    resetToStart(btns);
    if (!isTransform) return;
    for (const auto& piece : btns)
        if (piece)
            if (const auto* trans = piece->fieldAs<PieceTransform>(transField)) trans->applyTo(*piece);
}

void Drag_FillNum::snapped(stage::Clip& piece, const stage::Clip& area) {
    if (isTransform) PieceTransform::of(area).applyTo(piece);
}

// Only the rotation goes back here; the full saved transform is applied by Restart.
void Drag_FillNum::missed(stage::Clip& piece) {
    if (!isTransform) return;
    if (const auto* trans = piece.fieldAs<PieceTransform>(transField)) piece.setRotation(trans->rotation);
}

// Writes into each area the number of the piece over it, or an empty text when there is none. The
// inner loop does not stop at a hit, so the highest index wins: with btn0 and btn2 both over
// area1, it shows btn2's number. The result holds -1 per area, or the index of the winning piece
// when that piece has no text field.
std::vector<int> Drag_FillNum::fillAreas() {
    std::vector<int> blind(areas.size(), -1);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const auto& area = areas[i];
        if (!area) continue;
        // The area's position values, taken as a stage point, against each
        // piece's stage box: the opposite way round from the drop.
        const stage::Point at{area->x(), area->y()};
        std::string shown;
        for (std::size_t j = 0; j < btns.size(); ++j) {
            const auto& piece = btns[j];
            if (!piece || !piece->hitTest(at, false)) continue;
            const auto txt = textOf(piece.get());
            shown = txt ? txt->text() : std::string();
            blind[i] = txt ? -1 : static_cast<int>(j);
        }
        if (const auto txt = textOf(area.get())) txt->setText(shown);
    }
    return blind;
}

bool Drag_FillNum::Check() { return Check(ans); }

bool Drag_FillNum::Check(const std::vector<NumText>& key) {
    if (!ready("Check")) return false;
    const auto blind = fillAreas();
    // Tested after fillAreas, so the areas show their numbers even when the key's length is wrong,
    // and before the loop, which indexes blind and areas by key entry.
    if (!keyFits(key.size())) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto area = judgedArea(i);
        if (!area) return false;
        const auto txt = textOf(area.get());
        if (!txt) {
            trace(area->name() + " has no text field txt; the check fails");
            return false;
        }
        // Such an area was given an empty text, which would otherwise pass against an empty key
        // text.
        if (blind[i] >= 0) {
            trace(area->name() + " lies under " + btns[static_cast<std::size_t>(blind[i])]->name() +
                  ", which shows no number; the check fails");
            return false;
        }
        // Texts are compared, not values, so "05" does not match "5". An area with no piece over
        // it shows an empty text and fails against a key of 5.
        if (txt->text() != key[i].text()) {
            trace(area->name() + " shows \"" + txt->text() + "\" where the key asks for \"" + key[i].text() +
                  "\"");
            return false;
        }
    }
    return true;
}

}  // namespace Games
