#include "app/ControlsCard.h"

#include "engine/labels/LabelTTF.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Texture2D.h"

using namespace cocos2d;

namespace {

constexpr float kFontSize = 19.0f;
constexpr float kMargin = 24.0f;

std::string keys(const KeyLayout& layout, std::initializer_list<PadInput> inputs) {
    std::string text;
    for (PadInput input : inputs) {
        if (!text.empty()) text += " ";
        text += KeyBindings::keyName(layout.key(input));
    }
    return text;
}

std::string block(const std::string& title, const KeyLayout& k) {
    using P = PadInput;
    return title + "\n    groups A B X Y: " + keys(k, {P::A, P::B, P::X, P::Y}) +
           "    cursor up down left right: " + keys(k, {P::UP, P::DOWN, P::LEFT, P::RIGHT}) +
           "\n    pick / swap (LB): " + keys(k, {P::LB}) + "    out of its group (RB): " + keys(k, {P::RB}) +
           "    turn (LT, RT): " + keys(k, {P::LT, P::RT}) +
           "    self-destruct, hold (START): " + keys(k, {P::START}) + "    BACK: " + keys(k, {P::BACK}) +
           "\n";
}

/// The pad's controls, the same on the card and on the browser's page.
const char* const kPad =
    "Pad\n"
    "    hold A, B, X, Y: fire the engines and cannons of that group\n"
    "    D-pad: move the cursor over your ship's parts\n"
    "    left shoulder: pick the part under the cursor; again to swap it with the cursor's part\n"
    "    A, B, X, Y with a part picked: put the picked engine or cannon into that group\n"
    "    right shoulder with a part picked: take it out of its group\n"
    "    left / right trigger: turn the part under the cursor by 90 degrees\n"
    "    hold START (two seconds in all): self-destruct\n\n";

std::string keyboardBlocks() {
    return block("One keyboard player", KeyBindings::defaults(0, 1)) +
           block("Two keyboard players: the first", KeyBindings::defaults(0, 2)) +
           block("Two keyboard players: the second", KeyBindings::defaults(1, 2));
}

}  // namespace

std::string ControlsCard::text(const std::vector<KeyLayout>& layouts,
                               const std::vector<std::string>& computers) {
    std::string text = std::string("Controls (F1 or Esc closes this card)\n\n") + kPad;
    if (layouts.empty()) {
        text += "Keyboard (1 or 2 on the screen without pads, or --keyboard 1|2)\n";
        text += keyboardBlocks();
    } else {
        text += "Keyboard\n";
        for (size_t p = 0; p < layouts.size(); ++p)
            text += block("Keyboard player " + std::to_string(p + 1), layouts[p]);
    }
    if (computers.empty()) {
        text += "\nComputer players: C on the screen without pads, or --bots N";
    } else {
        text += "\nComputer players:";
        for (size_t b = 0; b < computers.size(); ++b)
            text += (b ? ", " : " ") + computers[b];
    }
    text += "\nM mutes the sound, F11 or Alt+Enter toggles full screen";
    return text;
}

std::string ControlsCard::howToPlay() {
    return std::string(kPad) + "Keyboard (choose one or two players on the keyboard in the menu)\n" +
           keyboardBlocks() + "\nM mutes the sound, F1 shows these controls over the game";
}

ControlsCard* ControlsCard::create(const std::vector<KeyLayout>& layouts, const Size& window,
                                   const std::vector<std::string>& computers) {
    auto* card = new ControlsCard();
    card->autorelease();
    const Size box(window.width - 2 * kMargin, window.height - 2 * kMargin);
    LabelTTF* label = LabelTTF::create(text(layouts, computers), "Helvetica", kFontSize,
                                       Size(box.width - 2 * kMargin, box.height - 2 * kMargin),
                                       TextHAlignment::LEFT, TextVAlignment::CENTER);
    if (!label) return nullptr;
    // A dark panel: one texel stretched over the card.
    const unsigned char dark[4] = {8, 10, 24, 255};
    if (Texture2D* texel = Texture2D::createWithRGBA(dark, 1, 1)) {
        Sprite* panel = Sprite::createWithTexture(texel);
        if (panel) {
            panel->setScale(box.width, box.height);
            panel->setOpacity(225);
            panel->setPosition(Vec2(window.width / 2, window.height / 2));
            card->addChild(panel, 0);
        }
    }
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setPosition(Vec2(window.width / 2, window.height / 2));
    card->addChild(label, 1);
    return card;
}
