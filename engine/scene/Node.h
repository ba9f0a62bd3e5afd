#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

class Renderer;

/// A node of the scene graph.
///
/// Scope: parent and children (children are retained by their parent), placement (position in points,
/// rotation in degrees clockwise, scale, anchor point, content size), colour and opacity, local and global
/// z-order, per-frame update scheduling, and the visit that builds each node's transform from its
/// parent's and asks it to draw. Children are visited in ascending local z-order, ties in order of
/// arrival; children with a negative z-order are visited before the node draws itself. Not covered:
/// actions, names and tags, cameras, physics bodies, cascading colour.
class Node : public Ref {
public:
    static Node* create();

    virtual bool init();

    // Children ---------------------------------------------------------------------------------
    /// Adds `child` with the child's own local z-order and retains it.
    virtual void addChild(Node* child);
    /// Adds `child` with `localZOrder` and retains it.
    virtual void addChild(Node* child, int localZOrder);
    /// Removes `child`; with `cleanup` its scheduled update (and its children's) stops. Releases it.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParentAndCleanup(bool cleanup);
    Node* getParent() const { return _parent; }
    const std::vector<Node*>& getChildren() const { return _children; }
    ssize_t getChildrenCount() const { return static_cast<ssize_t>(_children.size()); }

    // Placement ---------------------------------------------------------------------------------
    /// Position of the anchor point in the parent's space, in points.
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    /// Rotation in degrees, clockwise on screen for positive values.
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    /// Anchor in units of the content size: (0, 0) lower left, (1, 1) upper right.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    /// Size of the node's own content, in points before scaling.
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    bool isVisible() const { return _visible; }

    // Appearance -------------------------------------------------------------------------------
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _color; }
    virtual void setOpacity(GLubyte opacity);
    GLubyte getOpacity() const { return _opacity; }

    // Ordering -----------------------------------------------------------------------------------
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    /// Order of this node's render commands among all commands of the frame (lower first).
    virtual void setGlobalZOrder(float z);
    float getGlobalZOrder() const { return _globalZOrder; }

    // Updates ------------------------------------------------------------------------------------
    /// Asks the Director to call `update(dt)` once per frame while the node is in the running scene.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return _updateScheduled; }
    /// Called once per frame with the frame time in seconds, once scheduled.
    virtual void update(float dt);
    /// Stops the node's scheduled update and that of all its children.
    virtual void cleanup();
    /// True between entering and leaving the running scene.
    bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onExit();

    // Drawing ------------------------------------------------------------------------------------
    /// Queues the node's own render commands; `transform` is its model-view matrix.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    /// Builds the node's transform from `parentTransform`, pushes it on the model-view stack, visits
    /// the children below z-order 0, draws itself, then visits the rest.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    /// Transform from node space to the parent's space.
    virtual const Mat4& getNodeToParentTransform() const;
    Mat4 getNodeToWorldTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;

    /// The resource the node was made from (image path, particle file, armature name); empty when none.
    virtual std::string getResourceName() const { return std::string(); }

protected:
    Node();
    ~Node() override;

    Node* _parent = nullptr;
    std::vector<Node*> _children;
    uint64_t _arrivalOrder = 0;
    bool _childrenReordered = false;

    Vec2 _position;
    float _rotation = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _visible = true;

    Color3B _color = Color3B::WHITE;
    GLubyte _opacity = 255;

    int _localZOrder = 0;
    float _globalZOrder = 0.0f;

    bool _updateScheduled = false;
    /// When `scheduleUpdate()` was called, relative to other nodes: updates run in this order.
    uint64_t _scheduleOrder = 0;
    bool _running = false;

    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    Mat4 _modelViewTransform;

private:
    friend class Director;
    void sortChildrenIfNeeded();
    void detachChild(Node* child, bool cleanup);
};

}  // namespace cocos2d
