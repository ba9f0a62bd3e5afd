#pragma once

// The one place the engine takes its OpenGL entry points from: libepoxy and desktop GL 2.1 on Linux and
// Windows, OpenGL ES 2 (WebGL 1) in the browser. The engine draws with the subset the two share; what
// differs is below.
#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#else
#include <epoxy/gl.h>
#endif

namespace cocos2d::GLPlatform {

#ifdef __EMSCRIPTEN__
/// Put before a shader source that names no GLSL version: GLSL ES 1.00, with the precision fragment
/// shaders must give.
constexpr const char* kVertexShaderPrelude = "#version 100\n";
constexpr const char* kFragmentShaderPrelude = "#version 100\nprecision mediump float;\n";

/// Pixel rows are read tightly packed from the first pixel: ES 2 has no row length or skips to reset.
inline void setTightUnpacking() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

/// ES 2 sizes points in the vertex shader only; the engine's shaders give none, so points are one pixel.
inline void setPointSize(float) {}

/// The simulator under node has no display: with SDL's dummy video driver the view makes no context and
/// the GL entry points linked into that program (engine/platform/web/HeadlessGL.cpp) draw nothing.
constexpr bool kHeadlessDummyVideo = true;
#else
constexpr bool kHeadlessDummyVideo = false;

constexpr const char* kVertexShaderPrelude = "#version 120\n";
constexpr const char* kFragmentShaderPrelude = "#version 120\n";

/// Pixel rows are read tightly packed from the first pixel, whatever was set before.
inline void setTightUnpacking() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

inline void setPointSize(float size) {
    glPointSize(size);
}
#endif

}  // namespace cocos2d::GLPlatform
