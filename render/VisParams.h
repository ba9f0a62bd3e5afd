#pragma once

#include <box2d/box2d.h>

#include "engine/base/Color.h"
#include "engine/base/Vec2.h"

namespace cocos2d {
class Node;
}

/// Points per metre: the scene is drawn in points, the physics world works in metres.
constexpr float kPointsPerMetre = 24.0f;
/// Metres per point, as the 32-bit float the game multiplies positions in points by.
constexpr float kMetresPerPoint = 0.041666668f;
/// Degrees per radian, as the game converts body angles to node rotations.
constexpr float kDegreesPerRadian = 57.29578f;

/// A position in metres as a position in points.
cocos2d::Vec2 toPoints(const b2Vec2& v);

/// How an attached node looks: its scale, tint, opacity, z-order and flip.
struct VisAppearance {
    /// Metres per node unit along x: the node's engine scale is this times 24.
    float scaleX = 1.0f;
    /// Metres per node unit along y.
    float scaleY = 1.0f;
    /// r, g, b tint the node; a is its opacity.
    cocos2d::Color4B color = cocos2d::Color4B(255, 255, 255, 255);
    /// Local z-order under the parent node.
    int zOrder = 0;
    /// Mirror a sprite horizontally; ignored for nodes that are not sprites.
    bool flipX = false;

    /// Sets scale, flip (sprites only), colour and opacity on `node`.
    void apply(cocos2d::Node* node) const;
};

/// Where a node sits on its object's body, and how it looks.
struct VisParams : VisAppearance {
    /// Position of the node in the body's local frame, in metres.
    b2Vec2 offset = b2Vec2(0.0f, 0.0f);
    /// Angle of the node relative to the body, in radians, counter-clockwise like body angles.
    float rotation = 0.0f;

    /// Places `node` on `body`: rotation first, then position.
    void placeNode(cocos2d::Node* node, const b2Body* body) const;
};
