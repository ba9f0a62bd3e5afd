#pragma once

#include "engine/base/Vec2.h"

namespace cocos2d {

/// A 4 x 4 matrix of floats in column-major order (`m[column * 4 + row]`), as OpenGL takes it.
///
/// Scope: what a 2-D scene graph needs: identity, products, translation, rotation about z, scale,
/// orthographic projection, and transforming points. No inversion beyond affine 2-D use.
struct Mat4 {
    float m[16];

    /// The identity.
    Mat4();
    explicit Mat4(const float* columnMajor16);

    Mat4 operator*(const Mat4& o) const;
    bool operator==(const Mat4& o) const;
    bool operator!=(const Mat4& o) const { return !(*this == o); }

    /// Transforms (x, y, z = 0, w = 1) and returns x and y.
    Vec2 transformPoint(const Vec2& p) const;
    /// The inverse of an affine transform (rotation, scale and translation in x and y).
    Mat4 getInversed() const;

    static Mat4 createTranslation(float x, float y, float z = 0.0f);
    /// Counter-clockwise rotation about +z by `radians`.
    static Mat4 createRotationZ(float radians);
    static Mat4 createScale(float sx, float sy, float sz = 1.0f);
    static Mat4 createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar);
    static void multiply(const Mat4& a, const Mat4& b, Mat4* out);

    static const Mat4 IDENTITY;
};

}  // namespace cocos2d
