#include "engine/scene/Director.h"

#include <algorithm>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/FrameProfile.h"
#include "engine/events/EventDispatcher.h"
#include "engine/labels/LabelPage.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/FrameGate.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/StatsOverlay.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"

namespace cocos2d {

namespace {
Director* g_director = nullptr;
}  // namespace

bool Director::scheduledBefore(const Node* a, const Node* b) {
    return a->_scheduleOrder < b->_scheduleOrder;
}

Director* Director::getInstance() {
    if (!g_director) g_director = new Director();
    return g_director;
}

Director* Director::peekInstance() {
    return g_director;
}

void Director::destroyInstance() {
    if (g_director) {
        delete g_director;
        g_director = nullptr;
    }
}

Director::Director() {
    _renderer = new Renderer();
    _eventDispatcher = new EventDispatcher();
    _textureCache = new TextureCache();
    _modelViewStack.emplace_back();
    _projectionStack.emplace_back();
    _textureStack.emplace_back();
    _lastFrame = std::chrono::steady_clock::now();
}

// Order matters: the scene and everything it holds go first (their exit may still reach the
// Director), then what the pool holds, then the GL objects of the caches, while the view's context
// is still current; the view and its context go last.
Director::~Director() {
    setTopNode(nullptr);
    if (_runningScene) {
        Scene* scene = _runningScene;
        if (scene->isRunning()) scene->onExit();
        scene->cleanup();
        _runningScene = nullptr;
        scene->release();
    }
    _renderer->clear();
    delete _stats;
    _stats = nullptr;
    AutoreleasePool::getInstance()->clear();
    _scheduled.clear();
    _scheduledLater.clear();

    // Sprite frames hold textures of this cache.
    SpriteFrameCache::destroyInstance();
    _textureCache->release();
    _textureCache = nullptr;
    LabelPage::destroyInstance();
    GLProgramCache::destroyInstance();
    delete _renderer;
    _renderer = nullptr;

    _eventDispatcher->removeAllEventListeners();
    _eventDispatcher->release();
    _eventDispatcher = nullptr;

    if (_openGLView) {
        _openGLView->end();
        _openGLView->release();
        _openGLView = nullptr;
    }
    GL::invalidateStateCache();
}

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView) return;
    // The overlay's glyphs are a texture of the old view's context: they go with it.
    delete _stats;
    _stats = nullptr;
    if (view) view->retain();
    if (_openGLView) _openGLView->release();
    _openGLView = view;
    if (!view) return;

    // A new context knows nothing of what the cache believes is bound.
    GL::invalidateStateCache();
    GLProgramCache* programs = GLProgramCache::getInstance();
    if (!programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR)) programs->loadDefaultGLPrograms();

    // 2-D projection of the logical size: points, origin at the lower left, y up.
    const Size size = view->getDesignResolutionSize();
    _projectionStack.assign(1, Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024));
    _modelViewStack.assign(1, Mat4());
}

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0.0) _animationInterval = seconds;
}

void Director::setTopNode(Node* node) {
    if (node == _topNode) return;
    if (node) node->retain();
    if (_topNode) _topNode->release();
    _topNode = node;
}

void Director::runWithScene(Scene* scene) {
    if (!scene || scene == _runningScene) return;
    setTopNode(nullptr);
    scene->retain();
    if (_runningScene) {
        Scene* old = _runningScene;
        if (old->isRunning()) old->onExit();
        old->cleanup();
        old->release();
    }
    _runningScene = scene;
    scene->onEnter();
}

Size Director::getWinSize() const {
    return _openGLView ? _openGLView->getDesignResolutionSize() : Size::ZERO;
}

// Matrix stacks --------------------------------------------------------------------------------

namespace {
std::vector<Mat4>& stackFor(MATRIX_STACK_TYPE type, std::vector<Mat4>& mv, std::vector<Mat4>& proj,
                            std::vector<Mat4>& tex) {
    switch (type) {
        case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
            return proj;
        case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
            return tex;
        case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        default:
            return mv;
    }
}
}  // namespace

void Director::pushMatrix(MATRIX_STACK_TYPE type) {
    auto& stack = stackFor(type, _modelViewStack, _projectionStack, _textureStack);
    stack.push_back(stack.back());
}

void Director::popMatrix(MATRIX_STACK_TYPE type) {
    auto& stack = stackFor(type, _modelViewStack, _projectionStack, _textureStack);
    // The bottom matrix always stays, so an unbalanced pop cannot empty the stack.
    if (stack.size() > 1) stack.pop_back();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    stackFor(type, _modelViewStack, _projectionStack, _textureStack).back() = Mat4();
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    stackFor(type, _modelViewStack, _projectionStack, _textureStack).back() = mat;
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    Mat4& top = stackFor(type, _modelViewStack, _projectionStack, _textureStack).back();
    top = top * mat;
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const {
    auto& self = const_cast<Director&>(*this);
    return stackFor(type, self._modelViewStack, self._projectionStack, self._textureStack).back();
}

// Animation ------------------------------------------------------------------------------------

void Director::stopAnimation() {
    _invalid = true;
}

void Director::startAnimation() {
    _invalid = false;
    _nextDeltaTimeZero = true;
}

// Scheduling -----------------------------------------------------------------------------------

void Director::scheduleUpdate(Node* node) {
    if (!node) return;
    if (std::find(_scheduled.begin(), _scheduled.end(), node) != _scheduled.end()) return;
    if (std::find(_scheduledLater.begin(), _scheduledLater.end(), node) != _scheduledLater.end()) return;
    if (_updating) {
        _scheduledLater.push_back(node);
        return;
    }
    _scheduled.insert(std::upper_bound(_scheduled.begin(), _scheduled.end(), node, scheduledBefore), node);
}

void Director::unscheduleUpdate(Node* node) {
    auto later = std::find(_scheduledLater.begin(), _scheduledLater.end(), node);
    if (later != _scheduledLater.end()) _scheduledLater.erase(later);
    auto it = std::find(_scheduled.begin(), _scheduled.end(), node);
    if (it == _scheduled.end()) return;
    // During the loop, keep the indices still: mark the slot and compact afterwards.
    if (_updating)
        *it = nullptr;
    else
        _scheduled.erase(it);
}

// Frames ---------------------------------------------------------------------------------------

void Director::mainLoop(bool render) {
    const auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - _lastFrame).count();
    _lastFrame = now;
    if (_invalid) return;
    if (_nextDeltaTimeZero) {
        dt = 0.0f;
        _nextDeltaTimeZero = false;
    }
    if (_fixedFrameTime > 0.0f) dt = _fixedFrameTime;
    runFrame(dt, render);
}

void Director::runFrame(float dt, bool render) {
    if (_invalid) return;
    FrameProfile::beginFrame();
    const FrameProfile::Scope timedFrame(FrameProfile::Frame);
    if (render) _renderer->clearDrawStats();
    // A frame the gate holds back runs no update, so it is no frame an observer of updates sees. A gate
    // catching up may run several frames' updates before this one draws, each admitted on its own.
    const float frameDt = dt;
    bool again = true;
    while (again) {
        dt = frameDt;
        const bool admitted = !_frameGate || _frameGate->admitFrame(&dt);
        if (admitted && _frameStart) _frameStart(dt);

        // Updates: a node may unschedule, remove or delete itself or others; those slots become null
        // and are skipped. Nodes scheduled now wait for the next frame.
        if (admitted) {
            const FrameProfile::Scope timedUpdates(FrameProfile::Updates);
            _updating = true;
            for (size_t i = 0; i < _scheduled.size(); ++i) {
                Node* node = _scheduled[i];
                if (node) node->update(dt);
            }
            _updating = false;
        }
        _scheduled.erase(std::remove(_scheduled.begin(), _scheduled.end(), nullptr), _scheduled.end());
        for (Node* node : _scheduledLater)
            _scheduled.insert(std::upper_bound(_scheduled.begin(), _scheduled.end(), node, scheduledBefore),
                              node);
        _scheduledLater.clear();
        if (admitted && _frameGate) _frameGate->frameUpdated();
        again = admitted && _frameGate && _frameGate->moreUpdates();
    }

    if (render && _openGLView) drawScene(dt);

    AutoreleasePool::getInstance()->clear();
    ++_totalFrames;
}

void Director::drawScene(float dt) {
    const FrameProfile::Scope timed(FrameProfile::Render);
    _openGLView->beginFrame();
    _renderer->clearScreen();

    if (_runningScene) {
        _runningScene->visit(_renderer, getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), 0);
    }
    _renderer->renderRegrouped();

    if (_displayStats) {
        if (!_stats) _stats = new StatsOverlay();
        // The overlay's own drawing is not part of the frame's figures.
        const ssize_t batches = _renderer->getDrawnBatches();
        const ssize_t vertices = _renderer->getDrawnVertices();
        _stats->update(dt, batches, vertices);
        _stats->draw(_renderer);
        _renderer->clearDrawStats();
        _renderer->addDrawnBatches(batches);
        _renderer->addDrawnVertices(vertices);
    }
    if (_topNode) {
        _topNode->visit(_renderer, getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), 0);
        _renderer->renderRegrouped();
    }

    _openGLView->swapBuffers();
}

}  // namespace cocos2d
