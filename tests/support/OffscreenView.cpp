/*
 * Sets up a headless GL view for each test and tears it down again through the Director, which
 * holds the view. drawNodes runs one whole frame, from clearing to rendering, and leaves its
 * pixels for readPixel to fetch from the back buffer.
 */
#include "tests/support/OffscreenView.h"

#include <cstdlib>

#include "engine/base/Mat4.h"
#include "engine/platform/Environment.h"
#include "engine/platform/GL.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"

namespace testsupport {

cocos2d::GLViewImpl* makeOffscreenView(int width, int height) {
    // Never reach for a display: tests run the same with or without one.
    cocos2d::Environment::preferHeadlessVideo();
    auto* view = cocos2d::GLViewImpl::createWithRect(
        "engine test", cocos2d::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 1.0f,
        false);
    EXPECT_NE(view, nullptr) << "no offscreen GL view of " << width << "x" << height;
    if (view) cocos2d::Director::getInstance()->setOpenGLView(view);
    return view;
}

cocos2d::Color4B readPixel(int x, int y) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    // This is GL state and stays set after the call; 1 means rows are packed without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return cocos2d::Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void OffscreenViewTest::SetUp() {
    view = makeOffscreenView();
    ASSERT_NE(view, nullptr);
}

void OffscreenViewTest::TearDown() {
    cocos2d::Director::destroyInstance();
}

long OffscreenViewTest::drawNodes(std::initializer_list<cocos2d::Node*> nodes) {
    cocos2d::Renderer* renderer = cocos2d::Director::getInstance()->getRenderer();
    // SDL queues window events whether or not anyone reads them: read them, as the game does.
    view->pollEvents();
    view->beginFrame();
    renderer->clearScreen();
    // Cleared before the visits, so the returned count covers these nodes alone.
    renderer->clearDrawStats();
    // Each node gets an identity parent matrix, so only its own placement applies. The count is
    // read after render().
    for (cocos2d::Node* node : nodes)
        node->visit(renderer, cocos2d::Mat4(), 0);
    renderer->render();
    return static_cast<long>(renderer->getDrawnBatches());
}

}  // namespace testsupport
