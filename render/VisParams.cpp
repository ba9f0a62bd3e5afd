#include "render/VisParams.h"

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
    // The body's rotation holds the sine and cosine of its angle already: Box2D keeps them with the
    // portable maths, from the same angle, whenever the angle changes.
    const b2Rot& q = body->GetTransform().q;
    const float s = q.s, c = q.c;
    const b2Vec2 w(p.x + c * offset.x - s * offset.y, p.y + s * offset.x + c * offset.y);
    // The engine turns nodes clockwise for positive degrees; bodies turn counter-clockwise.
    node->setRotation((-rotation - a) * kDegreesPerRadian);
    node->setPosition(toPoints(w));
}
