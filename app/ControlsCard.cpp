/*
 * Composes the controls text and lays it out as a node over the game. blocksOf() is the one source
 * for text(), which joins the blocks with newlines, and for create(), which makes a label of each
 * block, so both show the same words. howToPlay() takes another path, from the pad text and the
 * default keys, and so leaves out the card's title and its command line hints. create() stacks the
 * labels before it scales and centres them, because the scale depends on the size of the finished
 * stack.
 */
#include "app/ControlsCard.h"

#include <algorithm>

#include "engine/labels/LabelTTF.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "presentation/PlayerColours.h"

using namespace cocos2d;

namespace {

// The size before create() scales the text, so the largest it gets on the card.
constexpr float kFontSize = 19.0f;
/// From the window's edge to the panel's, and from the panel's to the text, in points.
constexpr float kMargin = 24.0f;
/// Between two blocks of text, in points.
constexpr float kGap = 10.0f;

const Color3B kWhite(255, 255, 255);

std::string keys(const KeyLayout& layout, std::initializer_list<PadInput> inputs) {
    std::string text;
    for (PadInput input : inputs) {
        if (!text.empty()) text += " ";
        text += KeyBindings::keyName(layout.key(input));
    }
    return text;
}

// The inputs in each list must keep the order of the names in the label before them, as the reader
// matches keys to names by position alone. The text ends without a newline; callers add their own.
std::string keysOf(const KeyLayout& k) {
    using P = PadInput;
    return "    groups A B X Y: " + keys(k, {P::A, P::B, P::X, P::Y}) +
           "    cursor up down left right: " + keys(k, {P::UP, P::DOWN, P::LEFT, P::RIGHT}) +
           "\n    pick / swap (LB): " + keys(k, {P::LB}) + "    out of its group (RB): " + keys(k, {P::RB}) +
           "    turn (LT, RT): " + keys(k, {P::LT, P::RT}) +
           "\n    self-destruct, hold (START): " + keys(k, {P::START}) + "    BACK: " + keys(k, {P::BACK});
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
    "    hold START (two seconds in all): self-destruct";

/// The keys of one and of two keyboard players as they are by default.
std::string defaultKeys() {
    // The arguments of defaults() are the player's index and the number of keyboard players, so a
    // lone player and the first of two are asked for separately.
    return "One keyboard player\n" + keysOf(KeyBindings::defaults(0, 1)) +
           "\nTwo keyboard players: the first\n" + keysOf(KeyBindings::defaults(0, 2)) +
           "\nTwo keyboard players: the second\n" + keysOf(KeyBindings::defaults(1, 2));
}

/// One block of the card: a line or more of text in one colour.
struct Block {
    // blocksOf() fills blocks by position, so the order of these fields matters.
    std::string text;
    Color3B colour;
    /// Space before it, in points.
    float gap;
};

// Lists the blocks from top to bottom. Without keyboard players it shows the default layouts and
// how to get such players; otherwise it shows the layouts in use.
std::vector<Block> blocksOf(const std::vector<ControlsCard::KeyboardPlayer>& players,
                            const std::vector<std::string>& computers) {
    std::vector<Block> blocks;
    blocks.push_back({"Controls (F1 or Esc closes this card)", kWhite, 0.0f});
    blocks.push_back({kPad, kWhite, kGap});
    if (players.empty()) {
        blocks.push_back({"Keyboard (1 or 2 on the screen without pads, or --keyboard 1|2)", kWhite, kGap});
        blocks.push_back({"One keyboard player\n" + keysOf(KeyBindings::defaults(0, 1)), kWhite, kGap / 2});
        blocks.push_back(
            {"Two keyboard players: the first\n" + keysOf(KeyBindings::defaults(0, 2)), kWhite, kGap / 2});
        blocks.push_back(
            {"Two keyboard players: the second\n" + keysOf(KeyBindings::defaults(1, 2)), kWhite, kGap / 2});
    } else {
        // Pad indices count from 0 and the names from 1: pad index 2 is headed "Player #3".
        blocks.push_back({"Keyboard", kWhite, kGap});
        // Each under its score line's name, in its colour.
        for (const ControlsCard::KeyboardPlayer& player : players)
            blocks.push_back({"Player #" + std::to_string(player.padIndex + 1) + "\n" + keysOf(player.layout),
                              PlayerColours::of(player.padIndex), kGap / 2});
    }
    std::string bots = "Computer players:";
    if (computers.empty()) bots += " C on the screen without pads, or --bots N";
    // The first name follows the colon after a space, later ones after a comma: two names give
    // "Computer players: #3 computer (normal), #4 computer (normal)".
    for (size_t b = 0; b < computers.size(); ++b)
        bots += (b ? ", " : " ") + computers[b];
    blocks.push_back({bots, kWhite, kGap});
    blocks.push_back(
        {"M mutes the sound, F3 shows or hides the statistics, F11 or Alt+Enter toggles full screen", kWhite,
         kGap / 2});
    return blocks;
}

}  // namespace

std::string ControlsCard::text(const std::vector<KeyboardPlayer>& players,
                               const std::vector<std::string>& computers) {
    std::string text;
    for (const Block& block : blocksOf(players, computers)) {
        // The blocks' gaps have no counterpart here; each block just starts on a new line.
        if (!text.empty()) text += "\n";
        text += block.text;
    }
    return text;
}

std::string ControlsCard::howToPlay() {
    // The conversion to std::string is needed because two plain character pointers cannot be
    // added.
    return std::string(kPad) + "\n\nKeyboard (choose one or two players on the keyboard in the menu)\n" +
           defaultKeys() + "\n\nM mutes the sound, F1 shows these controls over the game";
}

ControlsCard* ControlsCard::create(const std::vector<KeyboardPlayer>& players, const Size& window,
                                   const std::vector<std::string>& computers) {
    auto* card = new ControlsCard();
    // Given to the autorelease pool at once, so the early return below needs no clean-up. The
    // caller has to add the card to a parent to keep it.
    card->autorelease();
    card->panel_ = Rect(kMargin, kMargin, window.width - 2 * kMargin, window.height - 2 * kMargin);
    const Rect& panel = card->panel_;

    // The text's blocks one under the other, from the top of a node of their own.
    Node* content = Node::create();
    float width = 0.0f, height = 0.0f;
    for (const Block& block : blocksOf(players, computers)) {
        LabelTTF* label = LabelTTF::create(block.text, "Helvetica", kFontSize, Size::ZERO,
                                           TextHAlignment::LEFT, TextVAlignment::TOP);
        if (!label) return nullptr;
        label->setColor(block.colour);
        label->setAnchorPoint(Vec2(0.0f, 1.0f));
        // y grows upwards, so each label hangs by its top left corner at minus the height used so
        // far. A first block 20 high with no gap has its top at 0; the next, with a gap of 10, has
        // its top at -30.
        height += block.gap;
        label->setPosition(Vec2(0.0f, -height));
        height += label->getContentSize().height;
        width = std::max(width, label->getContentSize().width);
        content->addChild(label);
    }
    // Scaled down, never up, to lie inside the panel a margin in; centred on it.
    const float roomW = panel.size.width - 2 * kMargin, roomH = panel.size.height - 2 * kMargin;
    // In a 1280 by 720 window the panel is 1232 by 672 and the room for text 1184 by 624. Text 900
    // wide and 780 high gets min(1, 1.32, 0.8) = 0.8. The tests for zero avoid a division by an
    // empty size.
    const float scale =
        std::min({1.0f, width > 0.0f ? roomW / width : 1.0f, height > 0.0f ? roomH / height : 1.0f});
    content->setScale(scale);
    // Places the top left corner of the text. In the example above that is x = 640 - 360 = 280 and
    // y = 360 + 312 = 672, so the text ends 48 above the window's bottom, a margin inside the
    // panel.
    content->setPosition(Vec2(window.width / 2 - width * scale / 2, window.height / 2 + height * scale / 2));

    // A dark panel: one texel stretched over the card.
    const unsigned char dark[4] = {8, 10, 24, 255};
    // If the texture or its sprite cannot be made, the card still appears, without the dark
    // ground.
    if (Texture2D* texel = Texture2D::createWithRGBA(dark, 1, 1)) {
        Sprite* panelSprite = Sprite::createWithTexture(texel);
        if (panelSprite) {
            // The texture is one by one, so the scale factors are simply the panel's width and
            // height.
            panelSprite->setScale(panel.size.width, panel.size.height);
            panelSprite->setOpacity(225);
            // The window's centre is also the panel's, because the margin is the same on all four
            // sides.
            panelSprite->setPosition(Vec2(window.width / 2, window.height / 2));
            card->addChild(panelSprite, 0);
        }
    }
    card->addChild(content, 1);
    return card;
}
