#pragma once

#include <string>
#include <vector>

#include "engine/base/Rect.h"
#include "engine/scene/Node.h"
#include "xinput/KeyBindings.h"

/// The controls card: the pad's controls, each keyboard player's keys under the name and colour of its
/// score line ("Player #3"), who the computer players are, and the keys of the whole game, on a dark
/// panel over the game; shown and hidden by F1 (Escape hides it). It only shows; the game goes on beneath it.
///
/// Scope: the card's text and its nodes, centred on the window, the text scaled down where it would not
/// fit inside the panel's edge; its size in points. It is drawn as the Director's top node, over the
/// statistics overlay. The keys are named as the keyboard layout in use labels them.
class ControlsCard : public cocos2d::Node {
public:
    /// A keyboard player as the card names it.
    struct KeyboardPlayer {
        KeyLayout layout;
        /// Its pad index 0..3: its score line's number (one more) and colour.
        int padIndex;
    };

    /// A card for the keyboard players `players` (in player order); with none, it shows the layouts keys
    /// 1 and 2 would give. `computers` names the computer players, one each ("#3 computer (normal)");
    /// with none, it says how to get some. Null when the font does not load.
    static ControlsCard* create(const std::vector<KeyboardPlayer>& players, const cocos2d::Size& window,
                                const std::vector<std::string>& computers = {});

    /// The card's text, its blocks one after another.
    static std::string text(const std::vector<KeyboardPlayer>& players,
                            const std::vector<std::string>& computers = {});
    /// The same controls for the browser's page: the pad's, and the keys of one and of two keyboard
    /// players, with no word of the command line.
    static std::string howToPlay();

    /// The panel's edge in the window, in points; the text lies inside it, a margin in.
    const cocos2d::Rect& panel() const { return panel_; }

private:
    ControlsCard() = default;

    cocos2d::Rect panel_;
};
