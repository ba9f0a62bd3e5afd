#pragma once

#include <cstdint>

#include <box2d/box2d.h>

#include "engine/base/Size.h"

class DestructiblePObject;
class HelloWorld;
class Player;

/// Where a match stands: frames counted, the round, and the winner's banner between two rounds. Held by
/// the layer; unused in the sandbox.
struct MatchState {
    /// Frame updates run since set-up; the clock of hits and of cows' ages.
    int64_t frame = 0;
    /// The round being played, from 1.
    int round = 1;
    /// The pad index of the round's winner while the banner shows, else -1.
    int winner = -1;
    /// Frames the banner still shows after this one; the next round starts at the end of the frame that
    /// brings it to 0, kBannerFrames after the winning frame.
    int bannerFrames = 0;
};

/// The rules a match adds to the sandbox (the layer calls them only in a match):
/// - every cow remembers whose cannon fired it; a cow touching another player's ship marks that ship as
///   hit by the cow's owner at that frame;
/// - a lost heart scores 1 for the player who hit that ship last within the preceding kHitWindowFrames;
///   without such a hit it costs its owner 1, never below 0;
/// - the first to `matchPoints` wins the round: kBannerFrames of banner, then a freshly built level
///   (asteroids and loose parts from the game's random generator, continuing), scores 0, and every
///   player's first ship Player::kRespawnFrames later;
/// - ships spawn at one of four places near the corners (spawnPlace), with engines in group A and cannons
///   in group B;
/// - a cow breaks by itself kCowLifeFrames after it was fired, through the destruction queue;
/// - asteroids and loose parts have a linear damping of kDamping.
namespace MatchRules {

constexpr int kHitWindowFrames = 300;
constexpr int kBannerFrames = 300;
constexpr int kCowLifeFrames = 600;
/// Linear damping, per second, of asteroids and loose parts (Box2D's: v *= 1 / (1 + h * d) per step, so
/// a drift loses about 1.6 % of its speed per frame). Measured with four random pads over 60,000
/// frames: at 0.05 to 0.7 the asteroids still gather in one quarter of the arena (9 to 11 of 15); at 1.0
/// no quarter holds more than 7.
constexpr float kDamping = 1.0f;
/// The side, in points, of the square at the window's lower-left corner where sandbox ships spawn.
constexpr float kSandboxSpawnSquare = 400.0f;

/// The first step of a match's frame update: counts the frame and counts the banner down.
void beginFrame(HelloWorld& layer);
/// The last rule of a match's frame update, before the labels: once the banner has run out, builds the
/// next round, which then stands as a game just set up (its first ships kRespawnFrames later).
void endFrame(HelloWorld& layer);
/// Puts every cow fired kCowLifeFrames ago or earlier into the destruction queue (delay 0).
void retireCows(HelloWorld& layer);
/// From inside the world step: `cow` touched the body of `other`; marks the hit when `other` is a part of
/// another player's ship.
void noteTouch(HelloWorld& layer, const DestructiblePObject& cow, const b2Body* other);
/// `player`'s heart has just been lost: scores it, and starts the banner when a round is won.
void heartLost(HelloWorld& layer, Player& player);
/// Where the heart of pad index `index`'s ship is built, in metres, for a window of `win` points: near
/// corner 0 top left, 1 bottom right, 2 top right, 3 bottom left, far enough inside that a whole ship
/// (the heart and five parts in a row) fits inside the soft walls, and never inside the sandbox's square.
b2Vec2 spawnPlace(const cocos2d::Size& win, int index);
/// A new ship's engines go into group A and its cannons into group B.
void readyToFly(Player& player);
/// The next round: every object goes, the players wait for their first ship with score 0, and a new
/// level is built.
void startNextRound(HelloWorld& layer);

}  // namespace MatchRules
