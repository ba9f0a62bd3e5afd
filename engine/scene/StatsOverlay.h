#pragma once

namespace cocos2d {

class LabelTTF;
class Renderer;

/// The statistics shown in the window's lower-left corner: frames per second, and the draw calls and
/// vertices of the frame before.
///
/// Scope: owned by the Director, drawn after the scene with its own render pass; its own drawing is not
/// counted in the figures it shows.
class StatsOverlay {
public:
    StatsOverlay();
    ~StatsOverlay();

    /// Takes the figures of the frame just rendered; `dt` in seconds.
    void update(float dt, long drawCalls, long vertices);
    /// Draws the labels into the current frame.
    void draw(Renderer* renderer);

private:
    LabelTTF* _fpsLabel = nullptr;
    LabelTTF* _drawsLabel = nullptr;
    LabelTTF* _verticesLabel = nullptr;
    float _accumulated = 0.0f;
    int _frames = 0;
    float _fps = 0.0f;
    /// True once a whole averaging period has been measured.
    bool _fullPeriod = false;
};

}  // namespace cocos2d
