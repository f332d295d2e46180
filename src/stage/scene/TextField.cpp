/*
 * Text and format edits share one stored definition, which a fresh instance copies as it stands.
 */
#include "stage/scene/TextField.h"

#include "stage/movie/MovieData.h"

namespace stage {

void TextField::setText(std::string text) {
    // Cut before comparing, so an overlong text that trims to the current one marks nothing.
    if (text.size() > limits::MaxTextBytes) text.resize(limits::MaxTextBytes);
    if (text == m_def.text) return;
    m_def.text = std::move(text);
    markChanged();
}

void TextField::setFormat(const TextDef& def) {
    m_def = def;
    markChanged();
}

Node::Ptr TextField::freshInstance() const {
    TextDef def = m_def;
    return std::make_shared<TextField>(std::move(def));
}

}  // namespace stage
