#pragma once

#include <cstdint>

#include "engine/base/BlendFunc.h"
#include "engine/base/Mat4.h"
#include "engine/base/VertexTypes.h"
#include "engine/platform/GL.h"
#include "engine/renderer/RenderCommand.h"

namespace cocos2d {

class GLProgram;

/// Textured quads (sprites, label glyph images, particles) in node space with their model-view matrix.
///
/// The renderer joins consecutive quad commands of the same material (texture, program, blend
/// function) into one draw call, transforming their vertices on the CPU. The quads are not copied:
/// they must stay valid until the frame has been rendered.
class QuadCommand : public RenderCommand {
public:
    QuadCommand() : RenderCommand(Type::QUAD_COMMAND) {}

    void init(float globalOrder, GLuint textureID, GLProgram* program, const BlendFunc& blend,
              const V3F_C4B_T2F_Quad* quads, int quadCount, const Mat4& modelView);

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getProgram() const { return _program; }
    const BlendFunc& getBlendFunc() const { return _blend; }
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int getQuadCount() const { return _quadCount; }
    const Mat4& getModelView() const { return _modelView; }
    /// Commands with equal material ids can share a draw call.
    uint64_t getMaterialID() const { return _materialID; }

private:
    GLuint _textureID = 0;
    GLProgram* _program = nullptr;
    BlendFunc _blend = BlendFunc::ALPHA_PREMULTIPLIED;
    const V3F_C4B_T2F_Quad* _quads = nullptr;
    int _quadCount = 0;
    Mat4 _modelView;
    uint64_t _materialID = 0;
};

}  // namespace cocos2d
