#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/base/Mat4.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadCommand.h"

namespace cocos2d {

namespace {

// Indices are 16-bit: one draw call covers at most this many quads (4 vertices each).
constexpr size_t kMaxQuadsPerDraw = 65536 / 4;

bool sameMaterial(const QuadCommand* a, const QuadCommand* b) {
    return a->getTextureID() == b->getTextureID() && a->getProgram() == b->getProgram() &&
           a->getBlendFunc() == b->getBlendFunc();
}

V3F_C4B_T2F transformed(const V3F_C4B_T2F& v, const Mat4& mv) {
    V3F_C4B_T2F out = v;
    const float* m = mv.m;
    const float x = v.vertices.x, y = v.vertices.y, z = v.vertices.z;
    out.vertices.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    out.vertices.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    out.vertices.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    return out;
}

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
    // The Director deletes the renderer while the view's context is still current.
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ibo) glDeleteBuffers(1, &_ibo);
}

void Renderer::addCommand(RenderCommand* command) {
    if (command) _queue.push_back(command);
}

void Renderer::clear() {
    _queue.clear();
    _pendingQuads.clear();
}

void Renderer::clearScreen() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::render() {
    runQueue(false);
}

void Renderer::renderRegrouped() {
    runQueue(true);
}

void Renderer::runQueue(bool regroup) {
    // Commands may queue further commands while they run: take this frame's list first. The list's
    // storage is kept from frame to frame; a render() from inside a command gets a list of its own.
    std::vector<RenderCommand*> nested;
    std::vector<RenderCommand*>& queue = _rendering ? nested : _running;
    queue.clear();
    queue.swap(_queue);
    const bool outer = !_rendering;
    _rendering = true;
    const bool regroupBefore = _regroup;
    _regroup = regroup;
    sortByGlobalOrder(queue);

    for (RenderCommand* command : queue) {
        switch (command->getType()) {
            case RenderCommand::Type::QUAD_COMMAND: {
                auto* quad = static_cast<QuadCommand*>(command);
                if (quad->getQuadCount() <= 0 || !quad->getQuads() || !quad->getProgram()) break;
                if (!_regroup && !_pendingQuads.empty() && !sameMaterial(_pendingQuads.back(), quad)) flush();
                _pendingQuads.push_back(quad);
                break;
            }
            case RenderCommand::Type::CUSTOM_COMMAND:
                flush();
                static_cast<CustomCommand*>(command)->execute();
                // The function may have changed any GL state behind the cache's back.
                GL::invalidateStateCache();
                break;
            case RenderCommand::Type::UNKNOWN:
                break;
        }
    }
    flush();
    _regroup = regroupBefore;
    if (outer) {
        _rendering = false;
        // Commands queued while the list ran wait in _queue for the next render().
        _running.clear();
    }
}

void Renderer::sortByGlobalOrder(std::vector<RenderCommand*>& queue) {
    const auto before = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    if (std::is_sorted(queue.begin(), queue.end(), before)) return;
    // Stable without std::stable_sort's temporary buffer: equal orders keep their queueing order
    // through the index that follows the order in each key.
    _sortKeys.clear();
    for (size_t i = 0; i < queue.size(); ++i)
        _sortKeys.emplace_back(queue[i]->getGlobalOrder(), i);
    std::sort(_sortKeys.begin(), _sortKeys.end());
    _sortScratch.assign(queue.begin(), queue.end());
    for (size_t i = 0; i < queue.size(); ++i)
        queue[i] = _sortScratch[_sortKeys[i].second];
}

void Renderer::flush() {
    if (_pendingQuads.empty()) return;
    if (_regroup)
        flushRegrouped();
    else
        drawRun(0, _pendingQuads.size());
    _pendingQuads.clear();
}

void Renderer::drawRun(size_t begin, size_t end) {
    // Split the run of one material where the 16-bit indices would overflow.
    size_t start = begin;
    size_t quads = 0;
    for (size_t i = begin; i < end; ++i) {
        const size_t count = static_cast<size_t>(_pendingQuads[i]->getQuadCount());
        if (quads > 0 && quads + count > kMaxQuadsPerDraw) {
            drawBatch(start, i - start);
            start = i;
            quads = 0;
        }
        quads += count;
    }
    if (end > start) drawBatch(start, end - start);
}

namespace {

/// How many draw calls back a quad command may look for one of its material.
constexpr size_t kRegroupLookBack = 32;

/// Above this many pairs of quads, two commands whose bounds meet count as overlapping unchecked.
constexpr size_t kMaxQuadPairs = 4096;

}  // namespace

bool Renderer::overlap(const Bounds& a, const Bounds& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Quad by quad: a particle system's quads spread wide, but rarely reach the sprites around them.
bool Renderer::commandsOverlap(size_t a, size_t b) const {
    if (!overlap(_bounds[a], _bounds[b])) return false;
    const size_t a0 = _quadStart[a], a1 = _quadStart[a + 1];
    const size_t b0 = _quadStart[b], b1 = _quadStart[b + 1];
    if ((a1 - a0) * (b1 - b0) > kMaxQuadPairs) return true;
    for (size_t i = a0; i < a1; ++i) {
        if (!overlap(_quadBounds[i], _bounds[b])) continue;
        for (size_t j = b0; j < b1; ++j)
            if (overlap(_quadBounds[i], _quadBounds[j])) return true;
    }
    return false;
}

bool Renderer::overlapsGroup(size_t command, const Group& group) const {
    if (!overlap(_bounds[command], group.bounds)) return false;
    for (int m = group.head; m >= 0; m = _nextInGroup[static_cast<size_t>(m)])
        if (commandsOverlap(command, static_cast<size_t>(m))) return true;
    return false;
}

// Greedy regrouping: each command joins the latest group of its material unless a group drawn after that
// one overlaps it, for then it would be drawn below something that covered it before. Groups keep their
// commands in queuing order, and a command only ever moves earlier past groups it does not touch, so
// every pixel sees the same draws in the same order as without regrouping.
void Renderer::flushRegrouped() {
    const size_t n = _pendingQuads.size();
    _bounds.resize(n);
    _quadStart.resize(n + 1);
    _quadBounds.clear();
    for (size_t i = 0; i < n; ++i) {
        const QuadCommand* cmd = _pendingQuads[i];
        const float* m = cmd->getModelView().m;
        Bounds all{INFINITY, INFINITY, -INFINITY, -INFINITY};
        const int quads = cmd->getQuadCount();
        _quadStart[i] = _quadBounds.size();
        for (int q = 0; q < quads; ++q) {
            const V3F_C4B_T2F_Quad& quad = cmd->getQuads()[q];
            Bounds b{INFINITY, INFINITY, -INFINITY, -INFINITY};
            for (const V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
                const float x = v->vertices.x, y = v->vertices.y, z = v->vertices.z;
                const float sx = m[0] * x + m[4] * y + m[8] * z + m[12];
                const float sy = m[1] * x + m[5] * y + m[9] * z + m[13];
                b.minX = std::min(b.minX, sx);
                b.minY = std::min(b.minY, sy);
                b.maxX = std::max(b.maxX, sx);
                b.maxY = std::max(b.maxY, sy);
            }
            // A point of margin: what touches an edge counts as overlapping.
            b = Bounds{b.minX - 1.0f, b.minY - 1.0f, b.maxX + 1.0f, b.maxY + 1.0f};
            _quadBounds.push_back(b);
            all = Bounds{std::min(all.minX, b.minX), std::min(all.minY, b.minY), std::max(all.maxX, b.maxX),
                         std::max(all.maxY, b.maxY)};
        }
        _bounds[i] = all;
    }
    _quadStart[n] = _quadBounds.size();

    _groups.clear();
    // Kept storage grows by doubling, as the other lists do: a frame with a few more commands than any
    // before seldom allocates.
    if (_nextInGroup.capacity() < n) _nextInGroup.reserve(2 * n);
    _nextInGroup.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const Bounds& b = _bounds[i];
        int join = -1;
        const size_t stop = _groups.size() > kRegroupLookBack ? _groups.size() - kRegroupLookBack : 0;
        for (size_t g = _groups.size(); g-- > stop;) {
            if (sameMaterial(_groups[g].material, _pendingQuads[i])) {
                join = static_cast<int>(g);
                break;
            }
            if (overlapsGroup(i, _groups[g])) break;
        }
        if (join < 0) {
            _groups.push_back(Group{_pendingQuads[i], b, static_cast<int>(i), static_cast<int>(i)});
            continue;
        }
        Group& group = _groups[static_cast<size_t>(join)];
        _nextInGroup[static_cast<size_t>(group.tail)] = static_cast<int>(i);
        group.tail = static_cast<int>(i);
        group.bounds = Bounds{std::min(group.bounds.minX, b.minX), std::min(group.bounds.minY, b.minY),
                              std::max(group.bounds.maxX, b.maxX), std::max(group.bounds.maxY, b.maxY)};
    }

    _regrouped.clear();
    for (const Group& group : _groups)
        for (int i = group.head; i >= 0; i = _nextInGroup[static_cast<size_t>(i)])
            _regrouped.push_back(_pendingQuads[static_cast<size_t>(i)]);
    _pendingQuads.swap(_regrouped);
    size_t begin = 0;
    for (const Group& group : _groups) {
        size_t end = begin;
        for (int i = group.head; i >= 0; i = _nextInGroup[static_cast<size_t>(i)])
            ++end;
        drawRun(begin, end);
        begin = end;
    }
}

// Draws `count` pending commands starting at index `begin` of `_pendingQuads` as one draw call. The
// statistics count one batch and six vertices per quad: the indexed vertices of its two triangles, which is
// what the GPU processes.
void Renderer::drawBatch(size_t begin, size_t count) {
    const QuadCommand* first = _pendingQuads[begin];

    // A draw call holds at most 65536 vertices (16-bit indices): storage for that many, taken once, never
    // grows, so a frame that draws more quads than the frames before it allocates nothing either.
    if (_batchVertices.capacity() < kMaxQuadsPerDraw * 4) {
        _batchVertices.reserve(kMaxQuadsPerDraw * 4);
        _batchIndices.reserve(kMaxQuadsPerDraw * 6);
    }
    _batchVertices.clear();
    _batchIndices.clear();
    for (size_t c = 0; c < count; ++c) {
        const QuadCommand* cmd = _pendingQuads[begin + c];
        const Mat4& mv = cmd->getModelView();
        const int n = std::min<int>(cmd->getQuadCount(), static_cast<int>(kMaxQuadsPerDraw));
        for (int q = 0; q < n; ++q) {
            const V3F_C4B_T2F_Quad& quad = cmd->getQuads()[q];
            if (_batchVertices.size() + 4 > 65536) break;
            const auto base = static_cast<GLushort>(_batchVertices.size());
            _batchVertices.push_back(transformed(quad.tl, mv));
            _batchVertices.push_back(transformed(quad.bl, mv));
            _batchVertices.push_back(transformed(quad.tr, mv));
            _batchVertices.push_back(transformed(quad.br, mv));
            const GLushort tl = base, bl = base + 1, tr = base + 2, br = base + 3;
            const GLushort tri[6] = {tl, bl, tr, br, tr, bl};
            _batchIndices.insert(_batchIndices.end(), tri, tri + 6);
        }
    }
    if (_batchIndices.empty()) return;

    if (!_vbo) glGenBuffers(1, &_vbo);
    if (!_ibo) glGenBuffers(1, &_ibo);

    GLProgram* program = first->getProgram();
    program->use();
    // Vertices are already in the scene's space: the matrix is the projection alone.
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    GL::bindTexture2D(first->getTextureID());
    GL::blendFunc(first->getBlendFunc().src, first->getBlendFunc().dst);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);

    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batchVertices.size() * sizeof(V3F_C4B_T2F)),
                 _batchVertices.data(), GL_STREAM_DRAW);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batchIndices.size() * sizeof(GLushort)),
                 _batchIndices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_batchIndices.size()), GL_UNSIGNED_SHORT, nullptr);

    // Custom commands draw from client-side arrays: leave no buffer bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    addDrawnBatches(1);
    addDrawnVertices(static_cast<ssize_t>(_batchIndices.size()));
    if (_batchObserver) _batchObserver(_batchObserverContext, &_pendingQuads[begin], count);
}

}  // namespace cocos2d
