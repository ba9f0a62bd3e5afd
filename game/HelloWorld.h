#pragma once

#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Size.h"
#include "game/GameMode.h"
#include "game/MatchRules.h"
#include "game/PadState.h"
#include "layers/B2GameLayer.h"

namespace cocos2d {
class LabelTTF;
class Sprite;
}  // namespace cocos2d

class Player;

/// The game's one layer: builds the level (fifteen asteroids, twenty loose parts, a player for every pad
/// connected at set-up, the selection markers and the score labels) and runs the frame update, by the
/// rules of the mode chosen when it was built (GameMode::chosen()).
class HelloWorld : public B2GameLayer {
public:
    /// Where the score lines stand, in points: line i's lower left corner is kScoreLineLeft from the
    /// window's left and kScoreLineDrop + i * kScoreLineStep below its top.
    static constexpr float kScoreLineLeft = 20.0f;
    static constexpr float kScoreLineDrop = 40.0f;
    static constexpr float kScoreLineStep = 40.0f;

    /// A new, initialised layer handed to the autorelease pool; null (deleted) when init() fails.
    static HelloWorld* create();

    HelloWorld();
    /// `currentGameLayer` when it is a HelloWorld (the newest one, still alive), else null: what a
    /// dynamic_cast of it gives, for the callbacks that ask for it at every contact.
    static HelloWorld* current();
    /// Detaches the rings' members, deletes the players and releases the markers; the physics layer then
    /// deletes every object and the world.
    ~HelloWorld() override;

    /// The engine's layer set-up, the level, then the per-frame update is scheduled.
    bool init() override;
    /// Builds the one generated level; `levelName` is not read.
    void setupLevel(const std::string& levelName) override;
    /// The frame update, in its fixed order of steps; `dt` in seconds paces only destruction delays.
    void update(float dt) override;
    /// One loose part at a random place of the window, added to `looseParts`.
    void spawnLoosePart();
    /// The fifteen asteroids and twenty loose parts of a level, from the game's random generator.
    void buildField();

    /// The rules this game is played by; fixed when the layer is built.
    const GameMode mode;
    /// Where a match stands; unused in the sandbox.
    MatchState match;

    /// One per pad connected at set-up, in ascending pad index; owned.
    std::vector<Player*> players;
    /// Destructible objects waiting to be destroyed, through their stateLink.
    IBSRing<1> destructionQueue;
    /// Parts floating free, through their stateLink.
    IBSRing<1> looseParts;
    /// Cows in play (fired and not yet scheduled for destruction), oldest first, through their firingLink;
    /// never more than Cannon::kMaxCowsInPlay.
    IBSRing<1> cows;
    /// One score line per pad index; children of the layer.
    cocos2d::LabelTTF* scoreLabels[4] = {};
    /// The number of loose parts the random spawner tops up to.
    int32 maxLooseParts = 30;
    /// Per-frame spawn probability for each loose part missing below `maxLooseParts`.
    float loosePartSpawnRate = 0.0002f;
    /// The pads of user indices 0 to 3.
    PadState pads[4];
    /// Tints of parts in activation groups 0..3 (buttons A green, B red, X blue, Y yellow).
    std::vector<cocos2d::Color4B> groupColours;
    /// The window size in points, copied at set-up.
    cocos2d::Size winSize;
    /// Per pad index, the marker of the player's cursor cell; retained.
    cocos2d::Sprite* cursorSelectors[4] = {};
    /// Per pad index, the marker of the player's picked cell; retained.
    cocos2d::Sprite* pickSelectors[4] = {};

    /// The player with pad index `index`, or null.
    Player* playerWithIndex(int index) const;

private:
    void spawnLooseParts();
    void countDownRespawns();
    void runControls();
    void processDestructionQueue(float dt);
    void checkHearts();
    void applySoftWalls();
    void updateLabels();

    /// The text of the label being written, kept so that writing it allocates nothing.
    std::string labelText;
    /// What each pad index's score line was last written from: it is written again only when one of
    /// these changes (formatting four lines every frame cost more than the rest of the labels' work).
    struct ShownScore {
        int score = 0;
        int matchPoints = 0;
        bool match = false;
        bool alive = false;
        bool written = false;
        bool operator==(const ShownScore& o) const {
            return score == o.score && matchPoints == o.matchPoints && match == o.match && alive == o.alive &&
                   written == o.written;
        }
    };
    ShownScore shownScores[4];
};
