#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MechanicListen.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Geometry.h"
#include "stage/scene/Node.h"

namespace Tovrane {
class Common;
}

namespace Games {

// Colouring in: a palette of colour swatches and the regions of a drawing to
// fill. The child picks a colour on the palette and clicks regions; each
// clicked region becomes a flat silhouette of the picked colour (the outlines
// and details of the drawing lie in other objects above it). A check compares,
// region by region, the colour of its last fill with an answer key.
//
// A fill replaces the region's whole colour setting: red, green and blue become
// the colour's, every pixel keeps its own alpha, and whatever tint or overall
// transparency the region had (from the content or from code) is gone, its
// alpha back to 1. A Restart fills every region with the default colour.
//
// The container (the screen root) holds, as direct children, the regions
// prefix + 0 .. prefix + (count - 1) (the prefix is "btnA" or "btn" on the
// screens) and one swatch "btnC" + i for each palette colour i. A swatch shows
// frame 1 normally and frame 2 while its colour is the picked one; its picture
// shows the colour, the mechanic only switches the frames.
//
// Every region carries the per-object field `ans` (int): -2 while it has not
// been filled since the last Restart, else the palette index of its last fill.
// An answer key has one entry per region: -2 asks it to stay unfilled, -1 to
// be filled in any colour, 0 or more to be filled last with that palette colour.
//
// Made with std::make_shared and built once with Init; the container keeps it
// from then on, and its handlers hold it weakly. A missing region or swatch is
// one line in the debug trace at the build; the mechanic works with the rest.
class Print_Color2 : public std::enable_shared_from_this<Print_Color2> {
public:
    static constexpr std::uint32_t White = 0xFFFFFF;
    // The per-object field of every region: its record, as above.
    static constexpr const char* ansField = "ans";
    static constexpr int Unfilled = -2;   // a record, and a key entry: not filled
    static constexpr int AnyColour = -1;  // a key entry: filled in any colour
    static constexpr const char* swatchPrefix = "btnC";
    static constexpr int NotPickedFrame = 1;
    static constexpr int PickedFrame = 2;

    Print_Color2();
    ~Print_Color2();
    Print_Color2(const Print_Color2&) = delete;
    Print_Color2& operator=(const Print_Color2&) = delete;

    // Builds the mechanic, once, and ends with a Restart.
    //  _btnName      the region name prefix
    //  btnCount      the number of regions
    //  _colors       the palette, 0xRRGGBB; entry i belongs to swatch "btnC" + i
    //  _ans          the answer key; none (std::nullopt) asks every region to
    //                stay unfilled
    //  container     the screen root that holds the regions and swatches
    //  _defaultColor the colour of every region after a Restart, 0xRRGGBB
    void Init(const std::string& _btnName, int btnCount, const std::vector<std::uint32_t>& _colors,
              const std::optional<std::vector<int>>& _ans, const stage::Node::Ptr& container,
              std::uint32_t _defaultColor = White);
    // Every region back to the default colour and unfilled; the first palette
    // colour picked, its swatch on frame 2 and the others on frame 1.
    void Restart();
    // The regions by index (null where the content lacks one).
    const std::vector<std::shared_ptr<stage::Clip>>& Btns() const { return btns; }
    // Judges every region against the key given to Init, or against `key`.
    // True, with "cheer" in the debug trace, when none fails; at the first
    // failure false, with the region's record and the key's entry in the trace.
    bool Check();
    bool Check(const std::vector<int>& key);

    // The fields (read them; the mechanic alone changes them).
    std::vector<std::shared_ptr<stage::Clip>> btns;           // the regions, null for a missing one
    std::vector<std::shared_ptr<stage::Clip>> btnColorArray;  // the swatches, null for a missing one
    std::uint32_t currentColor = 0;                           // the colour of the next fill, 0xRRGGBB
    std::vector<std::uint32_t> colors;                        // the palette
    std::string btnName;
    std::vector<int> ans;  // the answer key of Init
    int crtColorIndex = 0;
    std::uint32_t defaultColor = White;
    stage::ColorSetting r;  // the colour setting of the latest fill, reused for every fill

    // The record of a region (-2 for a node that has none).
    static int recordOf(stage::Node& item);

private:
    void onItemClick(std::size_t index);
    void onSwatchClick(stage::Node& swatch);
    // Gives the region the colour setting that paints every pixel in `color`
    // keeping its own transparency, the region itself fully opaque.
    void fill(stage::Clip& item, std::uint32_t color);
    void showPicked(const stage::Node* picked);
    bool judge(const std::vector<int>& key);
    void trace(const std::string& line) const;

    Tovrane::Common* common;
    std::string m_who;
    bool m_built = false;
};

}  // namespace Games
