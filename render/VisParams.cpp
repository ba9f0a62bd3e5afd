#include "render/VisParams.h"

#include "engine/maths/PortableMath.h"
#include "engine/scene/Sprite.h"

cocos2d::Vec2 toPoints(const b2Vec2& v) {
    return cocos2d::Vec2(v.x * kPointsPerMetre, v.y * kPointsPerMetre);
}

void VisAppearance::apply(cocos2d::Node* node) const {
    node->setScale(scaleX * kPointsPerMetre, scaleY * kPointsPerMetre);
    if (auto* sprite = dynamic_cast<cocos2d::Sprite*>(node)) sprite->setFlippedX(flipX);
    node->setColor(cocos2d::Color3B(color.r, color.g, color.b));
    node->setOpacity(color.a);
}

void VisParams::placeNode(cocos2d::Node* node, const b2Body* body) const {
    const float a = body->GetAngle();
    const b2Vec2& p = body->GetPosition();
    // The portable pair: one call for both, and the same bits on every system (libm's double sincos
    // saves and restores the rounding mode on every call).
    float s = 0.0f, c = 1.0f;
    PortableMath::sinCos(a, s, c);
    const b2Vec2 w(p.x + c * offset.x - s * offset.y, p.y + s * offset.x + c * offset.y);
    // The engine turns nodes clockwise for positive degrees; bodies turn counter-clockwise.
    node->setRotation((-rotation - a) * kDegreesPerRadian);
    node->setPosition(toPoints(w));
}
