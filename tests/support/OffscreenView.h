#pragma once

// A GoogleTest fixture with the engine ready to draw: a 1280 x 720 point GLViewImpl on SDL's offscreen
// driver (a real llvmpipe GL context, no window on screen) set on the Director. TearDown destroys the
// Director, which releases the scene, the caches and the view, so every test starts afresh.
//
// Engine-level only: nothing of the game is touched here.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "engine/base/Color.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Node.h"

namespace testsupport {

/// The logical size of the fixture's view, in points (one point is one pixel here).
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;

/// Makes a view of `width` x `height` points on the offscreen driver (SDL_VIDEODRIVER is set to
/// "offscreen" unless the environment already names a driver) and sets it on the Director. Returns
/// null, after a failed gtest assertion, when no view can be made.
cocos2d::GLViewImpl* makeOffscreenView(int width = kViewWidth, int height = kViewHeight);

/// The colour of one pixel of the current frame's back buffer; (x, y) in pixels from the lower left.
cocos2d::Color4B readPixel(int x, int y);

class OffscreenViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Clears the frame, visits `nodes` as roots (each with its own placement), renders, and returns the
    /// draw calls taken; the pixels stay in the back buffer for readPixel.
    long drawNodes(std::initializer_list<cocos2d::Node*> nodes);

    /// The fixture's view (owned by the Director).
    cocos2d::GLViewImpl* view = nullptr;
};

}  // namespace testsupport
