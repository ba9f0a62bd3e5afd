#pragma once

#include <string>

#include "xinput/KeyBindings.h"

namespace cocos2d {
class LabelTTF;
}
class HelloWorld;

/// The line that teaches a new player to fly: until a player has put a part into a group, a short line
/// under its ship says how (move the cursor to an engine or cannon, pick it with the left shoulder, then
/// A, B, X or Y; for a keyboard player its own keys), in the player's colour. Once the player has a
/// group, the line is gone for the rest of the game, new ships included. A match's ships start with
/// their groups: there it never shows.
///
/// Scope: one label per pad index, children of the game layer (the layer owns them), and what they say
/// and where after each frame update. It only looks: it reads the players and changes nothing.
class FirstShipHints {
public:
    /// Makes the labels on `layer`, hidden, each saying the pad's controls.
    void attachTo(HelloWorld* layer);
    /// Pad index `index` is a keyboard player with `layout`: its line names its keys.
    void setKeys(int index, const KeyLayout& layout);
    /// Pad index `index` is a computer player, which needs no teaching: its line never shows.
    void leaveOut(int index) {
        if (index >= 0 && index < 4) taught_[index] = true;
    }
    /// Shows the line under each ship still without a group, hides the others.
    void update(const HelloWorld& layer);

    /// The label of pad index `index` (0..3), or null.
    cocos2d::LabelTTF* label(int index) const;
    /// Whether pad index `index`'s player has had a group: its line shows no more.
    bool taught(int index) const { return index >= 0 && index < 4 && taught_[index]; }

    /// The line for a pad, and for a keyboard player with `layout`.
    static std::string padText();
    static std::string keyboardText(const KeyLayout& layout);

private:
    cocos2d::LabelTTF* labels_[4] = {};
    bool taught_[4] = {};
};
