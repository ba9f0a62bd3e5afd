#pragma once

#include <chrono>
#include <functional>
#include <stack>
#include <vector>

#include "engine/base/Mat4.h"
#include "engine/base/Size.h"

namespace cocos2d {

class EventDispatcher;
class FrameGate;
class GLView;
class Node;
class Renderer;
class Scene;
class StatsOverlay;
class TextureCache;

enum class MATRIX_STACK_TYPE { MATRIX_STACK_MODELVIEW, MATRIX_STACK_PROJECTION, MATRIX_STACK_TEXTURE };

/// The engine's one director: owns the view, the running scene, the renderer, the event dispatcher,
/// the texture cache and the matrix stacks, and runs frames.
///
/// Scope: one scene (no scene stack or transitions). A frame is, in this order: every scheduled
/// `update(dt)` (in order of scheduling), the visit of the running scene that queues render commands,
/// the renderer running them, the statistics overlay, the top node (a card over everything), the buffer
/// swap, then the autorelease pool drain.
/// While the animation is stopped no frame runs; a frame gate, when set, may hold a frame's updates back
/// (the frame then only draws). Not covered: actions, cameras, pausing, projection
/// choices other than a 2-D orthographic one of the window in points.
class Director {
public:
    static Director* getInstance();
    /// The director if one exists now, else null (for code that must not create one, such as
    /// destructors running after destroyInstance()).
    static Director* peekInstance();
    /// Ends the scene, releases the view and caches; the next getInstance() starts afresh.
    static void destroyInstance();

    GLView* getOpenGLView() const { return _openGLView; }
    /// Takes the view (retained), loads the built-in shader programs and sets the projection.
    void setOpenGLView(GLView* view);

    void setDisplayStats(bool show) { _displayStats = show; }
    bool isDisplayStats() const { return _displayStats; }

    /// Seconds between frames.
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return _animationInterval; }
    /// Every frame of mainLoop() steps `seconds` instead of the time measured since the last (0: measured),
    /// as the simulator steps: a replay in a window then plays the same game as the simulator.
    void setFixedFrameTime(float seconds) { _fixedFrameTime = seconds; }

    /// Makes `scene` (retained) the running scene and enters it; the top node goes with the old scene.
    void runWithScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }
    /// A node drawn over everything, the statistics overlay included, in a render pass of its own after
    /// it (a card the player reads over the game); retained, null for none. It belongs to no scene: its
    /// update is not run and events do not reach it through it.
    void setTopNode(Node* node);
    Node* getTopNode() const { return _topNode; }

    /// The window's logical size in points.
    Size getWinSize() const;

    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;

    /// Stops running frames (the window goes to the background).
    void stopAnimation();
    /// Runs frames again; the first one after a stop gets a frame time of 0.
    void startAnimation();
    bool isAnimating() const { return !_invalid; }

    Renderer* getRenderer() const { return _renderer; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    TextureCache* getTextureCache() const { return _textureCache; }

    /// One frame of the main loop with the time measured since the previous one; `render` false runs its
    /// updates without drawing (a frame caught up before the one that draws).
    void mainLoop(bool render = true);
    /// One frame with the given frame time in seconds; `render` false skips visit, drawing and swap.
    /// Does nothing while the animation is stopped.
    void runFrame(float dt, bool render = true);
    /// Called at the start of every frame that runs, before the updates, with the frame time the updates
    /// get (for an observer such as a recorder of the game's input); empty for none. Not called while
    /// the animation is stopped, nor for a frame the frame gate holds back.
    void setFrameStartCallback(std::function<void(float dt)> callback) { _frameStart = std::move(callback); }
    /// Lets `gate` (not owned; null for none) hold back the updates of frames; a held frame only draws.
    void setFrameGate(FrameGate* gate) { _frameGate = gate; }
    FrameGate* getFrameGate() const { return _frameGate; }
    /// Frames run so far.
    unsigned int getTotalFrames() const { return _totalFrames; }

    /// Registration of scheduled updates (used by Node::scheduleUpdate and friends).
    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);

private:
    Director();
    ~Director();
    void drawScene(float dt);
    static bool scheduledBefore(const Node* a, const Node* b);

    GLView* _openGLView = nullptr;
    Scene* _runningScene = nullptr;
    Node* _topNode = nullptr;
    Renderer* _renderer = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    TextureCache* _textureCache = nullptr;
    StatsOverlay* _stats = nullptr;

    bool _displayStats = false;
    double _animationInterval = 1.0 / 60;
    bool _invalid = false;
    bool _nextDeltaTimeZero = true;
    float _fixedFrameTime = 0.0f;
    std::chrono::steady_clock::time_point _lastFrame;
    unsigned int _totalFrames = 0;
    std::function<void(float)> _frameStart;

    /// Nodes whose update runs each frame, in order of scheduling; null marks a node unscheduled
    /// during the update loop (compacted after it).
    std::vector<Node*> _scheduled;
    /// Nodes scheduled during the update loop: they join `_scheduled` after it, for the next frame.
    std::vector<Node*> _scheduledLater;
    bool _updating = false;
    FrameGate* _frameGate = nullptr;

    std::vector<Mat4> _modelViewStack;
    std::vector<Mat4> _projectionStack;
    std::vector<Mat4> _textureStack;
};

}  // namespace cocos2d
