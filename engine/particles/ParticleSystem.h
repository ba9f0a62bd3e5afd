#pragma once

#include <string>
#include <vector>

#include "engine/base/BlendFunc.h"
#include "engine/base/Color.h"
#include "engine/base/Vec2.h"
#include "engine/scene/Node.h"

namespace cocos2d {

class Texture2D;

/// An emitter of particles with the two classic modes: gravity (particles fly off with a speed and are
/// pulled by gravity, radial and tangential accelerations) and radius (particles circle the emitter
/// while their radius goes from a start to an end value).
///
/// Scope: the emitter keys of the particle files that particle editors write for engines of this kind;
/// free position type (particles stay where they were emitted, in the parent's space); emission draws
/// from the engine's random source (cocos2d::randomInt), and an emitter whose rate is 0 draws nothing.
/// The system updates itself once per frame while in the running scene. Not covered: relative and
/// grouped position types, batch nodes, emitter shapes.
class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY, RADIUS };
    enum class PositionType { FREE, RELATIVE, GROUPED };
    /// A duration of -1 emits for ever; a size of -1 at the end keeps the start size.
    static constexpr float DURATION_INFINITY = -1.0f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;

    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    Mode getEmitterMode() const { return _emitterMode; }
    /// Particles per second.
    void setEmissionRate(float rate) { _emissionRate = rate; }
    float getEmissionRate() const { return _emissionRate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    /// Live particles now.
    int getParticleCount() const { return _particleCount; }
    int getTotalParticles() const { return _totalParticles; }
    bool isActive() const { return _active; }
    void stopSystem();
    void resetSystem();
    Texture2D* getTexture() const { return _texture; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    std::string getResourceName() const override { return _plistFile; }

protected:
    ParticleSystem();
    ~ParticleSystem() override;

    struct Particle {
        Vec2 pos;
        Vec2 startPos;
        Color4F color;
        Color4F deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    void addParticle();
    void initParticle(Particle& particle);

    std::string _plistFile;
    Texture2D* _texture = nullptr;  ///< retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    std::vector<Particle> _particles;
    int _particleCount = 0;
    int _totalParticles = 0;
    bool _active = true;
    float _elapsed = 0.0f;
    float _emitCounter = 0.0f;
    float _duration = DURATION_INFINITY;
    float _emissionRate = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;

    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _angle = 0, _angleVar = 0;
    float _life = 0, _lifeVar = 0;
    float _startSize = 0, _startSizeVar = 0, _endSize = 0, _endSizeVar = 0;
    Color4F _startColor, _startColorVar, _endColor, _endColorVar;
    float _startSpin = 0, _startSpinVar = 0, _endSpin = 0, _endSpinVar = 0;

    struct GravityMode {
        Vec2 gravity;
        float speed = 0, speedVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
        float radialAccel = 0, radialAccelVar = 0;
        bool rotationIsDir = false;
    } _gravityMode;
    struct RadiusMode {
        float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
    } _radiusMode;
};

}  // namespace cocos2d
