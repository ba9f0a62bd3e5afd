#pragma once

#include <cstddef>

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/platform/GL.h"

namespace cocos2d {

/// A linked GL shader program with the engine's built-in uniforms and attribute slots.
///
/// Scope: compiling and linking from source, the built-in uniforms (the product of the projection and
/// model-view matrices as "CC_MVPMatrix", the texture unit as "CC_Texture0"), and a uniform cache that
/// skips GL calls whose value did not change (fixed storage for a few uniforms of up to one matrix each, so
/// setting a uniform allocates nothing; larger values and uniforms past the first few always go to GL).
/// Attributes are bound to fixed slots: position 0, colour 1,
/// texture coordinate 2.
class GLProgram : public Ref {
public:
    enum { VERTEX_ATTRIB_POSITION = 0, VERTEX_ATTRIB_COLOR = 1, VERTEX_ATTRIB_TEX_COORD = 2 };

    /// A position attribute and one uniform colour "u_color".
    static const char* SHADER_NAME_POSITION_U_COLOR;
    /// Position, vertex colour and texture coordinate: sprites, labels, particles.
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR;

    static const char* ATTRIBUTE_NAME_POSITION;
    static const char* ATTRIBUTE_NAME_COLOR;
    static const char* ATTRIBUTE_NAME_TEX_COORD;

    /// Compiles and links; null (with a message on standard error) when GL refuses.
    static GLProgram* createWithByteArrays(const char* vertexSource, const char* fragmentSource);

    /// glUseProgram through the engine's state cache.
    void use();
    /// The GL program object.
    GLuint getProgram() const { return _program; }
    GLint getUniformLocation(const char* name) const;

    /// Loads the Director's current projection and model-view matrices.
    void setUniformsForBuiltins();
    /// Loads the Director's projection and the given model-view matrix.
    void setUniformsForBuiltins(const Mat4& modelView);

    /// glUniform4f, skipped when `location` already holds these values in this program.
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrix, unsigned int count);

    ~GLProgram() override;

private:
    GLProgram() = default;
    /// Remembers `bytes` of `data` as the value of `location`; false when that is the value it holds.
    bool updateUniformCache(GLint location, const void* data, size_t bytes);

    /// The value a uniform was last given, as bytes.
    struct CachedUniform {
        GLint location = -1;  ///< -1: a free entry
        size_t bytes = 0;
        alignas(GLfloat) unsigned char value[16 * sizeof(GLfloat)];
    };
    static constexpr int kCachedUniforms = 8;

    GLuint _program = 0;
    GLint _mvpLocation = -1;
    GLint _textureLocation = -1;
    CachedUniform _uniformCache[kCachedUniforms];
};

}  // namespace cocos2d
