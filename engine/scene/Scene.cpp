/*
 * Builds a scene root whose content size is the window size read once in init, anchored at its
 * lower left and returned autoreleased.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace cocos2d {

Scene* Scene::create() {
    auto* scene = new Scene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool Scene::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace cocos2d
