#include "engine/particles/ParticleSystemQuad.h"

namespace cocos2d {

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* system = new ParticleSystemQuad();
    if (!system->initWithFile(plistFile)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool ParticleSystemQuad::initWithFile(const std::string& plistFile) {
    _plistFile = plistFile;
    return Node::init();
}

void ParticleSystemQuad::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace cocos2d
