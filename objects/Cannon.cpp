/*
 * Fires cows from a cannon while its button is held, at a rate set by a cool-down counted in calls
 * and not in seconds. Both constructors load the cow's texture, which each shot then reuses. A
 * shot first makes room among the cows in play, then builds the new body, links it into the
 * layer's rings and gives it its speed.
 */
#include "objects/Cannon.h"

#include "engine/maths/PortableMath.h"
#include "engine/scene/Director.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "game/HelloWorld.h"
#include "objects/PartFactory.h"

namespace {
const PartKindRegistration<Cannon> registration("cannon_");

/// How far ahead of the cannon's centre a cow starts, in metres.
constexpr float kMuzzleDistance = 1.6f;
}  // namespace

Cannon::Cannon(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
               const Vis& vis, const VisParams& params)
    : ActivePart(world, bodyDef, fixtures, vis, params) {
    loadAmmo();
}

Cannon::Cannon(b2Body* body, const Vis& vis, const VisParams& params) : ActivePart(body, vis, params) {
    loadAmmo();
}

std::string Cannon::overlayImage() const {
    return "cowgun.png";
}

void Cannon::loadAmmo() {
    ammoVis.texture = cocos2d::Director::getInstance()->getTextureCache()->addImage("ammo/cow.png");
    ammoVis.parentNode = currentGameLayer;
    if (ammoVis.texture) {
        const float h = ammoVis.texture->getContentSize().height;
        // A texture 128 high gets scale 1/128, so one metre; without a texture the scale stays as
        // it was.
        ammoParams.scaleX = ammoParams.scaleY = 1.0f / h;
    }
}

void Cannon::activate(bool pressed) {
    if (!pressed) {
        // A positive cool-down is kept, so tapping the button does not shorten the reload.
        if (cooldown < 0) cooldown = 0;
        return;
    }
    // With reloadFrames 20, the 20 held calls after a shot count down to 0 and the 21st fires.
    if (cooldown > 0) {
        --cooldown;
        return;
    }
    fire();
}

void Cannon::fire() {
    cooldown = reloadFrames;

    // The oldest cow in play goes the ordinary way, deleted in the next destruction pass, before the new
    // one is made. The cows stand in firing order, so the oldest is the first.
    HelloWorld* game = HelloWorld::current();
    // Scheduling unlinks the oldest cow from this ring at once, so the count goes from 256 to 255
    // and the new cow brings it back to 256.
    if (game && game->cows.count() >= kMaxCowsInPlay)
        DestructiblePObject::fromFiringLink(game->cows.next)
            ->scheduleDestruction(game->destructionQueue, 0.0f);

    const float a = body->GetAngle();
    // The body's +y axis in world coordinates: angle 0 gives (0, 1).
    const b2Vec2 d(-PortableMath::sin(a), PortableMath::cos(a));

    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.position = body->GetPosition() + kMuzzleDistance * d;
    bodyDef.angle = a + 1.5707964f;

    b2PolygonShape box;
    // Half extents: the box is 0.2 m by 0.8 m, and the quarter turn above lays its long side
    // across the line of fire. The fixture only points to it, so it must outlive createPObject.
    box.SetAsBox(0.1f, 0.4f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 2.0f;
    fixture.friction = 0.2f;
    const std::vector<b2FixtureDef> fixtures{fixture};

    B2GameLayer* layer = currentPhysicsLayer();
    // "destructible_" makes a DestructiblePObject.
    auto* cow = static_cast<DestructiblePObject*>(
        createPObject("destructible_bullet", layer->world, bodyDef, fixtures, ammoVis, ammoParams));
    cow->objectLink().linkBack(layer->objects);
    if (game) {
        cow->firingLink().linkBack(game->cows);
        cow->firedBy = owner;
        cow->firedAtFrame = game->match.frame;
    }
    cow->body->SetLinearVelocity(body->GetLinearVelocity() + muzzleSpeed * d);
}
