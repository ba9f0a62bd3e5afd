/*
 * Skips GL calls that would set what is already set, by comparing each request with shared copies
 * of the last one. The copies hold only while program, texture, blend and attribute changes go
 * through these functions; code that changes them directly must call invalidateStateCache()
 * afterwards.
 */
#include "engine/renderer/GLStateCache.h"

namespace cocos2d {
namespace GL {

namespace {
// What the engine believes the context holds. "Unknown" values force the next call through to GL.
constexpr GLuint kUnknown = 0xFFFFFFFFu;
// 0 is a valid request for both names (nothing bound), so it cannot stand for unknown.
GLuint g_program = kUnknown;
GLuint g_texture = kUnknown;
GLenum g_blendSrc = kUnknown;
GLenum g_blendDst = kUnknown;
uint32_t g_attribs = 0;
bool g_attribsKnown = false;
constexpr int kAttribSlots = 3;
}  // namespace

void enableVertexAttribs(uint32_t flags) {
    for (int slot = 0; slot < kAttribSlots; ++slot) {
        const uint32_t bit = 1u << slot;
        const bool want = (flags & bit) != 0;
        const bool have = (g_attribs & bit) != 0;
        // With only slot 0 enabled and flags 0b101, slot 2 alone costs a call. While the state is
        // unknown, each slot is set.
        if (g_attribsKnown && want == have) continue;
        if (want)
            glEnableVertexAttribArray(static_cast<GLuint>(slot));
        else
            glDisableVertexAttribArray(static_cast<GLuint>(slot));
    }
    g_attribs = flags & VERTEX_ATTRIB_FLAG_POS_COLOR_TEX;
    g_attribsKnown = true;
}

uint32_t enabledVertexAttribs() {
    return g_attribs;
}

void useProgram(GLuint program) {
    if (program == g_program) return;
    g_program = program;
    glUseProgram(program);
}

void bindTexture2D(GLuint texture) {
    if (texture == g_texture) return;
    g_texture = texture;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == g_blendSrc && dfactor == g_blendDst) return;
    g_blendSrc = sfactor;
    g_blendDst = dfactor;
    // Source times one plus destination times zero is a plain overwrite, so blending can be off;
    // another pair turns it on again.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void invalidateStateCache() {
    g_program = kUnknown;
    g_texture = kUnknown;
    g_blendSrc = kUnknown;
    g_blendDst = kUnknown;
    g_attribs = 0;
    g_attribsKnown = false;
}

}  // namespace GL
}  // namespace cocos2d
