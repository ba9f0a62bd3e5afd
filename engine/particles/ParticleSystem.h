#pragma once

#include <string>
#include <vector>

#include "engine/base/BlendFunc.h"
#include "engine/base/Color.h"
#include "engine/base/Vec2.h"
#include "engine/scene/Node.h"

namespace cocos2d {

class PropertyList;
class Texture2D;

/// An emitter of particles with the two classic modes: gravity (particles fly off with a speed and are
/// pulled by gravity, radial and tangential accelerations) and radius (particles circle the emitter
/// while their radius goes from a start to an end value).
///
/// Scope: the emitter keys of the particle files that particle editors write for engines of this kind,
/// with the three position types and the flipped y coordinate; emission draws from the engine's random
/// source (cocos2d::randomInt), and an emitter whose rate is 0 draws nothing. The system updates itself
/// once per frame while in the running scene. Not covered: batch nodes, emitter shapes.
///
/// Position types. A particle's motion, size and spin are in the emitter's units within a frame:
/// - FREE: the frame the emitter had in its parent's space at the moment of emission (position, rotation
///   and scale), so moving, turning or scaling the emitter later leaves live particles where they are
///   and as large as they were;
/// - RELATIVE: the emission frame's rotation and scale, carried along by the emitter's position now, so
///   live particles follow the emitter as it moves but do not turn with it;
/// - GROUPED: the emitter's frame now: particles move, turn and scale with it.
///
/// Emission: a rate of infinity (a file's "Infinity", or a lifespan of 0 without a rate) keeps the
/// whole pool emitted: every update fills it; such files are bursts of particles whose lifespan comes
/// from the variance alone.
///
/// Random draws: emitting one particle takes exactly RANDOM_DRAWS_PER_PARTICLE draws, in either mode and
/// whatever the parameters; nothing else draws.
class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY, RADIUS };
    enum class PositionType { FREE, RELATIVE, GROUPED };
    /// A duration of -1 emits for ever; a size of -1 at the end keeps the start size.
    static constexpr float DURATION_INFINITY = -1.0f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    /// Draws from cocos2d::randomInt taken for each emitted particle.
    static constexpr int RANDOM_DRAWS_PER_PARTICLE = 19;
    /// Most particles one system holds (a file asking for more gets this many).
    static constexpr int MAX_TOTAL_PARTICLES = 10000;

    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    Mode getEmitterMode() const { return _emitterMode; }
    /// Particles per second; negative and NaN rates count as 0, plus infinity fills the pool at every
    /// update.
    void setEmissionRate(float rate);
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
    /// The emitter's name in the file ("configName"); empty when it has none.
    const std::string& getConfigName() const { return _configName; }
    /// 1, or -1 when the file's y axis points down ("yCoordFlipped" -1): particles and their images are
    /// mirrored vertically about the emitter.
    int getYCoordFlipped() const { return _yCoordFlipped; }
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }

    // Emitter parameters as read from the file (angles in degrees counter-clockwise, times in seconds,
    // lengths in the emitter's units; a variance is the most a value strays either way).
    /// Seconds the system emits; DURATION_INFINITY for ever.
    float getDuration() const { return _duration; }
    float getAngle() const { return _angle; }
    float getAngleVar() const { return _angleVar; }
    float getLife() const { return _life; }
    float getLifeVar() const { return _lifeVar; }
    float getStartSize() const { return _startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    float getEndSize() const { return _endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    const Color4F& getEndColor() const { return _endColor; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    /// Spin of a particle's quad, degrees clockwise.
    float getStartSpin() const { return _startSpin; }
    float getStartSpinVar() const { return _startSpinVar; }
    float getEndSpin() const { return _endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    const Vec2& getPosVar() const { return _posVar; }
    // Gravity mode.
    const Vec2& getGravity() const { return _gravityMode.gravity; }
    float getSpeed() const { return _gravityMode.speed; }
    float getSpeedVar() const { return _gravityMode.speedVar; }
    float getRadialAccel() const { return _gravityMode.radialAccel; }
    float getRadialAccelVar() const { return _gravityMode.radialAccelVar; }
    float getTangentialAccel() const { return _gravityMode.tangentialAccel; }
    float getTangentialAccelVar() const { return _gravityMode.tangentialAccelVar; }
    // Radius mode: particles go from the start radius to the end radius around their emission point.
    float getStartRadius() const { return _radiusMode.startRadius; }
    float getStartRadiusVar() const { return _radiusMode.startRadiusVar; }
    float getEndRadius() const { return _radiusMode.endRadius; }
    float getEndRadiusVar() const { return _radiusMode.endRadiusVar; }
    /// Degrees per second, counter-clockwise.
    float getRotatePerSecond() const { return _radiusMode.rotatePerSecond; }
    float getRotatePerSecondVar() const { return _radiusMode.rotatePerSecondVar; }

    /// Where live particle `index` (0 .. getParticleCount()-1) is now, in the parent's space.
    Vec2 getParticlePositionInParent(int index) const;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    std::string getResourceName() const override { return _plistFile; }
    /// Remembers the parent's transform: particles are drawn in the parent's space.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ParticleSystem();
    ~ParticleSystem() override;

    /// A 2-D affine map, x' = a x + c y + tx, y' = b x + d y + ty: the emitter's node-to-parent transform
    /// when a particle was emitted.
    struct Frame {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
        Vec2 apply(const Vec2& p) const { return Vec2(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty); }
    };

    /// One particle; pos, dir and startPos in the emitter's units within `frame`.
    struct Particle {
        Frame frame;
        Vec2 pos;
        /// Where it was emitted: the centre it circles in radius mode.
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

    /// The emitter's node-to-parent transform now, with the y flip applied.
    Frame currentFrame() const;
    /// The frame particle `p` is drawn in, after the position type.
    Frame frameOf(const Particle& p) const;

    /// Reads the emitter's keys (and nothing of the texture). Values out of any sane range are bounded.
    void initWithProperties(const PropertyList& plist);
    void addParticle();
    void initParticle(Particle& particle);
    /// Ages, moves and retires the live particles by `dt` seconds.
    void updateParticles(float dt);

    /// The parent's model-view transform at the last visit; particles are drawn with it.
    Mat4 _parentTransform;
    std::string _plistFile;
    std::string _configName;
    int _yCoordFlipped = 1;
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
