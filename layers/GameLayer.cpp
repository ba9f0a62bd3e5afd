/*
 * Passes touch and mouse events to virtual handlers and lets a subclass draw its physics view at
 * the layer's place in the frame. Drawing takes two stages: draw only queues a command, and onDraw
 * runs later, when the renderer executes it. The model-view matrix is therefore carried from one
 * to the other in a member. The handlers, update and drawPhysics are empty here, so a subclass
 * overrides just those it needs.
 */
#include "layers/GameLayer.h"

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerMouse.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"

using namespace cocos2d;

GameLayer* currentGameLayer = nullptr;

GameLayer::GameLayer() {
    currentGameLayer = this;
}

GameLayer::~GameLayer() = default;

bool GameLayer::init() {
    // On failure no listener has been registered yet.
    if (!Layer::init()) return false;

    auto* touches = EventListenerTouchAllAtOnce::create();
    // The lambdas call virtual methods through this, so a subclass's overrides receive the events.
    touches->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
    touches->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
    touches->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };

    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [this](Event* e) { onMouseDown(e); };
    mouse->onMouseUp = [this](Event* e) { onMouseUp(e); };
    mouse->onMouseScroll = [this](Event* e) { onMouseScroll(e); };

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    dispatcher->addEventListenerWithSceneGraphPriority(mouse, this);
    return true;
}

void GameLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Layer::draw(renderer, transform, flags);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);

    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    modelViewMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // The command is a member because the renderer holds its address until the queue runs, after
    // draw has returned.
    debugDrawCommand.init(_globalZOrder);
    debugDrawCommand.func = [this] { onDraw(); };
    renderer->addCommand(&debugDrawCommand);

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void GameLayer::onDraw() {
    Director* director = Director::getInstance();
    // A copy, since loadMatrix overwrites the top of the stack and the old matrix must be put back
    // for whatever is drawn next.
    const Mat4 saved = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, modelViewMatrix);
    drawPhysics();
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, saved);
}

void GameLayer::update(float) {}
void GameLayer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void GameLayer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void GameLayer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void GameLayer::onMouseDown(Event*) {}
void GameLayer::onMouseUp(Event*) {}
void GameLayer::onMouseScroll(Event*) {}
void GameLayer::addToScene(Node* parent) {
    parent->addChild(this);
}
void GameLayer::drawPhysics() {}
