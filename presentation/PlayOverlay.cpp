#include "presentation/PlayOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/labels/LabelTTF.h"
#include "engine/renderer/Renderer.h"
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
/// The size of a player's number beside its heart, in points: about two thirds of a part's side.
constexpr float kDigitSize = 17.0f;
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
    // The lines that teach lie under the rings and the numbers, so that no line hides another's heart.
    overlay->hints_.attachTo(layer);
    // Over the objects (made at z-order 0 all game long), under the text.
    layer->addChild(overlay, 1);
    for (int i = 0; i < 4; ++i) {
        if (LabelTTF* label = layer->scoreLabels[i]) {
            label->setColor(PlayerColours::of(i));
            label->enableOutline(2);
            label->setLocalZOrder(2);
        }
    }
    for (int i = 0; i < 4; ++i) {
        char digit[2] = {static_cast<char>('1' + i), '\0'};
        LabelTTF* label = LabelTTF::create(digit, "Helvetica", kDigitSize);
        overlay->digits_[i] = label;
        if (!label) continue;
        label->setColor(PlayerColours::of(i));
        label->enableOutline(2);
        label->setVisible(false);
        layer->addChild(label, 2);
    }
    overlay->banner_.attachTo(layer);
    overlay->scheduleUpdate();
    return overlay;
}

const PlayOverlay* PlayOverlay::of(const HelloWorld& layer) {
    for (const Node* child : layer.getChildren())
        if (const auto* overlay = dynamic_cast<const PlayOverlay*>(child)) return overlay;
    return nullptr;
}

float PlayOverlay::countdownOf(int index) const {
    const Player* player = layer_->playerWithIndex(index);
    if (!player || !player->alive || index < 0 || index > 3 || !layer_->pads[index].current.start)
        return 0.0f;
    return std::clamp(static_cast<float>(player->selfDestructCounter) / ShipControls::kSelfDestructFrames,
                      0.0f, 1.0f);
}

void PlayOverlay::update(float) {
    // First, and only looking: what this frame did is heard.
    soundCues_.observe(*layer_);
    banner_.update(*layer_);
    hints_.update(*layer_);

    // The parts deleted in this frame update are those the objects held after the last one and hold no
    // more, wherever the rules deleted them (a hit, a cut-off, a self-destruct, a lost heart's rest);
    // cows leave without a burst.
    seen_.clear();
    // A part's square is made with it and never changes: its side comes from the last frame's list
    // (by id, in the ring's order) when the part was in it.
    auto last = before_.cbegin();
    forEachInRing(layer_->objects, PObjectBase::fromObjectLink, [&](PObjectBase* object) {
        DestructiblePObject* o = DestructiblePObject::of(object);
        if (!o || o->mainVisIndex < 0 || !o->body) return;
        const b2Vec2 p = o->body->GetPosition();
        while (last != before_.cend() && last->id < o->id)
            ++last;
        const float side = last != before_.cend() && last->id == o->id ? last->size : sideOf(o);
        seen_.push_back(
            SeenPart{o->id, p.x * kPoints, p.y * kPoints, side, isHeart(o), static_cast<int>(o->owner)});
    });
    // The ring holds the objects in the order they were made, and so by id: sorted already, unless an
    // object joined it after a newer one.
    const auto byId = [](const SeenPart& a, const SeenPart& b) { return a.id < b.id; };
    if (!std::is_sorted(seen_.begin(), seen_.end(), byId)) std::sort(seen_.begin(), seen_.end(), byId);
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
    // Both lists by id: one walk down both finds the parts gone.
    auto next = seen_.cbegin();
    for (const SeenPart& q : before_) {
        while (next != seen_.cend() && next->id < q.id)
            ++next;
        if (next != seen_.cend() && next->id == q.id) continue;
        // A heart bursts in its player's colour, any other part in the grey of the hull.
        const Color3B colour =
            q.heart && q.owner >= 0 ? PlayerColours::of(q.owner) : PlayerColours::hullGreys().back();
        effects_.burst(q.x, q.y, q.size, colour, q.heart);
    }
    before_.swap(seen_);

    // Each live heart's number beside it, up and to the right, whichever way the ship turns.
    bool numbered[4] = {};
    for (const Player* player : layer_->players) {
        const int i = player->index;
        const DestructiblePObject* heart =
            player->alive ? player->partAt(Player::kHeartX, Player::kHeartY) : nullptr;
        if (i < 0 || i > 3 || !heart || !heart->body || !digits_[i]) continue;
        const b2Vec2 p = heart->body->GetPosition();
        const float reach = sideOf(heart) * 0.75f;
        digits_[i]->setPosition(Vec2(p.x * kPoints + reach, p.y * kPoints + reach));
        numbered[i] = true;
    }
    for (int i = 0; i < 4; ++i)
        if (digits_[i]) digits_[i]->setVisible(numbered[i]);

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
    // Every shape of the frame goes into one batch, in drawing order, each in its colour; one draw call
    // at the end.
    triangles_.clear();
    auto flush = [&](const Color3B& c, float alpha) {
        if (vertices_.empty()) return;
        const auto a = static_cast<GLubyte>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
        triangles_.add(vertices_.data(), vertices_.size(), Color4B(c.r, c.g, c.b, a));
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
        const Size win = layer_->winSize;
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
        const Color3B c = PlayerColours::of(player->index);
        // A dark rim first, so that the ring reads on white parts as on black space; the player's number
        // stands beside the heart (the digits' labels).
        appendArc(vertices_, x, y, side * 0.22f, side * 0.50f, 0.0f, kTwoPi);
        flush(Color3B(0, 0, 0), 0.6f);
        appendArc(vertices_, x, y, side * 0.26f, side * 0.46f, 0.0f, kTwoPi);
        flush(c, 1.0f);

        const float countdown = countdownOf(player->index);
        if (countdown > 0.0f) {
            // Clockwise from the top, as a clock's hand, in a colour no player has.
            appendArc(vertices_, x, y, side * 0.75f, side * 1.05f, 0.0f, kTwoPi);
            flush(Color3B(0, 0, 0), 0.4f);
            appendArc(vertices_, x, y, side * 0.8f, side * 1.0f, kTwoPi / 4, -kTwoPi * countdown);
            flush(PlayerColours::countdown(), 0.95f);
        }
    }

    lastDrawCalls_ = triangles_.draw(transform_);
}
