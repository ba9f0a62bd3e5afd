#include "engine/scene/StatsOverlay.h"

#include <cstdio>
#include <cstring>

#include "engine/base/Mat4.h"
#include "engine/labels/GlyphAtlas.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"

namespace cocos2d {

namespace {
constexpr float kFontSize = 14.0f;
constexpr float kLineHeight = 16.0f;
constexpr float kMargin = 2.0f;
// The frame rate shown is averaged over this many seconds, and refreshed as often.
constexpr float kFpsPeriod = 0.25f;
// Every character the three lines can show.
constexpr const char* kCharacters = "FPS: Drawcl Vertis0123456789.-";
}  // namespace

StatsOverlay::StatsOverlay() : _atlas(GlyphAtlas::create("Helvetica", kFontSize, kCharacters)) {
    setLines(0, 0);
}

StatsOverlay::~StatsOverlay() = default;

void StatsOverlay::update(float dt, long drawCalls, long vertices) {
    _accumulated += dt;
    ++_frames;
    // The first figure as soon as a frame has taken time, then one per period.
    if (_accumulated >= kFpsPeriod || (!_fpsShown && _accumulated > 0.0f)) {
        _fpsShown = true;
        _fps = static_cast<float>(_frames) / _accumulated;
        _accumulated = 0.0f;
        _frames = 0;
    }
    setLines(drawCalls, vertices);
}

void StatsOverlay::setLines(long drawCalls, long vertices) {
    char text[kLines][kLineLength];
    std::snprintf(text[0], kLineLength, "FPS: %.1f", static_cast<double>(_fps));
    std::snprintf(text[1], kLineLength, "Draw calls: %ld", drawCalls);
    std::snprintf(text[2], kLineLength, "Vertices: %ld", vertices);
    for (int i = 0; i < kLines; ++i) {
        if (std::strcmp(text[i], _lines[i]) == 0) continue;
        std::memcpy(_lines[i], text[i], kLineLength);
        _changed = true;
    }
}

// Each line's box sits on its baseline row as a label anchored at its lower-left corner would: bottom
// at the margin plus the lines below it, top one font height above.
void StatsOverlay::layOut() {
    _changed = false;
    ++_layouts;
    _quadCount = 0;
    if (!_atlas) return;
    const Color4B white(255, 255, 255, 255);
    for (int i = 0; i < kLines; ++i) {
        const float bottom = kMargin + kLineHeight * static_cast<float>(i);
        _quadCount += _atlas->layOut(_lines[i], kMargin, bottom + _atlas->lineHeight(), white,
                                     _quads + _quadCount, kLines * kLineLength - _quadCount);
    }
}

void StatsOverlay::draw(Renderer* renderer) {
    if (!renderer || !_atlas) return;
    if (_changed) layOut();
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    if (!program || _quadCount == 0) return;
    _command.init(0.0f, _atlas->getName(), program, BlendFunc::ALPHA_PREMULTIPLIED, _quads, _quadCount,
                  Mat4());
    renderer->addCommand(&_command);
    renderer->render();
}

}  // namespace cocos2d
