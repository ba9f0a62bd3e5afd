#pragma once

#include <string>
#include <vector>

#include "engine/base/Mat4.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/Layer.h"

namespace cocos2d {
class Event;
class Touch;
}  // namespace cocos2d

/// The game's base layer: wires pointer input to overridable (empty) handlers, draws the physics view
/// through a render command queued in the layer's place of the frame, and publishes itself in
/// `currentGameLayer`. Abstract: the concrete layer builds the level.
class GameLayer : public cocos2d::Layer {
public:
    /// Records the layer in `currentGameLayer`.
    GameLayer();
    ~GameLayer() override;

    /// Registers a touch and a mouse listener; false only when the engine's layer set-up fails.
    bool init() override;
    /// Queues the deferred physics drawing with the model-view matrix of this frame.
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;
    /// Does nothing; the concrete layer runs the game here.
    void update(float dt) override;

    virtual void onTouchesBegan(const std::vector<cocos2d::Touch*>& touches, cocos2d::Event* event);
    virtual void onTouchesMoved(const std::vector<cocos2d::Touch*>& touches, cocos2d::Event* event);
    virtual void onTouchesEnded(const std::vector<cocos2d::Touch*>& touches, cocos2d::Event* event);
    virtual void onMouseDown(cocos2d::Event* event);
    virtual void onMouseUp(cocos2d::Event* event);
    virtual void onMouseScroll(cocos2d::Event* event);

    /// Builds the level named `levelName`.
    virtual void setupLevel(const std::string& levelName) = 0;
    /// `parent->addChild(this)`.
    virtual void addToScene(cocos2d::Node* parent);
    /// Draws the physics debug view; nothing here.
    virtual void drawPhysics();

    /// Run by `debugDrawCommand`: loads the captured model-view matrix around `drawPhysics()`.
    void onDraw();

protected:
    /// The model-view matrix captured during `draw`, loaded again when the physics drawing runs.
    cocos2d::Mat4 modelViewMatrix;
    /// The render command queued every frame; runs `onDraw`.
    cocos2d::CustomCommand debugDrawCommand;
};

/// The most recently constructed game layer; set by the GameLayer constructor and never cleared.
extern GameLayer* currentGameLayer;
