/*
 * Builds and combines column-major float matrices for 2-D drawing. The default constructor yields
 * the identity, and the factories and `getInversed()` start from it and write only the entries
 * that may differ. Products apply the right-hand operand first, so translation * rotation turns a
 * point and then moves it. `transformPoint()` and `getInversed()` read no bottom-row entry, so
 * they suit affine matrices only.
 */
#include "engine/base/Mat4.h"

#include <cmath>
#include <cstring>

namespace cocos2d {

namespace {
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

const Mat4 Mat4::IDENTITY;

Mat4::Mat4() {
    std::memcpy(m, kIdentity, sizeof(m));
}

Mat4::Mat4(const float* columnMajor16) {
    std::memcpy(m, columnMajor16, sizeof(m));
}

void Mat4::multiply(const Mat4& a, const Mat4& b, Mat4* out) {
    // Collected in a local array, so `out` may be the same matrix as `a` or `b`.
    float r[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    }
    std::memcpy(out->m, r, sizeof(r));
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 out;
    multiply(*this, o, &out);
    return out;
}

bool Mat4::operator==(const Mat4& o) const {
    // Compares bits, with no tolerance: 0 and -0 count as different.
    return std::memcmp(m, o.m, sizeof(m)) == 0;
}

Vec2 Mat4::transformPoint(const Vec2& p) const {
    return Vec2(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]);
}

Mat4 Mat4::getInversed() const {
    // The 2-D affine part: [a c tx; b d ty].
    const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
    const float det = a * d - b * c;
    Mat4 out;
    // A matrix that flattens the plane has no inverse; the identity is returned.
    if (det == 0.0f) return out;
    const float inv = 1.0f / det;
    out.m[0] = d * inv;
    out.m[1] = -b * inv;
    out.m[4] = -c * inv;
    out.m[5] = a * inv;
    // Scale 2 with tx 6 gives det 4 and -(2 * 6) / 4 = -3; check: 2 * -3 + 6 = 0.
    out.m[12] = (c * ty - d * tx) * inv;
    out.m[13] = (b * tx - a * ty) * inv;
    out.m[10] = m[10] != 0.0f ? 1.0f / m[10] : 1.0f;
    out.m[14] = m[10] != 0.0f ? -m[14] / m[10] : 0.0f;
    return out;
}

Mat4 Mat4::createTranslation(float x, float y, float z) {
    Mat4 out;
    out.m[12] = x;
    out.m[13] = y;
    out.m[14] = z;
    return out;
}

Mat4 Mat4::createRotationZ(float radians) {
    Mat4 out;
    const float c = std::cos(radians), s = std::sin(radians);
    out.m[0] = c;
    out.m[1] = s;
    out.m[4] = -s;
    out.m[5] = c;
    return out;
}

Mat4 Mat4::createScale(float sx, float sy, float sz) {
    Mat4 out;
    out.m[0] = sx;
    out.m[5] = sy;
    out.m[10] = sz;
    return out;
}

Mat4 Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar) {
    Mat4 out;
    // The bounds of each pair must differ. With left 0 and right 800, x = 800 becomes 800 * 2 /
    // 800 - 1 = 1.
    out.m[0] = 2.0f / (right - left);
    out.m[5] = 2.0f / (top - bottom);
    out.m[10] = -2.0f / (zFar - zNear);
    out.m[12] = -(right + left) / (right - left);
    out.m[13] = -(top + bottom) / (top - bottom);
    out.m[14] = -(zFar + zNear) / (zFar - zNear);
    return out;
}

}  // namespace cocos2d
