#pragma once

#include <cstdint>

#include "engine/platform/GL.h"

namespace cocos2d {
namespace GL {

/// Which vertex attribute arrays are enabled, as a bit set of the program's attribute slots.
enum {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

/// Enables exactly the attribute arrays in `flags` and disables the others.
void enableVertexAttribs(uint32_t flags);
/// The attribute arrays enabled now.
uint32_t enabledVertexAttribs();
void useProgram(GLuint program);
void bindTexture2D(GLuint texture);
void blendFunc(GLenum sfactor, GLenum dfactor);
/// Forgets what the cache believes is bound (after a context change).
void invalidateStateCache();

}  // namespace GL
}  // namespace cocos2d
