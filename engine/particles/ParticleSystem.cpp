#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/FrameProfile.h"
#include "engine/base/PropertyList.h"
#include "engine/base/Random.h"
#include "engine/platform/GL.h"
#include "engine/textures/Texture2D.h"

namespace cocos2d {

namespace {

constexpr float kRadiansPerDegree = 0.017453292519943295f;
/// Any emitter parameter is kept within +-kLargest: beyond that no file means what it says.
constexpr float kLargest = 1.0e6f;
/// Longest particle life and longest emission in seconds worth keeping apart from "for ever".
constexpr float kLongest = 1.0e5f;

float bounded(double value, float low, float high) {
    if (!std::isfinite(value)) return low;
    return static_cast<float>(std::min<double>(high, std::max<double>(low, value)));
}

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    if (_texture) _texture->release();
}

void ParticleSystem::setEmissionRate(float rate) {
    if (std::isinf(rate) && rate > 0.0f) {
        _emissionRate = rate;
        return;
    }
    _emissionRate = std::isfinite(rate) && rate > 0.0f ? std::min(rate, kLargest) : 0.0f;
}

ParticleSystem::Frame ParticleSystem::currentFrame() const {
    const Mat4& t = getNodeToParentTransform();
    const auto flip = static_cast<float>(_yCoordFlipped);
    return Frame{t.m[0], t.m[1], t.m[4] * flip, t.m[5] * flip, t.m[12], t.m[13]};
}

ParticleSystem::Frame ParticleSystem::frameOf(const Particle& p) const {
    switch (_positionType) {
        case PositionType::FREE:
            return p.frame;
        case PositionType::RELATIVE: {
            Frame f = p.frame;
            const Mat4& t = getNodeToParentTransform();
            f.tx = t.m[12];
            f.ty = t.m[13];
            return f;
        }
        case PositionType::GROUPED:
            return currentFrame();
    }
    return p.frame;
}

void ParticleSystem::stopSystem() {
    _active = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.0f;
    _emitCounter = 0.0f;
    _particleCount = 0;
}

Vec2 ParticleSystem::getParticlePositionInParent(int index) const {
    if (index < 0 || index >= _particleCount) return Vec2::ZERO;
    const Particle& p = _particles[static_cast<size_t>(index)];
    return frameOf(p).apply(p.pos);
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Node::onExit takes the update off the Director while keeping it scheduled, so that it resumes when
// the system enters a running scene again.
void ParticleSystem::onExit() {
    Node::onExit();
}

void ParticleSystem::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _parentTransform = parentTransform;
    Node::visit(renderer, parentTransform, parentFlags);
}

void ParticleSystem::initWithProperties(const PropertyList& plist) {
    auto num = [&plist](const char* key, double fallback = 0.0) { return plist.getNumber(key, fallback); };
    auto value = [&num](const char* key, double fallback = 0.0, float low = -kLargest,
                        float high = kLargest) { return bounded(num(key, fallback), low, high); };
    auto color = [&value](const char* prefix) {
        const std::string p(prefix);
        return Color4F(value((p + "Red").c_str()), value((p + "Green").c_str()), value((p + "Blue").c_str()),
                       value((p + "Alpha").c_str()));
    };

    _totalParticles = static_cast<int>(bounded(num("maxParticles"), 0.0f, MAX_TOTAL_PARTICLES));
    _particles.assign(static_cast<size_t>(_totalParticles), Particle());
    _particleCount = 0;

    const float duration = bounded(num("duration", DURATION_INFINITY), -kLongest, kLongest);
    _duration = duration < 0.0f ? DURATION_INFINITY : duration;
    _emitterMode = num("emitterType") == 1.0 ? Mode::RADIUS : Mode::GRAVITY;

    _angle = value("angle");
    _angleVar = value("angleVariance");
    _life = value("particleLifespan", 0.0, 0.0f, kLongest);
    _lifeVar = value("particleLifespanVariance", 0.0, -kLongest, kLongest);

    _startColor = color("startColor");
    _startColorVar = color("startColorVariance");
    _endColor = color("finishColor");
    _endColorVar = color("finishColorVariance");

    _startSize = value("startParticleSize", 0.0, 0.0f);
    _startSizeVar = value("startParticleSizeVariance");
    const float endSize = value("finishParticleSize", START_SIZE_EQUAL_TO_END_SIZE);
    _endSize = endSize < 0.0f ? START_SIZE_EQUAL_TO_END_SIZE : endSize;
    _endSizeVar = value("finishParticleSizeVariance");

    _startSpin = value("rotationStart");
    _startSpinVar = value("rotationStartVariance");
    _endSpin = value("rotationEnd");
    _endSpinVar = value("rotationEndVariance");

    const BlendFunc fallback = BlendFunc::ALPHA_PREMULTIPLIED;
    const double src = num("blendFuncSource", fallback.src);
    const double dst = num("blendFuncDestination", fallback.dst);
    _blendFunc = BlendFunc::isFactor(src) && BlendFunc::isFactor(dst)
                     ? BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)}
                     : fallback;
    // The editors' "additive" switch adds the particles' light to what lies under them.
    if (num("blendAdditive") != 0.0) _blendFunc.dst = GL_ONE;

    _configName = plist.getString("configName");
    _yCoordFlipped = num("yCoordFlipped", 1.0) < 0.0 ? -1 : 1;

    // The source position places the emitter itself; the variance spreads particles around it.
    setPosition(value("sourcePositionx"), value("sourcePositiony"));
    _sourcePosition = Vec2::ZERO;
    _posVar = Vec2(value("sourcePositionVariancex"), value("sourcePositionVariancey"));

    _gravityMode.gravity = Vec2(value("gravityx"), value("gravityy"));
    _gravityMode.speed = value("speed");
    _gravityMode.speedVar = value("speedVariance");
    _gravityMode.radialAccel = value("radialAcceleration");
    _gravityMode.radialAccelVar =
        bounded(num("radialAccelVariance", num("radialAccelerationVariance")), -kLargest, kLargest);
    _gravityMode.tangentialAccel = value("tangentialAcceleration");
    _gravityMode.tangentialAccelVar =
        bounded(num("tangentialAccelVariance", num("tangentialAccelerationVariance")), -kLargest, kLargest);
    _gravityMode.rotationIsDir = num("rotationIsDir") != 0.0;

    // The editors' naming: particles start at the "max" radius and end at the "min" one.
    _radiusMode.startRadius = value("maxRadius");
    _radiusMode.startRadiusVar = value("maxRadiusVariance");
    const float endRadius = value("minRadius", START_RADIUS_EQUAL_TO_END_RADIUS);
    _radiusMode.endRadius = endRadius < 0.0f ? START_RADIUS_EQUAL_TO_END_RADIUS : endRadius;
    _radiusMode.endRadiusVar = value("minRadiusVariance");
    _radiusMode.rotatePerSecond = value("rotatePerSecond");
    _radiusMode.rotatePerSecondVar = value("rotatePerSecondVariance");

    // Without a rate the pool lasts one lifespan; a lifespan of 0 (a burst) emits it all at once.
    const auto infinite = std::numeric_limits<float>::infinity();
    if (plist.isPositiveInfinity("emissionRate"))
        setEmissionRate(infinite);
    else if (plist.has("emissionRate"))
        setEmissionRate(value("emissionRate"));
    else
        setEmissionRate(_life > 0.0f ? static_cast<float>(_totalParticles) / _life : infinite);

    // "absolutePosition" is an older editors' switch between free and relative particles.
    const double position = num("positionType", num("absolutePosition", 1.0) != 0.0 ? 0.0 : 1.0);
    _positionType = position == 1.0   ? PositionType::RELATIVE
                    : position == 2.0 ? PositionType::GROUPED
                                      : PositionType::FREE;
    _active = true;
    _elapsed = 0.0f;
    _emitCounter = 0.0f;
}

void ParticleSystem::update(float dt) {
    const FrameProfile::Scope timed(FrameProfile::Particles);
    if (!std::isfinite(dt) || dt <= 0.0f) return;

    if (_active && _emissionRate > 0.0f) {
        if (std::isinf(_emissionRate)) {
            // The whole pool at once, refilled as particles die.
            while (_particleCount < _totalParticles)
                addParticle();
            _emitCounter = 0.0f;
        } else {
            const float interval = 1.0f / _emissionRate;
            if (_particleCount < _totalParticles) _emitCounter += dt;
            // Bounded by the pool: a long frame emits at most what fits.
            while (_particleCount < _totalParticles && _emitCounter > interval) {
                addParticle();
                _emitCounter -= interval;
            }
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }
    updateParticles(dt);
}

void ParticleSystem::addParticle() {
    if (_particleCount >= _totalParticles) return;
    Particle& particle = _particles[static_cast<size_t>(_particleCount)];
    initParticle(particle);
    ++_particleCount;
}

// Exactly RANDOM_DRAWS_PER_PARTICLE draws, in this order: position x and y, life, start colour r g b a,
// end colour r g b a, start size, end size, start spin, end spin, angle, then three of the mode (gravity:
// speed, radial and tangential acceleration; radius: start and end radius, rotation speed). A value that
// needs no draw (an end size equal to the start) still takes its draw, so the count never varies.
void ParticleSystem::initParticle(Particle& p) {
    p.frame = currentFrame();

    const float rx = randomMinus1To1();
    const float ry = randomMinus1To1();
    p.pos = Vec2(_sourcePosition.x + _posVar.x * rx, _sourcePosition.y + _posVar.y * ry);
    p.startPos = p.pos;

    p.timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());
    const float life = p.timeToLive;
    auto perSecond = [life](float from, float to) { return life > 0.0f ? (to - from) / life : 0.0f; };

    Color4F start, end;
    start.r = clamp01(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVar.a * randomMinus1To1());
    end.r = clamp01(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVar.a * randomMinus1To1());
    p.color = start;
    p.deltaColor = Color4F(perSecond(start.r, end.r), perSecond(start.g, end.g), perSecond(start.b, end.b),
                           perSecond(start.a, end.a));

    p.size = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    const float endSizeDraw = randomMinus1To1();
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0.0f;
    } else {
        p.deltaSize = perSecond(p.size, std::max(0.0f, _endSize + _endSizeVar * endSizeDraw));
    }

    p.rotation = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p.deltaRotation = perSecond(p.rotation, endSpin);

    const float angle = (_angle + _angleVar * randomMinus1To1()) * kRadiansPerDegree;

    if (_emitterMode == Mode::GRAVITY) {
        const float speed = _gravityMode.speed + _gravityMode.speedVar * randomMinus1To1();
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = _gravityMode.radialAccel + _gravityMode.radialAccelVar * randomMinus1To1();
        p.tangentialAccel =
            _gravityMode.tangentialAccel + _gravityMode.tangentialAccelVar * randomMinus1To1();
        if (_gravityMode.rotationIsDir) p.rotation = -std::atan2(p.dir.y, p.dir.x) / kRadiansPerDegree;
    } else {
        const float startRadius = _radiusMode.startRadius + _radiusMode.startRadiusVar * randomMinus1To1();
        const float endRadius = _radiusMode.endRadius + _radiusMode.endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius = _radiusMode.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS
                            ? 0.0f
                            : perSecond(startRadius, endRadius);
        p.angle = angle;
        p.degreesPerSecond =
            (_radiusMode.rotatePerSecond + _radiusMode.rotatePerSecondVar * randomMinus1To1()) *
            kRadiansPerDegree;
        // In place from the start: a particle drawn before its first move sits on its circle.
        p.pos = p.startPos + Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
    }
}

void ParticleSystem::updateParticles(float dt) {
    int i = 0;
    while (i < _particleCount) {
        Particle& p = _particles[static_cast<size_t>(i)];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.0f) {
            // The last live particle takes the dead one's slot; it is looked at next.
            --_particleCount;
            if (i != _particleCount) p = _particles[static_cast<size_t>(_particleCount)];
            continue;
        }
        if (_emitterMode == Mode::GRAVITY) {
            // Radial acceleration points away from the emitter's origin, tangential a quarter turn
            // counter-clockwise from it.
            Vec2 radial = p.pos - _sourcePosition;
            const float length = radial.length();
            radial = length > 0.0f ? radial / length : Vec2::ZERO;
            const Vec2 tangential(-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel);
            const Vec2 accel = radial * p.radialAccel + tangential + _gravityMode.gravity;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = p.startPos + Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

}  // namespace cocos2d
