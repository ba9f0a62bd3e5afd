#pragma once

#include <string>

namespace cocos2d {
class LabelTTF;
}
class HelloWorld;

/// The line across the middle of a match's window: the winner's between two rounds ("Player #2 wins!" in
/// the winner's colour), then "Round N" in white while a round begins (MatchState::roundLineFrames);
/// hidden otherwise, and nothing in the sandbox.
///
/// Scope: the label, a child of the game layer over the overlay (the layer owns it), and what it says
/// after each frame update, read from the layer's match state. It only looks: no rule reads it.
class WinnerBanner {
public:
    /// Makes the label on `layer` when the layer plays a match; otherwise the banner stays empty.
    void attachTo(HelloWorld* layer);
    /// Shows or hides the label by the match state after the frame update just run.
    void update(const HelloWorld& layer);

    /// The label, or null in the sandbox (or when the font does not load).
    cocos2d::LabelTTF* label() const { return label_; }

private:
    cocos2d::LabelTTF* label_ = nullptr;
    /// The text being written, kept so that writing it allocates nothing.
    std::string text_;
};
