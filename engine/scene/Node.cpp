/*
 * Keeps a tree of reference-counted nodes: a parent retains its children, passes enter, exit and
 * cleanup calls down to them, and visits them with a transform built from its own. Placement
 * setters only mark the local matrix dirty, and getNodeToParentTransform rebuilds it on the next
 * read. Adding a child or changing its z-order likewise only flags the list, which visit sorts
 * before walking it. The update flag records what the caller asked for, while the Director is
 * handed the node only while it runs, so onExit pauses updates and onEnter resumes them.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace cocos2d {

namespace {
// Process-wide counters: children tie-break on arrival, updates run in order of scheduling.
uint64_t g_nextArrival = 1;
uint64_t g_nextScheduleOrder = 1;
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;
}  // namespace

Node::Node() = default;

Node::~Node() {
    // The Director may already be gone (a node outliving the engine at exit): nothing to tell it then.
    if (Director* director = Director::peekInstance()) {
        if (EventDispatcher* events = director->getEventDispatcher())
            events->removeEventListenersForTarget(this);
        director->unscheduleUpdate(this);
    }
    // A child retained elsewhere outlives this node, so its parent pointer is cleared before the
    // reference is dropped.
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
}

Node* Node::create() {
    auto* node = new Node();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool Node::init() {
    return true;
}

// Children -------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    if (child) addChild(child, child->_localZOrder);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        std::fprintf(stderr, "Node::addChild: the child is null\n");
        return;
    }
    if (child->_parent) {
        std::fprintf(stderr, "Node::addChild: the child already has a parent\n");
        return;
    }
    if (child == this) {
        std::fprintf(stderr, "Node::addChild: a node cannot be its own child\n");
        return;
    }
    // This reference is the parent's, given back in removeChild, removeAllChildrenWithCleanup or
    // the destructor.
    child->retain();
    child->_parent = this;
    child->_localZOrder = localZOrder;
    child->_arrivalOrder = g_nextArrival++;
    _children.push_back(child);
    _childrenReordered = true;
    // Entering comes last, so the child's onEnter already finds its parent, z-order and place in
    // the list. Under a parent that is not running, the child waits for that parent's onEnter.
    if (_running) child->onEnter();
}

void Node::detachChild(Node* child, bool cleanup) {
    if (child->_running) child->onExit();
    if (cleanup) child->cleanup();
    child->_parent = nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;
    // Erasing first means that a removal repeated from the child's onExit finds nothing and
    // returns, so the parent's reference is released once.
    _children.erase(it);
    detachChild(child, cleanup);
    child->release();
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    children.swap(_children);
    for (Node* child : children) {
        detachChild(child, cleanup);
        child->release();
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent's release may destroy this node, so a caller without its own reference must not
    // use it afterwards.
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::sortChildrenIfNeeded() {
    if (!_childrenReordered) return;
    // std::sort does not keep equal elements in order, so the unique arrival number settles ties.
    // Children with (z, arrival) of (0, 5), (-1, 9) and (0, 7) end up with arrivals 9, 5, 7.
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_arrivalOrder < b->_arrivalOrder;
    });
    _childrenReordered = false;
}

// Placement ------------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    _position = position;
    _transformDirty = true;
}

void Node::setRotation(float degrees) {
    _rotation = degrees;
    _transformDirty = true;
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
    _transformDirty = true;
}

void Node::setScaleX(float scaleX) {
    _scaleX = scaleX;
    _transformDirty = true;
}

void Node::setScaleY(float scaleY) {
    _scaleY = scaleY;
    _transformDirty = true;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    _anchorPoint = anchor;
    _transformDirty = true;
}

void Node::setContentSize(const Size& size) {
    _contentSize = size;
    _transformDirty = true;
}

void Node::setVisible(bool visible) {
    _visible = visible;
}

void Node::setColor(const Color3B& color) {
    _color = color;
}

void Node::setOpacity(GLubyte opacity) {
    _opacity = opacity;
}

void Node::setLocalZOrder(int z) {
    if (z == _localZOrder) return;
    _localZOrder = z;
    if (_parent) _parent->_childrenReordered = true;
}

void Node::setGlobalZOrder(float z) {
    _globalZOrder = z;
}

// Updates --------------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    if (_updateScheduled) return;
    _updateScheduled = true;
    // Scheduling again after unscheduleUpdate takes a new, later number; a pause through onExit
    // keeps the old one.
    _scheduleOrder = g_nextScheduleOrder++;
    if (_running) Director::getInstance()->scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!_updateScheduled) return;
    _updateScheduled = false;
    if (Director* director = Director::peekInstance()) director->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::cleanup() {
    unscheduleUpdate();
    for (Node* child : _children)
        child->cleanup();
}

void Node::onEnter() {
    // Set before the walk: a sibling added by a child's onEnter is not in the copy below, and
    // addChild enters it because this flag is already true.
    _running = true;
    // A node scheduled before it ran (in init()) starts updating now.
    if (_updateScheduled) Director::getInstance()->scheduleUpdate(this);
    // A child's onEnter may add or remove siblings: walk a retained copy.
    std::vector<Node*> children = _children;
    for (Node* child : children)
        child->retain();
    for (Node* child : children) {
        // An earlier sibling's onEnter may have removed this child, or removed and added it again,
        // in which case addChild has already entered it.
        if (child->_parent == this && !child->_running) child->onEnter();
    }
    for (Node* child : children)
        child->release();
}

void Node::onExit() {
    _running = false;
    // The update pauses while off the running scene; it resumes when the node enters again.
    if (_updateScheduled)
        if (Director* director = Director::peekInstance()) director->unscheduleUpdate(this);
    std::vector<Node*> children = _children;
    for (Node* child : children)
        child->retain();
    for (Node* child : children) {
        if (child->_parent == this && child->_running) child->onExit();
    }
    for (Node* child : children)
        child->release();
}

// Drawing --------------------------------------------------------------------------------------

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    _modelViewTransform = parentTransform * getNodeToParentTransform();

    // Draw code reads the node's transform from the Director's model-view stack.
    Director* director = Director::getInstance();
    // _modelViewTransform already includes the parent's transform, so it replaces the pushed top
    // instead of being multiplied in. The early return for hidden nodes comes before this push,
    // which keeps push and pop paired.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    sortChildrenIfNeeded();
    size_t i = 0;
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit(renderer, _modelViewTransform, parentFlags);
    draw(renderer, _modelViewTransform, parentFlags);
    for (; i < _children.size(); ++i)
        _children[i]->visit(renderer, _modelViewTransform, parentFlags);

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Parent space = translate(position) * rotate(-rotation, clockwise on screen) * scale
//                * translate(-anchor in points): the anchor lands on the position.
const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    // Negated because a positive angle turns counter-clockwise in this matrix: for a rotation of
    // 90, c is 0 and s is -1, so the node's x axis points down.
    const float radians = -_rotation * kRadiansPerDegree;
    const float c = std::cos(radians), s = std::sin(radians);
    const float ax = _anchorPoint.x * _contentSize.width;
    const float ay = _anchorPoint.y * _contentSize.height;
    Mat4 t;
    t.m[0] = c * _scaleX;
    t.m[1] = s * _scaleX;
    t.m[4] = -s * _scaleY;
    t.m[5] = c * _scaleY;
    // With position (200, 100), scale 2, no rotation, size 100 x 50 and anchor (0.5, 0.5), ax is
    // 50 and ay 25, so the node's origin lands at (200 - 100, 100 - 50) = (100, 50).
    t.m[12] = _position.x - (t.m[0] * ax + t.m[4] * ay);
    t.m[13] = _position.y - (t.m[1] * ax + t.m[5] * ay);
    _transform = t;
    _transformDirty = false;
    return _transform;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so the root's transform is applied last.
    for (const Node* p = _parent; p; p = p->_parent)
        t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getNodeToWorldTransform().getInversed().transformPoint(worldPoint);
}

}  // namespace cocos2d
