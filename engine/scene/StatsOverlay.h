#pragma once

#include <memory>

#include "engine/base/VertexTypes.h"
#include "engine/renderer/QuadCommand.h"

namespace cocos2d {

class GlyphAtlas;
class Renderer;

/// The statistics shown in the window's lower-left corner: frames per second, and the draw calls and
/// vertices of the frame before.
///
/// Scope: owned by the Director, drawn after the scene with its own render pass; its own drawing is not
/// counted in the figures it shows. The glyphs are rasterised once, when the overlay is made (it needs a
/// current GL context), into a texture of their own; a frame whose figures did not change rewrites
/// nothing, and every frame draws all three lines as one quad command, so one draw call. The frame rate is
/// averaged over a quarter of a second and shown anew after each one, so that it can be read (the first
/// figure is that of the first frame that took time).
class StatsOverlay {
public:
    StatsOverlay();
    ~StatsOverlay();

    /// Takes the figures of the frame just rendered; `dt` in seconds.
    void update(float dt, long drawCalls, long vertices);
    /// Draws the figures into the current frame.
    void draw(Renderer* renderer);

    /// The lines shown, from the bottom up.
    const char* line(int index) const { return _lines[index]; }
    /// Times the lines were laid out into quads, which happens only when a figure changed.
    unsigned getLayoutCount() const { return _layouts; }
    int getQuadCount() const { return _quadCount; }

    static constexpr int kLines = 3;
    static constexpr int kLineLength = 32;

private:
    /// Writes the three lines, noting whether any changed.
    void setLines(long drawCalls, long vertices);
    void layOut();

    std::unique_ptr<GlyphAtlas> _atlas;
    char _lines[kLines][kLineLength] = {};
    bool _changed = true;
    unsigned _layouts = 0;
    V3F_C4B_T2F_Quad _quads[kLines * kLineLength];
    int _quadCount = 0;
    QuadCommand _command;
    float _accumulated = 0.0f;
    int _frames = 0;
    float _fps = 0.0f;
    bool _fpsShown = false;
};

}  // namespace cocos2d
