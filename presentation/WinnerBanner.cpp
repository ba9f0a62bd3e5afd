/*
 * Creates one hidden label for a match, then sets its text, colour and visibility from the match
 * state; until attachTo has made the label, update does nothing.
 */
#include "presentation/WinnerBanner.h"

#include <cstdio>

#include "engine/labels/LabelTTF.h"
#include "game/HelloWorld.h"
#include "presentation/PlayerColours.h"

using namespace cocos2d;

void WinnerBanner::attachTo(HelloWorld* layer) {
    // Cleared first, so a sandbox layer or a failed creation leaves no pointer to an earlier
    // layer's label.
    label_ = nullptr;
    if (!layer || !layer->mode.match) return;
    label_ =
        LabelTTF::create("", "Helvetica", 64, Size::ZERO, TextHAlignment::CENTER, TextVAlignment::CENTER);
    if (!label_) return;
    text_.reserve(32);
    label_->setPosition(Vec2(layer->winSize.width / 2, layer->winSize.height / 2));
    label_->setAnchorPoint(Vec2(0.5f, 0.5f));
    label_->setVisible(false);
    // Outlined like the score lines, so it reads over asteroids and cows.
    label_->enableOutline(3);
    layer->addChild(label_, 2);
}

void WinnerBanner::update(const HelloWorld& layer) {
    if (!label_) return;
    const MatchState& match = layer.match;
    // A win outranks the round line: winner 1 gives "Player #2 wins!" even while roundLineFrames
    // is above 0.
    const bool won = match.winner >= 0;
    const bool shown = won || match.roundLineFrames > 0;
    label_->setVisible(shown);
    if (!shown) return;
    // Even an 11-character int makes only 25 characters, so neither line is cut.
    char text[32];
    if (won)
        std::snprintf(text, sizeof text, "Player #%d wins!", match.winner + 1);
    else
        std::snprintf(text, sizeof text, "Round %d", match.round);
    text_.assign(text);
    label_->setString(text_);
    label_->setColor(won ? PlayerColours::of(match.winner) : Color3B(255, 255, 255));
}
