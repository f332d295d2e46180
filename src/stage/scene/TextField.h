#pragma once

#include "stage/movie/MovieData.h"
#include "stage/scene/Node.h"

namespace stage {

// A box of text. Its drawn pixels, for hit tests, are its whole box.
class TextField : public Node {
public:
    TextField() : Node(NodeKind::Text) {}
    explicit TextField(TextDef def) : Node(NodeKind::Text), m_def(std::move(def)) {}

    const std::string& text() const { return m_def.text; }
    void setText(std::string text);
    const TextDef& format() const { return m_def; }
    void setFormat(const TextDef& def);

    Rect ownBounds() const override { return m_def.box; }
    bool hitOwnPixels(Point local) const override { return m_def.box.contains(local); }
    Ptr freshInstance() const override;

private:
    TextDef m_def;
};

}  // namespace stage
