#pragma once

// A drawing fixture for the texture tests: an offscreen view, a folder of test images first among
// the resource folders, and a way to draw a few nodes and read the result back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "TestImages.h"
#include "engine/base/Mat4.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/textures/TextureCache.h"
#include "tests/support/OffscreenView.h"

namespace texturetest {

class TextureTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override {
        OffscreenViewTest::SetUp();
        images = std::make_unique<ImageFolder>("gh-texture-test");
        ASSERT_FALSE(images->path().empty()) << "no temporary image folder";
        cache = cocos2d::Director::getInstance()->getTextureCache();
    }
    void TearDown() override {
        OffscreenViewTest::TearDown();
        images.reset();
    }

    std::unique_ptr<ImageFolder> images;
    cocos2d::TextureCache* cache = nullptr;
};

/// The red, green and blue of `actual` are each within `tolerance` of `expected`'s.
inline ::testing::AssertionResult colourNear(cocos2d::Color4B actual, cocos2d::Color4B expected,
                                             int tolerance = 3) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << "), expected ("
           << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ") within "
           << tolerance;
}

}  // namespace texturetest
