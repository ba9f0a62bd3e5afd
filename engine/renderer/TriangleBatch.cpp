#include "engine/renderer/TriangleBatch.h"

#include <cstddef>

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"

namespace cocos2d {

namespace {

// GLProgram puts the platform's version line (and precision) first. The colour is straight alpha.
const char* kVertexShader = R"(attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 CC_MVPMatrix;
varying vec4 v_color;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_color = a_color;
}
)";

const char* kFragmentShader = R"(varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

}  // namespace

const char* TriangleBatch::kProgramKey = "ShaderPositionColor";

TriangleBatch::TriangleBatch() {
    _vertices.reserve(4096);
}

TriangleBatch::~TriangleBatch() {
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_program) _program->release();
}

void TriangleBatch::add(const float* xy, size_t floats, const Color4B& colour) {
    for (size_t i = 0; i + 1 < floats; i += 2)
        _vertices.push_back(Vertex{xy[i], xy[i + 1], colour.r, colour.g, colour.b, colour.a});
}

int TriangleBatch::draw(const Mat4& modelView) {
    if (_vertices.empty()) return 0;
    if (!_program) {
        // Built the first time any batch draws, then shared through the cache; compiled only by games
        // that draw one, not at every start.
        GLProgramCache* cache = GLProgramCache::getInstance();
        GLProgram* program = cache->getGLProgram(kProgramKey);
        if (!program) {
            program = GLProgram::createWithByteArrays(kVertexShader, kFragmentShader);
            if (!program) return 0;  // GL has said why on standard error
            cache->addGLProgram(program, kProgramKey);
        }
        program->retain();
        _program = program;
    }
    if (!_vbo) glGenBuffers(1, &_vbo);

    _program->use();
    _program->setUniformsForBuiltins(modelView);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                 _vertices.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    const auto count = static_cast<GLsizei>(_vertices.size());
    glDrawArrays(GL_TRIANGLES, 0, count);
    // Other drawing uses client-side arrays: leave no buffer bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
    return 1;
}

}  // namespace cocos2d
