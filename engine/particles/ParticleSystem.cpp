#include "engine/particles/ParticleSystem.h"

#include "engine/textures/Texture2D.h"

namespace cocos2d {

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    if (_texture) _texture->release();
}

void ParticleSystem::stopSystem() {
    _active = false;
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.0f;
    _particleCount = 0;
}

void ParticleSystem::update(float) {}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::addParticle() {}

void ParticleSystem::initParticle(Particle&) {}

}  // namespace cocos2d
