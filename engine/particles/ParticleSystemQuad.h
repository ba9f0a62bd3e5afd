#pragma once

#include <string>
#include <vector>

#include "engine/base/VertexTypes.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/renderer/QuadCommand.h"

namespace cocos2d {

/// A particle system drawn as textured quads, one draw call per system; nothing when no particle lives.
///
/// Scope: reading the emitter from a property-list file (see PropertyList) with its texture, either an
/// image file named by textureFileName or an image embedded as textureImageData (base64 of a gzip
/// stream); the quads are drawn with the file's blend function and the node's colour and opacity as a
/// tint. Not covered: texture rectangles (sprite frames), animated textures.
class ParticleSystemQuad : public ParticleSystem {
public:
    /// Reads the emitter from the property-list file `plistFile` (a resource path); null, with one line on
    /// standard error naming the file and the fault, when it cannot be read or parsed.
    static ParticleSystemQuad* create(const std::string& plistFile);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /// The command that draw() queues, for telling the system's draw calls apart in frame statistics.
    const QuadCommand& getQuadCommand() const { return _command; }

protected:
    ParticleSystemQuad() = default;
    bool initWithFile(const std::string& plistFile);
    /// The texture the file names or embeds; null with the fault in `error`.
    Texture2D* loadTexture(const PropertyList& plist, std::string* error) const;

    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _command;
};

}  // namespace cocos2d
