#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "xinput/KeyBindings.h"

/// The controls card: the pad's controls, the keyboard players' keys and who the computer players are, on
/// a dark panel over the game,
/// shown and hidden by F1 (Escape hides it). It only shows; the game goes on beneath it.
///
/// Scope: the card's text and its node, centred on the window; its size in points. The keys are named as
/// the keyboard layout in use labels them.
class ControlsCard : public cocos2d::Node {
public:
    /// A card for the keyboard players of `layouts` (in player order); with none, it shows the layouts
    /// keys 1 and 2 would give. `computers` names the computer players, one each ("#3 computer
    /// (normal)"); with none, it says how to get some. Null when the font does not load.
    static ControlsCard* create(const std::vector<KeyLayout>& layouts, const cocos2d::Size& window,
                                const std::vector<std::string>& computers = {});

    /// The card's text.
    static std::string text(const std::vector<KeyLayout>& layouts,
                            const std::vector<std::string>& computers = {});
    /// The same controls for the browser's page: the pad's, and the keys of one and of two keyboard
    /// players, with no word of the command line.
    static std::string howToPlay();

private:
    ControlsCard() = default;
};
