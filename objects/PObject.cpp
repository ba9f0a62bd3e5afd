/*
 * Ties one Box2D body to the nodes that show it. Construction points the body's user data at the
 * object, which lets fromBody find it again, and attaches the first visual; syncVisuals then makes
 * the nodes follow the body until the destructor removes both.
 */
#include "objects/PObject.h"

#include "engine/scene/Node.h"
#include "objects/CollisionHandler.h"

namespace {
uint64_t lastObjectId = 0;
}

PObjectBase::PObjectBase() : id(++lastObjectId) {}

void PObjectBase::restartIds() {
    lastObjectId = 0;
}

void PObjectBase::detachTrailingVis(cocos2d::Node* node) {
    // Stops at the first other node from the back: removing B from A, B, B leaves A, but from B, A
    // it removes nothing.
    while (!visuals.empty() && visuals.back().node == node)
        visuals.pop_back();
}

PObject::PObject(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
                 const Vis& vis, const VisParams& params)
    : collisionHandler(&defaultCollisionHandler) {
    b2BodyDef def = bodyDef;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body = world->CreateBody(&def);
    for (const b2FixtureDef& fixture : fixtures)
        body->CreateFixture(&fixture);
    attachVis(vis, params);
}

PObject::PObject(b2Body* body_, const Vis& vis, const VisParams& params)
    : body(body_), collisionHandler(&defaultCollisionHandler) {
    body->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    attachVis(vis, params);
}

PObject::~PObject() {
    // Box2D forbids destroying a body during a world step, so objects must be deleted outside it.
    if (body) body->GetWorld()->DestroyBody(body);
    body = nullptr;
    // Entries are destroyed front to back: each node leaves its parent and is released.
    for (AttachedVis& entry : visuals)
        entry.drop();
    visuals.clear();
}

cocos2d::Node* PObject::attachVis(const Vis& vis, const VisParams& params) {
    cocos2d::Node* node = vis.makeNode();
    // Returns before the parent is asked for, so a vis that makes no node needs no parent.
    if (!node) return nullptr;
    params.apply(node);
    params.placeNode(node, body);
    vis.getParentNode()->addChild(node, params.zOrder);
    visuals.emplace_back(node, params);
    return node;
}

void PObject::syncVisuals() {
    // The step does not move a sleeping or disabled body, so placing its nodes again would be
    // wasted work.
    if (!body->IsEnabled() || !body->IsAwake()) return;
    for (const AttachedVis& entry : visuals)
        entry.params.placeNode(entry.node, body);
}
