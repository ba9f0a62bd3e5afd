#pragma once

#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "engine/base/Rect.h"
#include "engine/base/Size.h"
#include "game/Player.h"

class DestructiblePObject;
class HelloWorld;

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
    /// Frames the "Round N" line still shows after this one; set when a round begins.
    int roundLineFrames = 0;
    /// Counts the rounds cleared away so far: what looks on sees by it that the parts gone in a frame left
    /// with the round, not by breaking.
    int clearings = 0;
    /// This frame's contacts that touch a heart, with the speed, in metres per second, at which their
    /// bodies approached along the contact normal before the solver ran; filled inside the world step.
    struct Bump {
        const b2Contact* contact;
        float speed;
    };
    std::vector<Bump> heartBumps;
};

/// The rules a match adds to the sandbox (the layer calls them only in a match):
/// - every cow remembers whose cannon fired it, and every asteroid the last player whose ship or cow
///   touched it (its pusher, for kPushWindowFrames); a ship touched by another player's cow, ship or
///   recently pushed asteroid is marked as hit by that player at that frame;
/// - a lost heart scores 1 for the player who hit that ship last within the preceding kHitWindowFrames;
///   a loss nobody caused (a lone bump, one's own cow, a self-destruct unhit) costs nothing;
/// - a heart survives bumps slower than kSlowBumpSpeed, whatever their impulse;
/// - the first to `matchPoints` wins the round: kBannerFrames of banner, then a freshly built level
///   (asteroids and loose parts from the game's random generator, continuing), scores 0, a "Round N" line
///   for kRoundLineFrames, and every player's first ship Player::kRespawnFrames later;
/// - every ship holds an engine and a cannon, engines in group A and cannons in group B, and spawns at a
///   place drawn from the game's generator that lies kSpawnClearance clear of asteroids, ships, the soft
///   walls and the score lines (spawnPlace);
/// - a cow breaks by itself kCowLifeFrames after it was fired, through the destruction queue;
/// - asteroids take the whole window and start drifting (asteroidDrift); they and the loose parts have a
///   linear damping of kDamping.
namespace MatchRules {

constexpr int kHitWindowFrames = 300;
/// How long an asteroid stays its pusher's, in frames (3 s).
constexpr int kPushWindowFrames = 180;
/// A heart survives a contact whose bodies approached slower than this, in metres per second.
constexpr float kSlowBumpSpeed = 2.0f;
/// How far, in metres, a new ship's parts stay from every asteroid, other ship's part, soft wall and the
/// score lines.
constexpr float kSpawnClearance = 2.5f;
/// Places drawn for a new ship before the clearest one found is taken.
constexpr int kSpawnTries = 256;
/// Frames the "Round N" line shows.
constexpr int kRoundLineFrames = 150;
constexpr int kBannerFrames = 300;
constexpr int kCowLifeFrames = 600;
/// Linear damping, per second, of asteroids and loose parts (Box2D's: v *= 1 / (1 + h * d) per step, so
/// a drift keeps half its speed for about 35 s). Measured over 24,000 frames with asteroids spread over
/// the window and set drifting: at 0.02 they move at 0.16 m/s with four random pads and 0.11 with four
/// computer players (medians; the sandbox's 0.13 to 0.28), and the fullest quarter of the window holds 7
/// of 15 (median); at 0.05 they slow to 0.08 m/s, and at 1.0 they are near-still.
constexpr float kDamping = 0.02f;
/// The speed, in metres per second, a match's asteroid starts drifting at: kDriftSpeed to twice that.
constexpr float kDriftSpeed = 0.2f;
/// The side, in points, of the square at the window's lower-left corner where sandbox ships spawn.
constexpr float kSandboxSpawnSquare = 400.0f;

/// The first step of a match's frame update: counts the frame and counts the banner down.
void beginFrame(HelloWorld& layer);
/// The last rule of a match's frame update, before the labels: once the banner has run out, builds the
/// next round, which then stands as a game just set up (its first ships kRespawnFrames later).
void endFrame(HelloWorld& layer);
/// Puts every cow fired kCowLifeFrames ago or earlier into the destruction queue (delay 0).
void retireCows(HelloWorld& layer);
/// From inside the world step: the destructible `self` touched the body `other`. Marks hits and pushes:
/// a cow or ship part of one player touching another player's ship part, or an asteroid pushed by
/// another player within kPushWindowFrames; a cow or ship part touching an asteroid makes its player the
/// asteroid's pusher.
void noteTouch(HelloWorld& layer, const DestructiblePObject& self, b2Body* other);
/// From inside the world step, before the solver: remembers how fast the bodies of a contact that touches
/// a heart approach each other.
void noteApproach(HelloWorld& layer, b2Contact& contact);
/// Whether a heart survives this frame's `contact`: it approached slower than kSlowBumpSpeed.
bool slowBump(const HelloWorld& layer, const b2Contact* contact);
/// `player`'s heart has just been lost: scores it, and starts the banner when a round is won.
void heartLost(HelloWorld& layer, Player& player);
/// Where the heart of the ship of `plan` is built, in metres: of kSpawnTries places drawn from the game's
/// generator (x then y, one draw each) inside the soft walls, the first whose parts all stand
/// kSpawnClearance clear of every asteroid, every part and cow in the world, the soft walls and the score
/// lines; the one of the most clearance when none is.
b2Vec2 spawnPlace(HelloWorld& layer, const Player::ShipPlan& plan);
/// How far the ship of `plan` built with its heart at `heart` (metres) would stand from what spawnPlace()
/// keeps it clear of, in metres (negative when it overlaps).
float clearance(HelloWorld& layer, const Player::ShipPlan& plan, b2Vec2 heart);
/// The score lines' area, in points of the layer: the four lines from the top left corner down, with the
/// tags under those of computer players.
cocos2d::Rect scoreLinesArea(const cocos2d::Size& win);
/// How many whole points, 0 up to this, a match's asteroid centre lies beyond 120 points from the lower
/// or left edge of a window `extent` points wide or high: the centres keep 120 points from every edge.
int asteroidSpan(float extent);
/// A match's asteroid's first velocity, in metres per second: a direction, then a speed of kDriftSpeed to
/// twice that, one draw each from the game's generator.
b2Vec2 asteroidDrift();
/// A new ship's engines go into group A and its cannons into group B.
void readyToFly(Player& player);
/// The next round: every object goes, the players wait for their first ship with score 0, and a new
/// level is built.
void startNextRound(HelloWorld& layer);

}  // namespace MatchRules
