/*
 * Fills a quad command and derives the number by which commands are matched for joining.
 */
#include "engine/renderer/QuadCommand.h"

#include "engine/renderer/GLProgram.h"

namespace cocos2d {

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgram* program, const BlendFunc& blend,
                       const V3F_C4B_T2F_Quad* quads, int quadCount, const Mat4& modelView) {
    _globalOrder = globalOrder;
    _textureID = textureID;
    _program = program;
    _blend = blend;
    _quads = quads;
    _quadCount = quadCount;
    _modelView = modelView;

    // The material: texture, program and blend function packed into one comparable number.
    const uint64_t programID = program ? program->getProgram() : 0;
    // GL_ONE with GL_ONE_MINUS_SRC_ALPHA (1 and 0x0303) packs to 0x10303.
    const uint64_t blendID = (static_cast<uint64_t>(blend.src & 0xFFFF) << 16) | (blend.dst & 0xFFFF);
    uint64_t id = static_cast<uint64_t>(textureID);
    // Multiplying between steps makes the order count: texture 2 with program 3 gives 2000005
    // here, texture 3 with program 2 gives 3000011.
    id = id * 1000003u ^ programID;
    id = id * 1000003u ^ blendID;
    _materialID = id;
}

}  // namespace cocos2d
