/*
 * Builds a node whose content size is the window size read once in init and whose anchor is its
 * lower-left corner; create returns it autoreleased.
 */
#include "engine/scene/Layer.h"

#include "engine/scene/Director.h"

namespace cocos2d {

Layer::Layer() = default;

Layer* Layer::create() {
    auto* layer = new Layer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool Layer::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace cocos2d
