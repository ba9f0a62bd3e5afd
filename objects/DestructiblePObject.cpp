/*
 * Gives breakable objects their shared contact handler and their way into the destruction queue. A
 * solved contact reaches the handler, which adds up its impulse and, above the object's threshold,
 * schedules the object without deleting it. The kind set at construction is what lets the handler
 * recognise the object.
 */
#include "objects/DestructiblePObject.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Sprite.h"
#include "game/HelloWorld.h"
#include "game/MatchRules.h"
#include "objects/PartFactory.h"

DestructibleCollisionHandler destructibleCollisionHandler;

namespace {
const PartKindRegistration<DestructiblePObject> registration("destructible_");
}

DestructiblePObject::DestructiblePObject(b2World* world, const b2BodyDef& bodyDef,
                                         const std::vector<b2FixtureDef>& fixtures, const Vis& vis,
                                         const VisParams& params)
    : PObject(world, bodyDef, fixtures, vis, params) {
    // The base constructor has run by now, so this value stands; `of` relies on it before its
    // static_cast, so both constructors must set it.
    kind = Kind::Destructible;
    collisionHandler = &destructibleCollisionHandler;
}

DestructiblePObject::DestructiblePObject(b2Body* body, const Vis& vis, const VisParams& params)
    : PObject(body, vis, params) {
    kind = Kind::Destructible;
    collisionHandler = &destructibleCollisionHandler;
}

DestructiblePObject::~DestructiblePObject() {
    // Both links go before the object does, or the rings would keep pointers to freed memory.
    stateLink().unlink();
    firingLink().unlink();
}

std::string DestructiblePObject::baseImage() const {
    return "field.png";
}
std::string DestructiblePObject::overlayImage() const {
    return "empty.png";
}
cocos2d::Sprite* DestructiblePObject::createBaseSprite() const {
    return cocos2d::Sprite::create(baseImage());
}
cocos2d::Sprite* DestructiblePObject::createOverlaySprite() const {
    return cocos2d::Sprite::create(overlayImage());
}
bool DestructiblePObject::isActivePart() const {
    return false;
}
void DestructiblePObject::beforeDestroy() {}

bool DestructiblePObject::scheduleDestruction(IBSRing<1>& ring, float delay) {
    // One link serves both rings, so an object already in either stays where it is and only its
    // delay can change.
    if (!stateLink().isLinked()) {
        destructionDelay = delay;
        stateLink().linkBack(ring);
        // A cow waiting for deletion is out of play: it no longer counts against the bound and is never
        // retired a second time.
        firingLink().unlink();
        return true;
    }
    // Waiting with 2 s left, a call with 0.5 makes it 0.5; a later call with 3 leaves 0.5.
    destructionDelay = std::min(destructionDelay, delay);
    return false;
}

void DestructibleCollisionHandler::handle(PObject* object, b2Contact* contact,
                                          const b2ContactImpulse* impulse) {
    DestructiblePObject* destructible = DestructiblePObject::of(object);
    HelloWorld* layer = destructible ? HelloWorld::current() : nullptr;
    if (!layer) return;
    float sum = 0.0f;
    for (int32 i = 0; i < impulse->count; ++i)
        sum += impulse->normalImpulses[i];
    // Comes before the threshold test, so touches too soft to break anything are noted too; the
    // body passed is the other one of the pair.
    if (layer->mode.match && contact) {
        b2Body* a = contact->GetFixtureA()->GetBody();
        MatchRules::noteTouch(*layer, *destructible,
                              a == object->body ? contact->GetFixtureB()->GetBody() : a);
    }
    // Contact points count together: two of 0.6 make 1.2 and break an object with threshold 1.1,
    // though neither would alone. A sum equal to the threshold does not break it.
    if (std::fabs(sum) <= destructible->breakImpulse) return;
    // In a match a heart outlasts a slow bump, however heavy what it met.
    const bool heart = destructible->owner >= 0 && destructible->gridX == Player::kHeartX &&
                       destructible->gridY == Player::kHeartY;
    if (layer->mode.match && heart && MatchRules::slowBump(*layer, contact)) return;
    // Several hard contacts may come before the deletion; the later ones find the object linked
    // and do not queue it twice.
    destructible->scheduleDestruction(layer->destructionQueue, 0.0f);
}
