#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stage/scene/Event.h"
#include "stage/scene/Geometry.h"

namespace stage {

class Stage;

enum class NodeKind { Clip, Shape, Text, Loader };

// Properties that a timeline drives until code sets them.
enum NodeProperty : unsigned {
    PropX = 1u << 0,
    PropY = 1u << 1,
    PropScaleX = 1u << 2,
    PropScaleY = 1u << 3,
    PropRotation = 1u << 4,
    PropAlpha = 1u << 5,
    PropVisible = 1u << 6,
    PropColor = 1u << 7,
    PropEffects = 1u << 8,
};

// Placement values a timeline writes into a node.
struct NodeTransform {
    double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
    bool visible = true;
    ColorSetting color;
};

// A node of the scene tree. The tree owns its nodes through shared pointers from
// parent to child; the parent link is a plain pointer kept valid by the parent.
class Node : public EventDispatcher, public std::enable_shared_from_this<Node> {
public:
    using Ptr = std::shared_ptr<Node>;

    explicit Node(NodeKind kind) : m_kind(kind) {}
    ~Node() override;

    NodeKind kind() const { return m_kind; }
    const char* kindName() const;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    Node* parent() const { return m_parent; }
    // The stage whose displayed tree holds this node, or null while it is off display.
    Stage* stage() const { return m_stage; }
    // The topmost ancestor (this node when it has no parent).
    Node* root();

    // Children, bottom to top.
    std::size_t childCount() const { return m_children.size(); }
    const std::vector<Ptr>& children() const { return m_children; }
    Ptr childAt(std::size_t index) const;
    Ptr childByName(const std::string& name) const;  // the lowest child with that name
    int childIndex(const Node* child) const;          // -1 when not a child
    // Finds a descendant by a path of names separated by '/'; "*" matches any one node.
    Ptr find(const std::string& path) const;

    // Stacking. Adding a node that has a parent moves it. Every call is a no-op on
    // bad arguments (null, not a child, index out of range, a node into its own subtree).
    bool addChild(const Ptr& child);
    bool insertChild(const Ptr& child, std::size_t index);
    Ptr removeChild(const Node* child);
    Ptr removeChild(std::size_t index);
    void removeAllChildren();
    bool bringToTop(const Node* child);
    bool moveDown(const Node* child);  // one place towards the bottom
    bool swap(const Node* a, const Node* b);
    bool swapAt(std::size_t a, std::size_t b);
    bool moveChild(const Node* child, std::size_t index);
    bool contains(const Node* node) const;  // this node or one of its descendants

    // Transform and look. Setters mark the property as set by code.
    double x() const { return m_x; }
    double y() const { return m_y; }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    double rotation() const { return m_rotation; }
    bool visible() const { return m_visible; }
    double alpha() const { return m_alpha; }
    const ColorSetting& colorSetting() const { return m_color; }
    const std::vector<Glow>& effects() const { return m_effects; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y) { setX(x); setY(y); }
    void setScaleX(double v);
    void setScaleY(double v);
    void setRotation(double degrees);  // kept in (-180, 180]
    void setVisible(bool v);
    void setAlpha(double v);
    void setColorSetting(const ColorSetting& c);
    void setEffects(std::vector<Glow> effects);

    // Displayed size: the bounds' extent in the parent's coordinates.
    double width() const;
    double height() const;
    void setWidth(double w);
    void setHeight(double h);

    // Pointer input: for this node itself, and for its descendants.
    bool takesPointer() const { return m_takesPointer; }
    bool childrenTakePointer() const { return m_childrenTakePointer; }
    void setTakesPointer(bool v) { m_takesPointer = v; }
    void setChildrenTakePointer(bool v) { m_childrenTakePointer = v; }
    // Whether a press on this node (when it listens for clicks) draws it pressed
    // (Stage::pressedLook). Off for clips that must stay where they are drawn
    // under the finger, such as the regions of a drawing under their outlines.
    bool showsPressedLook() const { return m_showsPressedLook; }
    void setShowsPressedLook(bool v) { m_showsPressedLook = v; }

    // Coordinates.
    const Matrix& localMatrix() const;  // own coordinates to the parent's
    Matrix stageMatrix() const;  // own coordinates to the root's (stage) coordinates
    Point localToStage(Point p) const { return stageMatrix().apply(p); }
    Point stageToLocal(Point p) const { return stageMatrix().inverted().apply(p); }

    // Bounds of the drawn content of this node and its descendants, in its own
    // coordinates, and in the coordinates of another node (null: the stage).
    virtual Rect ownBounds() const { return {}; }
    Rect localBounds() const;
    Rect boundsIn(const Node* space) const;

    // Hit tests of a stage point: on drawn pixels (shapeFlag) or inside the bounds
    // in stage coordinates. Hidden descendants are skipped; the node's own
    // visibility and the pointer-input flags are the caller's concern.
    bool hitTest(Point stagePoint, bool shapeFlag) const;
    // Whether a point in this node's own coordinates lies on its own drawn pixels.
    virtual bool hitOwnPixels(Point) const { return false; }
    // The innermost visible drawn node under the stage point, skipping `exclude`
    // and its descendants.
    Node* drawnNodeAt(Point stagePoint, const Node* exclude = nullptr);

    // A fresh node of the same type: a clip of the same symbol with a fresh
    // timeline, a shape with the same art. Name, position and state are not copied.
    virtual Ptr freshInstance() const = 0;

    // Properties set by code are no longer driven by a timeline.
    unsigned codeSetProperties() const { return m_codeSet; }
    void applyTimeline(const NodeTransform& t);
    void applyTimelineEffects(const std::vector<Glow>& effects);

    // Small records that code keeps on a node, by field name.
    bool hasField(const std::string& name) const { return m_fields.count(name) != 0; }
    std::any& field(const std::string& name) { return m_fields[name]; }
    template <class T>
    T* fieldAs(const std::string& name) {
        auto it = m_fields.find(name);
        return it == m_fields.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    void setField(const std::string& name, std::any value) { m_fields[name] = std::move(value); }

    // Bumped whenever something that affects this node's own pixels changes.
    std::uint64_t revision() const { return m_revision; }
    // Renderer-owned cache, opaque to the tree.
    std::shared_ptr<void>& renderCache() const { return m_renderCache; }

protected:
    void markChanged();
    EventDispatcher* bubbleParent() const override;
    std::shared_ptr<void> keepAlive() override { return weak_from_this().lock(); }
    // Called on every node of a subtree as it joins or leaves a stage's tree.
    virtual void onStageChanged(Stage* /*old*/) {}

private:
    void attach(Node* parent);
    void detachFromParent();
    void setStageRecursive(Stage* stage, std::vector<Ptr>* joined);
    friend class Stage;

    NodeKind m_kind;
    std::string m_name;
    Node* m_parent = nullptr;
    Stage* m_stage = nullptr;
    std::vector<Ptr> m_children;
    double m_x = 0, m_y = 0, m_scaleX = 1, m_scaleY = 1, m_rotation = 0, m_alpha = 1;
    bool m_visible = true;
    bool m_takesPointer = true;
    bool m_childrenTakePointer = true;
    bool m_showsPressedLook = true;
    unsigned m_codeSet = 0;
    ColorSetting m_color;
    std::vector<Glow> m_effects;
    std::map<std::string, std::any> m_fields;
    std::uint64_t m_revision = 0;
    mutable std::shared_ptr<void> m_renderCache;
    mutable Matrix m_local;
    mutable bool m_localDirty = true;
};

}  // namespace stage
