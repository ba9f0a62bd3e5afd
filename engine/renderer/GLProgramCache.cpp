/*
 * Maps names to shader programs and holds one reference to each. loadDefaultGLPrograms() compiles
 * the two built-in source pairs and stores them through addGLProgram(), after which getGLProgram()
 * finds them. A lookup never compiles anything, so a name that was not stored gives null.
 */
#include "engine/renderer/GLProgramCache.h"

#include <cstdio>

#include "engine/renderer/GLProgram.h"

namespace cocos2d {

namespace {

GLProgramCache* g_instance = nullptr;

// GLSL 1.20 on desktop GL 2.1, GLSL ES 1.00 in the browser: GLProgram puts the platform's version line
// (and precision) before each. Attribute slots are bound by GLProgram.
const char* kPositionUColorVert = R"(attribute vec4 a_position;
uniform mat4 CC_MVPMatrix;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
}
)";

const char* kPositionUColorFrag = R"(uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";

// Textures hold premultiplied alpha; the vertex colour is expected premultiplied as well, so the
// product stays premultiplied.
const char* kPositionTextureColorVert = R"(attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 CC_MVPMatrix;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// The product is taken per component: a texel (0.5, 0, 0, 0.5) under the colour (0.5, 0.5, 0.5,
// 0.5) gives (0.25, 0, 0, 0.25), half-strength red at quarter alpha.
const char* kPositionTextureColorFrag = R"(uniform sampler2D CC_Texture0;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * texture2D(CC_Texture0, v_texCoord);
}
)";

}  // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (!g_instance) g_instance = new GLProgramCache();
    return g_instance;
}

void GLProgramCache::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

GLProgramCache::~GLProgramCache() {
    // Where this was the last reference, the release also deletes the GL program, which needs the
    // context to be current.
    for (auto& entry : _programs)
        entry.second->release();
}

void GLProgramCache::loadDefaultGLPrograms() {
    struct Builtin {
        const char* key;
        const char* vert;
        const char* frag;
    };
    const Builtin builtins[] = {
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, kPositionUColorVert, kPositionUColorFrag},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, kPositionTextureColorVert, kPositionTextureColorFrag},
    };
    for (const Builtin& b : builtins) {
        GLProgram* program = GLProgram::createWithByteArrays(b.vert, b.frag);
        if (!program) {
            std::fprintf(stderr, "GLProgramCache: the built-in program \"%s\" cannot be built\n", b.key);
            // One failure does not keep the other program from loading; the failed key simply gets
            // no new entry.
            continue;
        }
        // The new program is autoreleased; the retain in addGLProgram() is what keeps it alive.
        addGLProgram(program, b.key);
    }
}

GLProgram* GLProgramCache::getGLProgram(std::string_view key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    if (!program) return;
    // Retained before the old entry is released: storing the same program again takes its count
    // from 1 to 2 and back, where the other order could destroy it at 0.
    program->retain();
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        it->second->release();
        it->second = program;
    } else {
        _programs.emplace(key, program);
    }
}

}  // namespace cocos2d
