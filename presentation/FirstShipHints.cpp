#include "presentation/FirstShipHints.h"

#include <algorithm>

#include "engine/labels/LabelTTF.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"
#include "presentation/PlayerColours.h"

using namespace cocos2d;

namespace {

constexpr float kFontSize = 14.0f;
/// From the heart's centre down to the line's top, in points: below a ship of a few parts.
constexpr float kBelow = 44.0f;
/// The line keeps this far from the window's edges, in points.
constexpr float kEdge = 8.0f;

bool hasGroup(const Player& player) {
    for (const IBSRing<1>& group : player.groups)
        if (!group.empty()) return true;
    return false;
}

}  // namespace

std::string FirstShipHints::padText() {
    return "D-pad to an engine or cannon, LB picks it,\nthen A, B, X or Y makes that button fire it";
}

std::string FirstShipHints::keyboardText(const KeyLayout& k) {
    using P = PadInput;
    auto name = [&](P input) { return KeyBindings::keyName(k.key(input)); };
    return name(P::UP) + " " + name(P::DOWN) + " " + name(P::LEFT) + " " + name(P::RIGHT) +
           " to an engine or cannon, " + name(P::LB) + " picks it,\nthen " + name(P::A) + ", " + name(P::B) +
           ", " + name(P::X) + " or " + name(P::Y) + " makes that key fire it";
}

void FirstShipHints::attachTo(HelloWorld* layer) {
    if (!layer) return;
    for (int i = 0; i < 4; ++i) {
        LabelTTF* label = LabelTTF::create(padText(), "Helvetica", kFontSize, Size::ZERO,
                                           TextHAlignment::CENTER, TextVAlignment::TOP);
        labels_[i] = label;
        if (!label) continue;
        label->setAnchorPoint(Vec2(0.5f, 1.0f));
        label->setColor(PlayerColours::of(i));
        label->enableOutline(2);
        label->setVisible(false);
        // Under the overlay's rings and numbers (at the same z-order, added before it), over the objects.
        layer->addChild(label, 1);
    }
}

void FirstShipHints::setKeys(int index, const KeyLayout& layout) {
    if (LabelTTF* l = label(index)) l->setString(keyboardText(layout));
}

LabelTTF* FirstShipHints::label(int index) const {
    return index >= 0 && index < 4 ? labels_[index] : nullptr;
}

void FirstShipHints::update(const HelloWorld& layer) {
    bool shown[4] = {};
    for (const Player* player : layer.players) {
        const int i = player->index;
        if (i < 0 || i > 3 || !player->alive) continue;
        if (hasGroup(*player)) taught_[i] = true;
        const DestructiblePObject* heart = player->partAt(Player::kHeartX, Player::kHeartY);
        LabelTTF* l = labels_[i];
        if (taught_[i] || !heart || !heart->body || !l) continue;
        shown[i] = true;
        // Under the ship, kept inside the window.
        const b2Vec2 p = heart->body->GetPosition();
        const Size size = l->getContentSize();
        const float halfWidth = size.width / 2;
        const float x = std::clamp(p.x * kPointsPerMetre, kEdge + halfWidth,
                                   std::max(kEdge + halfWidth, layer.winSize.width - kEdge - halfWidth));
        float top = p.y * kPointsPerMetre - kBelow;
        // Near the bottom edge it goes over the ship instead.
        if (top - size.height < kEdge) top = p.y * kPointsPerMetre + kBelow + size.height;
        l->setPosition(Vec2(x, top));
    }
    for (int i = 0; i < 4; ++i)
        if (labels_[i]) labels_[i]->setVisible(shown[i]);
}
