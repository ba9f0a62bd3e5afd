#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "objects/IBSRing.h"
#include "render/AttachedVis.h"
#include "render/Vis.h"

class CollisionHandler;

/// The link by which an object stands in the layer's `objects` ring.
struct ObjectLink : IBSRingItem<1> {};

/// The root of every game object: its link in the object ring and the list of nodes that show it.
class PObjectBase : public ObjectLink {
public:
    PObjectBase();
    virtual ~PObjectBase() = default;

    /// The object's link in the `objects` ring.
    IBSRingItem<1>& objectLink() { return static_cast<ObjectLink&>(*this); }
    static PObjectBase* fromObjectLink(IBSRingItem<1>* link) {
        return static_cast<PObjectBase*>(static_cast<ObjectLink*>(link));
    }

    /// While the last entry shows `node`, removes that entry (its node leaves its parent and is released).
    void detachTrailingVis(cocos2d::Node* node);

    /// The nodes that show the object, in the order they were attached; each entry holds one reference.
    std::vector<AttachedVis> visuals;
    /// The family an object's class belongs to, set by its constructor: what the contact callback and the
    /// overlay ask of every object every frame, without a dynamic_cast.
    enum class Kind : uint8_t {
        /// An object of no kind below (an asteroid).
        Plain,
        /// A DestructiblePObject or a class derived from it.
        Destructible,
    };
    Kind kind = Kind::Plain;
    /// A number given in creation order, never reused in a game; names the object in reports and traces.
    const uint64_t id;
    /// The next object made gets id 1 again: for a new game in the same process, after every object of
    /// the last one is gone, so that it numbers its objects as a game at a new start does.
    static void restartIds();
};

/// A physical object: one Box2D body, owned, whose user data points back at the object.
class PObject : public PObjectBase {
public:
    /// Creates the body in `world` from a copy of `bodyDef` (the caller's definition is not changed), adds
    /// the fixtures in order, then attaches the visual that `vis` makes, if any.
    PObject(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
            const Vis& vis, const VisParams& params);
    /// Takes ownership of an existing `body` and points its user data at this object.
    PObject(b2Body* body, const Vis& vis, const VisParams& params);
    /// Destroys the body (and with it its fixtures, contacts and joints), then every attached node.
    ~PObject() override;

    PObject(const PObject&) = delete;
    PObject& operator=(const PObject&) = delete;

    /// Makes the node of `vis`, gives it the appearance and placement of `params`, adds it under the
    /// vis's parent and keeps it in `visuals`. Returns the node, or null when `vis` made none.
    cocos2d::Node* attachVis(const Vis& vis, const VisParams& params);
    /// Re-places every attached node on the body, unless the body sleeps or is disabled.
    void syncVisuals();

    /// The object a body belongs to, or null for a body without one.
    static PObject* fromBody(b2Body* body) { return reinterpret_cast<PObject*>(body->GetUserData().pointer); }

    /// The body, owned.
    b2Body* body = nullptr;
    /// The shared contact handler; never null, not owned.
    CollisionHandler* collisionHandler;
    /// In a match, for an asteroid: the pad index of the last player whose ship or cow touched it (-1 for
    /// none) and the match frame of that touch. Only a match's rules read them.
    int lastPushedBy = -1;
    int64_t lastPushFrame = -1;
};
