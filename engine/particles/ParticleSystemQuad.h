#pragma once

#include <string>
#include <vector>

#include "engine/base/VertexTypes.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/renderer/QuadCommand.h"

namespace cocos2d {

/// A particle system drawn as textured quads, one draw call per system; nothing when no particle lives.
class ParticleSystemQuad : public ParticleSystem {
public:
    /// Reads the emitter from the property-list file `plistFile` (a resource path); null, with one line on
    /// standard error naming the file and the fault, when it cannot be read or parsed.
    static ParticleSystemQuad* create(const std::string& plistFile);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    ParticleSystemQuad() = default;
    bool initWithFile(const std::string& plistFile);

    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _command;
};

}  // namespace cocos2d
