#pragma once

#include <cstdint>
#include <string>

#include "objects/CollisionHandler.h"
#include "objects/PObject.h"

namespace cocos2d {
class Sprite;
}

/// The link by which a destructible object stands in `looseParts` or in `destructionQueue`.
struct StateLink : IBSRingItem<1> {};
/// The link by which a cow in play stands in the game layer's `cows` ring, in firing order.
struct FiringLink : IBSRingItem<1> {};

/// Everything that can break: blocks, hearts, cow bullets, and through its kinds engines and cannons.
///
/// Breaking is never immediate: a hard contact schedules the object into the destruction queue and the
/// frame update deletes it, outside the world step. While in a ship the object records its owner and grid
/// cell. A cow in play (fired, not yet scheduled) also stands in the layer's ring of cows by its
/// firingLink; scheduling takes it out of play.
class DestructiblePObject : public PObject, public StateLink, public FiringLink {
public:
    DestructiblePObject(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
                        const Vis& vis, const VisParams& params);
    DestructiblePObject(b2Body* body, const Vis& vis, const VisParams& params);
    /// Leaves `looseParts` or the queue and the cows in play, then the object's body and nodes go.
    ~DestructiblePObject() override;

    virtual std::string baseImage() const;
    virtual std::string overlayImage() const;
    /// A sprite of baseImage(), autoreleased; null when the image cannot be loaded.
    virtual cocos2d::Sprite* createBaseSprite() const;
    /// A sprite of overlayImage(), autoreleased; null when the image cannot be loaded.
    virtual cocos2d::Sprite* createOverlaySprite() const;
    virtual bool isActivePart() const;
    /// Queues the object into `ring` with `delay` seconds when it is in no ring yet (returns true), which
    /// also takes a cow out of play; otherwise only keeps the smaller delay (returns false).
    virtual bool scheduleDestruction(IBSRing<1>& ring, float delay);
    /// Called by the frame update just before the object is deleted; does nothing.
    virtual void beforeDestroy();

    /// `object` as a destructible object when it is one (by its kind), else null; null for null.
    static DestructiblePObject* of(PObjectBase* object) {
        return object && object->kind == Kind::Destructible ? static_cast<DestructiblePObject*>(object)
                                                            : nullptr;
    }
    static const DestructiblePObject* of(const PObjectBase* object) {
        return object && object->kind == Kind::Destructible ? static_cast<const DestructiblePObject*>(object)
                                                            : nullptr;
    }

    /// The object's link in `looseParts` or `destructionQueue`.
    IBSRingItem<1>& stateLink() { return static_cast<StateLink&>(*this); }
    const IBSRingItem<1>& stateLink() const { return static_cast<const StateLink&>(*this); }
    static DestructiblePObject* fromStateLink(IBSRingItem<1>* link) {
        return static_cast<DestructiblePObject*>(static_cast<StateLink*>(link));
    }
    /// The cow's link in the layer's `cows`; unlinked for every other object and for a scheduled cow.
    IBSRingItem<1>& firingLink() { return static_cast<FiringLink&>(*this); }
    const IBSRingItem<1>& firingLink() const { return static_cast<const FiringLink&>(*this); }
    static DestructiblePObject* fromFiringLink(IBSRingItem<1>* link) {
        return static_cast<DestructiblePObject*>(static_cast<FiringLink*>(link));
    }

    /// Index in `visuals` of the part's base sprite; set by createPart, -1 for other objects.
    int32 mainVisIndex = -1;
    /// Index of the owning player, -1 for none.
    int32 owner = -1;
    /// Column of the part's cell in the owner's grid, -1 for none.
    int32 gridX = -1;
    /// Row of the part's cell in the owner's grid, -1 for none.
    int32 gridY = -1;
    /// A contact whose summed normal impulse exceeds this, in newton-seconds, breaks the object.
    float breakImpulse = 1.1f;
    /// For a cow: the pad index of the player whose cannon fired it (-1 for none) and the match frame it
    /// was fired at. Only a match's rules read them.
    int32 firedBy = -1;
    int64_t firedAtFrame = -1;
    /// Seconds left before deletion while the object waits in the destruction queue.
    float destructionDelay = -1.0f;
};

/// Schedules a destructible object whose contact impulse exceeds its break threshold.
class DestructibleCollisionHandler : public CollisionHandler {
public:
    void handle(PObject* object, b2Contact* contact, const b2ContactImpulse* impulse) override;
};

/// The handler of every destructible object.
extern DestructibleCollisionHandler destructibleCollisionHandler;
