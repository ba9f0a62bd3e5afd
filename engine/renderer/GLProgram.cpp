/*
 * Builds shader programs from source and sets their uniforms with few GL calls.
 * createWithByteArrays() compiles two shaders, links them and looks up the built-in uniforms;
 * drawing code then calls use() before a setter, because glUniform calls act on the program in
 * use. The setters ask updateUniformCache() first and reach GL only when it returns true. Binding
 * goes through the shared state cache, which the destructor resets.
 */
#include "engine/renderer/GLProgram.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/renderer/GLStateCache.h"
#include "engine/scene/Director.h"

namespace cocos2d {

const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";

namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's log length counts the closing zero, so 1 or less means there is no text.
    if (length <= 1) return "no log";
    std::vector<char> log(static_cast<size_t>(length));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    std::string text(log.data());
    // One line on standard error: fold the compiler's lines together.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Returns 0 on failure, which GL never gives to a real shader, so callers can test the result as a
// flag.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    // A source that names no version gets the platform's version line and precision first.
    const char* sources[2] = {
        type == GL_VERTEX_SHADER ? GLPlatform::kVertexShaderPrelude : GLPlatform::kFragmentShaderPrelude,
        source};
    const bool versioned = std::strncmp(source, "#version", 8) == 0;
    // GLSL wants #version ahead of the code, so a source that has its own is passed alone (sources
    // + 1 skips the prelude). Null lengths mean the strings end at their zero.
    glShaderSource(shader, versioned ? 1 : 2, versioned ? sources + 1 : sources, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::fprintf(stderr, "GLProgram: the %s shader does not compile: %s\n",
                     type == GL_VERTEX_SHADER ? "vertex" : "fragment", infoLog(shader, false).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLProgram* GLProgram::createWithByteArrays(const char* vertexSource, const char* fragmentSource) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    if (!vs) return nullptr;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Fixed slots, so vertex layouts work with every engine program.
    glBindAttribLocation(program, VERTEX_ATTRIB_POSITION, ATTRIBUTE_NAME_POSITION);
    glBindAttribLocation(program, VERTEX_ATTRIB_COLOR, ATTRIBUTE_NAME_COLOR);
    glBindAttribLocation(program, VERTEX_ATTRIB_TEX_COORD, ATTRIBUTE_NAME_TEX_COORD);
    // The slots bound above take effect at this link; binding them afterwards would need another
    // one.
    glLinkProgram(program);
    // A shader that is still attached is only marked for deletion and goes with the program, so
    // these calls serve the success and the failure path alike.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::fprintf(stderr, "GLProgram: the shader program does not link: %s\n",
                     infoLog(program, true).c_str());
        glDeleteProgram(program);
        return nullptr;
    }

    auto* result = new GLProgram();
    result->_program = program;
    result->_mvpLocation = glGetUniformLocation(program, "CC_MVPMatrix");
    result->_textureLocation = glGetUniformLocation(program, "CC_Texture0");
    // A location of -1 means the program has no such uniform. glUniform1i writes to the program in
    // use, hence use() first; the sampler then reads unit 0, where GL::bindTexture2D() puts
    // textures.
    if (result->_textureLocation >= 0) {
        result->use();
        result->setUniformLocationWith1i(result->_textureLocation, 0);
    }
    // The caller gets no reference of its own and must retain the program to keep it.
    result->autorelease();
    return result;
}

GLProgram::~GLProgram() {
    if (_program) {
        // The state cache must not believe a deleted program is still bound.
        GL::invalidateStateCache();
        glDeleteProgram(_program);
    }
}

void GLProgram::use() {
    GL::useProgram(_program);
}

GLint GLProgram::getUniformLocation(const char* name) const {
    return glGetUniformLocation(_program, name);
}

void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    if (_mvpLocation < 0) return;
    const Mat4& projection = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // Order matters: a vertex goes through the model-view matrix first, then the projection.
    Mat4 mvp = projection * modelView;
    setUniformLocationWithMatrix4fv(_mvpLocation, mvp.m, 1);
}

// True tells the caller to make the GL call. The value is recorded before that call, so a caller
// that skipped it would leave the cache wrong. Setting 5 twice at one location returns true, then
// false.
bool GLProgram::updateUniformCache(GLint location, const void* data, size_t bytes) {
    if (location < 0) return false;
    CachedUniform* entry = nullptr;
    for (CachedUniform& cached : _uniformCache) {
        if (cached.location == location) {
            entry = &cached;
            break;
        }
        // The search goes on after a free entry is found, since this location may have its own
        // entry further along; stopping here could give it two.
        if (!entry && cached.location < 0) entry = &cached;
    }
    // One matrix is 16 floats, 64 bytes, and just fits; an array of two needs 128 and is not kept.
    if (bytes > sizeof(entry->value)) {
        // Too large to keep: it goes to GL, and what was kept for this location is stale now.
        if (entry && entry->location == location) entry->location = -1;
        return true;
    }
    if (!entry) return true;  // every entry taken by other uniforms
    // The size is compared before the bytes, so that memcmp looks only at bytes the entry really
    // holds.
    if (entry->location == location && entry->bytes == bytes && std::memcmp(entry->value, data, bytes) == 0)
        return false;
    entry->location = location;
    entry->bytes = bytes;
    std::memcpy(entry->value, data, bytes);
    return true;
}

// The uniform setters expect this program to be in use, as GL does.
void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat values[4] = {f1, f2, f3, f4};
    if (updateUniformCache(location, values, sizeof(values))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformCache(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrix, unsigned int count) {
    if (updateUniformCache(location, matrix, sizeof(GLfloat) * 16 * count))
        glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrix);
}

}  // namespace cocos2d
