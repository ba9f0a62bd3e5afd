#include "engine/scene/StatsOverlay.h"

#include <cstdio>

#include "engine/base/Mat4.h"
#include "engine/labels/LabelPage.h"
#include "engine/labels/LabelTTF.h"
#include "engine/renderer/Renderer.h"

namespace cocos2d {

namespace {
constexpr float kFontSize = 14.0f;
constexpr float kLineHeight = 16.0f;
constexpr float kMargin = 2.0f;
// The frame rate shown is averaged over this many seconds.
constexpr float kFpsPeriod = 0.5f;

LabelTTF* makeLabel(int line) {
    LabelTTF* label = LabelTTF::create("", "Helvetica", kFontSize, Size::ZERO, TextHAlignment::LEFT);
    if (!label) return nullptr;
    label->retain();
    // The figures change every frame: their page is not one the scene's drawing reads.
    label->setSharedPage(LabelPage::kOverlayPage);
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    label->setPosition(kMargin, kMargin + kLineHeight * static_cast<float>(line));
    return label;
}
}  // namespace

// From the bottom up: frame rate, draw calls, vertices.
StatsOverlay::StatsOverlay()
    : _fpsLabel(makeLabel(0)), _drawsLabel(makeLabel(1)), _verticesLabel(makeLabel(2)) {}

StatsOverlay::~StatsOverlay() {
    for (LabelTTF* label : {_fpsLabel, _drawsLabel, _verticesLabel})
        if (label) label->release();
}

void StatsOverlay::update(float dt, long drawCalls, long vertices) {
    _accumulated += dt;
    ++_frames;
    if (_accumulated >= kFpsPeriod) {
        _fps = static_cast<float>(_frames) / _accumulated;
        _accumulated = 0.0f;
        _frames = 0;
        _fullPeriod = true;
    } else if (!_fullPeriod && _accumulated > 0.0f) {
        // Until the first period is complete show the running average, so figures appear at once.
        _fps = static_cast<float>(_frames) / _accumulated;
    }
    char text[64];
    if (_fpsLabel) {
        std::snprintf(text, sizeof(text), "FPS: %.1f", static_cast<double>(_fps));
        _fpsLabel->setString(text);
    }
    if (_drawsLabel) {
        std::snprintf(text, sizeof(text), "Draw calls: %ld", drawCalls);
        _drawsLabel->setString(text);
    }
    if (_verticesLabel) {
        std::snprintf(text, sizeof(text), "Vertices: %ld", vertices);
        _verticesLabel->setString(text);
    }
}

void StatsOverlay::draw(Renderer* renderer) {
    const Mat4 identity;
    for (LabelTTF* label : {_fpsLabel, _drawsLabel, _verticesLabel})
        if (label) label->visit(renderer, identity, 0);
    renderer->render();
}

}  // namespace cocos2d
