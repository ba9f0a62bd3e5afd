#pragma once

#include <sys/types.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/base/VertexTypes.h"
#include "engine/platform/GL.h"

namespace cocos2d {

class QuadCommand;
class RenderCommand;

/// The frame's render queue.
///
/// Scope: commands queued during the visit are run by `render()` in ascending global z-order, ties in
/// order of queuing (a stable sort); custom commands run their function, consecutive quad commands of one
/// material are batched into one draw call from a shared vertex buffer. The renderer keeps the frame's
/// statistics: draw calls and vertices, to which any drawing code adds its own. Not covered: depth
/// testing, render targets, 3-D commands.
class Renderer {
public:
    Renderer();
    ~Renderer();

    /// Queues `command` for this frame; it must stay alive until `render()` has run.
    void addCommand(RenderCommand* command);
    /// Runs and then forgets every queued command.
    void render();
    /// As render(), but a quad command may also join an earlier draw call of its material when no quad
    /// drawn in between overlaps it on screen (custom commands still end every draw call). Pixels come
    /// out as render() draws them; fewer draw calls. The Director draws its frames this way.
    void renderRegrouped();
    /// Forgets the queued commands without running them.
    void clear();
    /// Clears the colour buffer of the current frame.
    void clearScreen();

    /// Frame statistics: reset by `clearDrawStats()` at the start of each frame. A quad batch counts
    /// one draw call and six vertices per quad (the indexed vertices of its two triangles); other
    /// drawing code adds what it issues itself.
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }
    ssize_t getDrawnBatches() const { return _drawnBatches; }
    ssize_t getDrawnVertices() const { return _drawnVertices; }
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    /// Draws whatever quads are waiting in the batch (the renderer calls this before custom commands).
    void flush();

    /// Told of every quad draw call with the commands joined in it; for benchmarks and tools that sort the
    /// draw calls by what they draw.
    using BatchObserver = void (*)(void* context, const QuadCommand* const* commands, size_t count);
    /// Sets the one observer (null for none); `context` is handed back to it unchanged.
    void setBatchObserver(BatchObserver observer, void* context) {
        _batchObserver = observer;
        _batchObserverContext = context;
    }

private:
    /// A rectangle in the scene's space, in points.
    struct Bounds {
        float minX, minY, maxX, maxY;
    };
    /// Pending quads joined by material, in drawing order; `head`/`tail` index `_pendingQuads` through
    /// `_nextInGroup`.
    struct Group {
        const QuadCommand* material;
        Bounds bounds;
        int head, tail;
    };

    void runQueue(bool regroup);
    /// Sorts `queue` by global order, keeping the queueing order among equals, in kept storage.
    void sortByGlobalOrder(std::vector<RenderCommand*>& queue);
    /// Draws `_pendingQuads[begin, end)`, all of one material, splitting where 16-bit indices overflow.
    void drawRun(size_t begin, size_t end);
    /// Reorders `_pendingQuads` group by group (see renderRegrouped) and draws each group.
    void flushRegrouped();
    static bool overlap(const Bounds& a, const Bounds& b);
    /// Whether any quad of pending command `a` meets any quad of pending command `b`.
    bool commandsOverlap(size_t a, size_t b) const;
    /// Whether pending command `command` meets any quad of `group`.
    bool overlapsGroup(size_t command, const Group& group) const;
    /// Draws `count` pending quad commands from index `begin` as one draw call.
    void drawBatch(size_t begin, size_t count);

    std::vector<RenderCommand*> _queue;
    /// The commands of the frame being run (kept for its capacity: a frame allocates nothing).
    std::vector<RenderCommand*> _running;
    bool _rendering = false;
    bool _regroup = false;
    /// Storage of sortByGlobalOrder: each command's order with its place in the queue.
    std::vector<std::pair<float, size_t>> _sortKeys;
    std::vector<RenderCommand*> _sortScratch;
    /// Per pending command, the bounds of all its quads; its quads' own bounds are
    /// `_quadBounds[_quadStart[i], _quadStart[i + 1])`.
    std::vector<Bounds> _bounds;
    std::vector<size_t> _quadStart;
    std::vector<Bounds> _quadBounds;
    std::vector<Group> _groups;
    std::vector<int> _nextInGroup;
    std::vector<const QuadCommand*> _regrouped;
    std::vector<V3F_C4B_T2F> _batchVertices;
    std::vector<GLushort> _batchIndices;
    std::vector<const QuadCommand*> _pendingQuads;
    GLuint _vbo = 0;
    GLuint _ibo = 0;
    BatchObserver _batchObserver = nullptr;
    void* _batchObserverContext = nullptr;
    ssize_t _drawnBatches = 0;
    ssize_t _drawnVertices = 0;
};

}  // namespace cocos2d
