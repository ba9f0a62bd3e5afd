/*
 * Makes a new sprite per call from the texture a subclass supplies, whole or cut to the subclass's
 * rectangle.
 */
#include "render/Vis.h"

#include "engine/scene/Sprite.h"

cocos2d::Node* TextureBasedVis::makeNode() const {
    const cocos2d::Rect* rect = getTextureRect();
    if (!rect) return cocos2d::Sprite::createWithTexture(getTexture());
    cocos2d::Sprite* sprite = cocos2d::Sprite::createWithTexture(getTexture(), *rect, false);
    if (sprite) sprite->setAnchorPoint(cocos2d::Vec2(0.5f, 0.5f));
    return sprite;
}
