#pragma once

#include "objects/ActivePart.h"

namespace cocos2d {
class ParticleSystemQuad;
}

/// An engine: while its group's button is held it pushes its body along its own +y axis and its exhaust
/// emits; otherwise the exhaust is silent.
class Engine : public ActivePart {
public:
    Engine(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
           const Vis& vis, const VisParams& params);
    Engine(b2Body* body, const Vis& vis, const VisParams& params);

    std::string overlayImage() const override;
    /// Pressed: a force of `thrust` along the body's +y (waking it) and 100 particles per second;
    /// released: no particles. Allocates nothing.
    void activate(bool pressed) override;
    const Engine* asEngine() const override { return this; }
    /// Makes the exhaust and attaches it 0.6 m behind the engine, silent.
    void setUpExhaust();

    /// Force in newtons applied while pressed.
    float thrust = 1.0f;
    /// The exhaust emitter; kept alive by `visuals`, not by this field; null when it could not be made.
    cocos2d::ParticleSystemQuad* exhaust = nullptr;
};
