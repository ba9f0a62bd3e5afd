#include "presentation/PlayOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/labels/LabelTTF.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "game/ShipControls.h"
#include "objects/DestructiblePObject.h"
#include "presentation/PlayerColours.h"

using namespace cocos2d;

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kPoints = 24.0f;  // per metre
constexpr int kRingSegments = 32;
/// Steps of a fragment's fading.
constexpr int kFadeSteps = 8;
/// The side of a part whose shape says nothing, in points.
constexpr float kDefaultSide = 24.0f;

/// The side of a part's square, in points.
float sideOf(const DestructiblePObject* part) {
    const b2Fixture* fixture = part->body ? part->body->GetFixtureList() : nullptr;
    if (!fixture || fixture->GetShape()->GetType() != b2Shape::e_polygon) return kDefaultSide;
    const auto* box = static_cast<const b2PolygonShape*>(fixture->GetShape());
    float most = 0.0f;
    for (int i = 0; i < box->m_count; ++i)
        most = std::max(most, std::fabs(box->m_vertices[i].x));
    return most > 0.0f ? 2.0f * most * kPoints : kDefaultSide;
}

bool isHeart(const DestructiblePObject* part) {
    return part->owner != -1 && part->gridX == Player::kHeartX && part->gridY == Player::kHeartY;
}

/// A band between radii `inner` and `outer` from angle `from` over `sweep` (radians, counter-clockwise),
/// as triangles appended to `out`.
void appendArc(std::vector<float>& out, float x, float y, float inner, float outer, float from, float sweep) {
    const int segments = std::max(1, static_cast<int>(std::ceil(kRingSegments * std::fabs(sweep) / kTwoPi)));
    for (int i = 0; i < segments; ++i) {
        const float a0 = from + sweep * static_cast<float>(i) / segments;
        const float a1 = from + sweep * static_cast<float>(i + 1) / segments;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        const float quad[12] = {x + inner * c0, y + inner * s0, x + outer * c0, y + outer * s0,
                                x + outer * c1, y + outer * s1, x + inner * c0, y + inner * s0,
                                x + outer * c1, y + outer * s1, x + inner * c1, y + inner * s1};
        out.insert(out.end(), quad, quad + 12);
    }
}

void appendSquare(std::vector<float>& out, float x, float y, float half, float angle) {
    const float c = std::cos(angle) * half, s = std::sin(angle) * half;
    const float ax = c - s, ay = s + c, bx = -c - s, by = -s + c;
    const float tri[12] = {x + ax, y + ay, x + bx, y + by, x - ax, y - ay,
                           x + ax, y + ay, x - ax, y - ay, x - bx, y - by};
    out.insert(out.end(), tri, tri + 12);
}

}  // namespace

PlayOverlay::PlayOverlay(HelloWorld* layer) : layer_(layer) {
    before_.reserve(512);
    seen_.reserve(512);
    vertices_.reserve(4096);
}

PlayOverlay* PlayOverlay::attachTo(HelloWorld* layer) {
    if (!layer) return nullptr;
    auto* overlay = new PlayOverlay(layer);
    if (!overlay->init()) {
        delete overlay;
        return nullptr;
    }
    overlay->autorelease();
    // Over the objects (made at z-order 0 all game long), under the text.
    layer->addChild(overlay, 1);
    for (int i = 0; i < 4; ++i) {
        if (LabelTTF* label = layer->scoreLabels[i]) {
            label->setColor(PlayerColours::of(i));
            label->enableOutline(2);
            label->setLocalZOrder(2);
        }
    }
    overlay->scheduleUpdate();
    return overlay;
}

float PlayOverlay::countdownOf(int index) const {
    const Player* player = layer_->playerWithIndex(index);
    if (!player || !player->alive || index < 0 || index > 3 || !layer_->pads[index].current.start)
        return 0.0f;
    return std::clamp(static_cast<float>(player->selfDestructCounter) / ShipControls::kSelfDestructFrames,
                      0.0f, 1.0f);
}

void PlayOverlay::update(float) {
    // The parts deleted in this frame update are those the objects held after the last one and hold no
    // more, wherever the rules deleted them (a hit, a cut-off, a self-destruct, a lost heart's rest);
    // cows leave without a burst.
    seen_.clear();
    forEachInRing(layer_->objects, PObjectBase::fromObjectLink, [&](PObjectBase* object) {
        auto* o = dynamic_cast<DestructiblePObject*>(object);
        if (!o || o->mainVisIndex < 0 || !o->body) return;
        const b2Vec2 p = o->body->GetPosition();
        seen_.push_back(
            SeenPart{o->id, p.x * kPoints, p.y * kPoints, sideOf(o), isHeart(o), static_cast<int>(o->owner)});
    });
    std::sort(seen_.begin(), seen_.end(), [](const SeenPart& a, const SeenPart& b) { return a.id < b.id; });
    effects_.step();
    if (veilFrames_ > 0) --veilFrames_;
    if (layer_->match.clearings != clearingsSeen_) {
        // A new round took the old field away: no part of it broke, so nothing bursts; the bursts still
        // flying go with it, under the veil.
        clearingsSeen_ = layer_->match.clearings;
        before_.clear();
        effects_.clear();
        veilFrames_ = kVeilFrames;
    }
    for (const SeenPart& q : before_) {
        const bool stays = std::binary_search(
            seen_.begin(), seen_.end(), q, [](const SeenPart& a, const SeenPart& b) { return a.id < b.id; });
        if (stays) continue;
        // A heart bursts in its player's colour, any other part in the grey of the hull.
        const Color3B colour = q.heart && q.owner >= 0 ? PlayerColours::of(q.owner) : Color3B(210, 210, 215);
        effects_.burst(q.x, q.y, q.size, colour, q.heart);
    }
    before_.swap(seen_);

    // The game attaches the cursor markers anew every frame in white: each takes its player's colour.
    for (int i = 0; i < 4; ++i)
        if (Sprite* cursor = layer_->cursorSelectors[i]) cursor->setColor(PlayerColours::of(i));
}

void PlayOverlay::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (!_visible || !renderer) return;
    transform_ = transform;
    command_.init(_globalZOrder);
    command_.func = [this] { onDraw(); };
    renderer->addCommand(&command_);
}

void PlayOverlay::onDraw() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (!program) return;
    const GLint colour = glGetUniformLocation(program->getProgram(), "u_color");
    program->use();
    program->setUniformsForBuiltins(transform_);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Renderer* renderer = Director::getInstance()->getRenderer();
    auto flush = [&](const Color3B& c, float alpha) {
        if (vertices_.empty()) return;
        program->setUniformLocationWith4f(colour, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices_.data());
        const auto count = static_cast<GLsizei>(vertices_.size() / 2);
        glDrawArrays(GL_TRIANGLES, 0, count);
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
        vertices_.clear();
    };

    // Flashes under the fragments: a disc that widens and fades.
    for (const BreakEffects::Flash& f : effects_.flashes()) {
        const float t = static_cast<float>(f.age) / static_cast<float>(f.life);
        appendArc(vertices_, f.x, f.y, 0.0f, f.radius * (0.5f + 0.5f * t), 0.0f, kTwoPi);
        flush(f.colour, 0.8f * (1.0f - t));
    }
    // Fragments fade in kFadeSteps steps, so that those of one colour and step share a draw call.
    for (Batch& batch : batches_)
        batch.vertices.clear();
    for (const BreakEffects::Fragment& f : effects_.fragments()) {
        const float t = static_cast<float>(f.age) / static_cast<float>(f.life);
        const int step = std::clamp(static_cast<int>((1.0f - t * t) * kFadeSteps + 0.5f), 1, kFadeSteps);
        Batch* batch = nullptr;
        for (Batch& b : batches_)
            if (b.colour == f.colour && b.step == step) batch = &b;
        if (!batch) {
            for (Batch& b : batches_)
                if (b.vertices.empty() && !batch) batch = &b;
            if (!batch) batch = &batches_.emplace_back();
            batch->colour = f.colour;
            batch->step = step;
        }
        appendSquare(batch->vertices, f.x, f.y, f.size * 0.5f, f.angle);
    }
    for (Batch& batch : batches_) {
        if (batch.vertices.empty()) continue;
        vertices_.swap(batch.vertices);
        flush(batch.colour, static_cast<float>(batch.step) / kFadeSteps);
        vertices_.swap(batch.vertices);
    }

    if (veilFrames_ > 0) {
        const Size win = Director::getInstance()->getWinSize();
        const float quad[12] = {0, 0, win.width, 0,          win.width, win.height,
                                0, 0, win.width, win.height, 0,         win.height};
        vertices_.insert(vertices_.end(), quad, quad + 12);
        flush(Color3B(0, 0, 0), veil());
    }

    for (const Player* player : layer_->players) {
        if (!player->alive) continue;
        const DestructiblePObject* heart = player->partAt(Player::kHeartX, Player::kHeartY);
        if (!heart || !heart->body) continue;
        const b2Vec2 p = heart->body->GetPosition();
        const float x = p.x * kPoints, y = p.y * kPoints;
        const float side = sideOf(heart);
        const float angle = heart->body->GetAngle();
        const Color3B c = PlayerColours::of(player->index);
        // A dark rim first, so that the ring reads on white parts as on black space.
        appendArc(vertices_, x, y, side * 0.30f, side * 0.46f, 0.0f, kTwoPi);
        flush(Color3B(0, 0, 0), 0.55f);
        appendArc(vertices_, x, y, side * 0.33f, side * 0.43f, 0.0f, kTwoPi);
        for (int d = 0; d <= player->index % 4; ++d)
            appendSquare(vertices_, x + std::cos(angle + d * 0.6f) * side * 0.18f,
                         y + std::sin(angle + d * 0.6f) * side * 0.18f, side * 0.05f, angle);
        flush(c, 1.0f);

        const float countdown = countdownOf(player->index);
        if (countdown > 0.0f) {
            // Clockwise from the top, as a clock's hand; red as it nears the end.
            appendArc(vertices_, x, y, side * 0.75f, side * 1.05f, 0.0f, kTwoPi);
            flush(Color3B(0, 0, 0), 0.4f);
            appendArc(vertices_, x, y, side * 0.8f, side * 1.0f, kTwoPi / 4, -kTwoPi * countdown);
            const auto g = static_cast<GLubyte>(230 * (1.0f - countdown));
            flush(Color3B(255, g, g / 2), 0.95f);
        }
    }
}
