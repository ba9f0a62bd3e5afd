/*
 * Pushes the engine's body and switches its exhaust at each activation. Box2D by default clears
 * forces after a step, so activate must be called again for every frame of thrust, whereas the
 * emission rate stays until another call changes it.
 */
#include "objects/Engine.h"

#include "engine/maths/PortableMath.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "layers/GameLayer.h"
#include "objects/PartFactory.h"

namespace {
const PartKindRegistration<Engine> registration("engine_");

/// Particles per second while the engine fires.
constexpr float kExhaustRate = 100.0f;
}  // namespace

Engine::Engine(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
               const Vis& vis, const VisParams& params)
    : ActivePart(world, bodyDef, fixtures, vis, params) {
    setUpExhaust();
}

Engine::Engine(b2Body* body, const Vis& vis, const VisParams& params) : ActivePart(body, vis, params) {
    setUpExhaust();
}

std::string Engine::overlayImage() const {
    return "engine.png";
}

void Engine::setUpExhaust() {
    exhaust = cocos2d::ParticleSystemQuad::create("particles/LavaFlow.plist");
    // When no emitter can be made, the engine still pushes; the null checks in activate only skip
    // the exhaust.
    if (exhaust) {
        exhaust->setEmitterMode(cocos2d::ParticleSystem::Mode::RADIUS);
        NodeVis vis(exhaust, currentGameLayer);
        VisParams params;
        params.offset = b2Vec2(0.0f, -0.6f);
        params.scaleX = params.scaleY = 0.035f;
        attachVis(vis, params);
    }
    activate(false);
}

void Engine::activate(bool pressed) {
    if (pressed) {
        // The quarter turn and the two minus signs give (-sin a, cos a) for body angle a, the
        // body's +y: at angle 0 the force is (0, thrust). It acts at the centre of mass and so
        // adds no spin.
        const float theta = body->GetAngle() - 1.5707964f;
        const b2Vec2 force(-PortableMath::cos(theta) * thrust, -PortableMath::sin(theta) * thrust);
        body->ApplyForceToCenter(force, true);
        if (exhaust) exhaust->setEmissionRate(kExhaustRate);
    } else if (exhaust) {
        exhaust->setEmissionRate(0.0f);
    }
}
