#pragma once

#include <cstddef>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Mat4.h"
#include "engine/platform/GL.h"

namespace cocos2d {

class GLProgram;

/// Untextured triangles of any colours, drawn in one call: shapes added through the frame keep their
/// order (later ones over earlier ones, with straight-alpha blending) and their own colour per vertex.
///
/// Scope: 2-D triangles in points of the model-view space given to draw(); a vertex buffer of its own,
/// refilled each draw; the position-and-colour program and its uniform locations found once, at the first
/// draw (the program is the renderer's shared one, made then if it is not there yet). The storage is kept
/// from frame to frame: a steady frame allocates nothing. Must be drawn and destroyed with the GL context
/// it first drew with current. Not covered: textures, depth, more than one blend function.
class TriangleBatch {
public:
    TriangleBatch();
    ~TriangleBatch();
    TriangleBatch(const TriangleBatch&) = delete;
    TriangleBatch& operator=(const TriangleBatch&) = delete;

    /// Appends the triangles of `floats` coordinates at `xy` (x, y pairs, three pairs a triangle) in
    /// `colour` (straight alpha).
    void add(const float* xy, size_t floats, const Color4B& colour);
    /// Vertices held.
    size_t vertexCount() const { return _vertices.size(); }
    bool empty() const { return _vertices.empty(); }
    /// Forgets every triangle; keeps the storage.
    void clear() { _vertices.clear(); }
    /// Draws every triangle held in one call with `modelView`, blending with GL_SRC_ALPHA,
    /// GL_ONE_MINUS_SRC_ALPHA, and counts the call and its vertices in the Director's renderer. Returns the
    /// draw calls made: 1, or 0 when empty or the program cannot be had. Keeps the triangles (clear()).
    int draw(const Mat4& modelView);

    /// The key of the position-and-colour program in the GLProgramCache.
    static const char* kProgramKey;

private:
    struct Vertex {
        GLfloat x, y;
        GLubyte r, g, b, a;
    };
    std::vector<Vertex> _vertices;
    GLProgram* _program = nullptr;  ///< retained once found
    GLuint _vbo = 0;
};

}  // namespace cocos2d
