/*
 * Runs one game from level set-up to teardown: it makes the physics world, a player for each pad
 * found connected, the asteroids and loose parts, then advances all of it once per frame. Each
 * update is a fixed chain in which later steps rely on earlier ones: respawn and controls, removal
 * of destroyed parts, break-up and docking, the heart check, wall forces, the physics step, then
 * markers and score lines. Parts move between the loose ring, a player's grid and the destruction
 * queue, which the steps share. Random draws come from one common sequence, so adding, dropping or
 * reordering a draw changes everything generated after it.
 */
#include "game/HelloWorld.h"

#include <cstdio>

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureAnimation.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/base/FrameProfile.h"
#include "engine/labels/LabelTTF.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "game/GameRandom.h"
#include "game/Player.h"
#include "game/ShipAssembly.h"
#include "game/ShipControls.h"
#include "layers/MyContactListener.h"
#include "objects/DestructiblePObject.h"
#include "objects/PartFactory.h"
#include "xinput/XInput.h"

using namespace cocos2d;

namespace {

constexpr int kAsteroids = 15;
constexpr int kInitialLooseParts = 20;
const char* const kArmatureFile = "animations/planetface/planetface.ExportJson";
/// Soft-wall margin from each window edge, in points.
constexpr float kWallMargin = 30.0f;
/// Soft-wall push toward the inside, in newtons.
constexpr float kWallForce = 5.0f;
/// Side of the square at the window's lower-left corner where ships respawn, in points.
constexpr int kRespawnArea = 400;

/// The newest HelloWorld constructed, until it is destroyed.
HelloWorld* newestLayer = nullptr;

}  // namespace

// Gives the newest layer, but just while it is also the current game layer; otherwise null, so
// callers must test the result.
HelloWorld* HelloWorld::current() {
    return newestLayer && currentGameLayer == static_cast<GameLayer*>(newestLayer) ? newestLayer : nullptr;
}

// The returned layer is autoreleased, so a caller that wants to keep it must retain it or add it
// to a parent. A layer whose init fails is deleted here and null comes back.
HelloWorld* HelloWorld::create() {
    auto* layer = new HelloWorld();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

HelloWorld::HelloWorld()
    : mode(GameMode::chosen()),
      groupColours{Color4B(166, 255, 170, 255), Color4B(255, 199, 199, 255), Color4B(184, 239, 255, 255),
                   Color4B(254, 255, 166, 255)} {
    // Matches the 64-byte buffer in updateLabels, so assigning a score line never has to grow the
    // string.
    labelText.reserve(64);
    newestLayer = this;
}

HelloWorld::~HelloWorld() {
    // A newer layer may already have been constructed by the time this one dies; its registration
    // must stay.
    if (newestLayer == this) newestLayer = nullptr;
    // The listener outlives the layer: it must not look for a match that has gone.
    if (mode.match) contactListener.approachWatcher = nullptr;
    looseParts.clear();
    destructionQueue.clear();
    cows.clear();
    for (Player* player : players)
        delete player;
    players.clear();
    // Balances the retain each selector got in setupLevel; entries whose sprite could not be made
    // are null.
    for (int i = 0; i < 4; ++i) {
        if (cursorSelectors[i]) cursorSelectors[i]->release();
        if (pickSelectors[i]) pickSelectors[i]->release();
    }
}

bool HelloWorld::init() {
    if (!GameLayer::init()) return false;
    setupLevel("blahblah.json");
    scheduleUpdate();
    return true;
}

void HelloWorld::setupLevel(const std::string&) {
    createWorld();
    world->SetContactListener(&contactListener);
    // The listener is shared between layers, so a watcher set for an earlier match is dropped
    // before a sandbox game starts using it.
    contactListener.approachWatcher = nullptr;
    if (mode.match) {
        // Captures nothing and looks the game up on each call, so it holds no pointer to a layer
        // that may be gone.
        contactListener.approachWatcher = [](b2Contact& contact) {
            if (HelloWorld* game = HelloWorld::current())
                if (game->mode.match) MatchRules::noteApproach(*game, contact);
        };
        match.heartBumps.reserve(64);
        match.roundLineFrames = MatchRules::kRoundLineFrames;
    }

    // Pads are looked at once here, and one that is not connected gets no player. With pads 0 and
    // 2 connected, players holds two entries whose indexes are 0 and 2, so a position in the list
    // is not a pad number.
    for (int i = 0; i < 4; ++i) {
        pads[i].userIndex = i;
        pads[i].poll();
        if (pads[i].connected) players.push_back(new Player(this, i));
    }

    for (int i = 0; i < 4; ++i) {
        cursorSelectors[i] = Sprite::create("selector.png");
        if (cursorSelectors[i]) cursorSelectors[i]->retain();
        pickSelectors[i] = Sprite::create("selector.png");
        if (pickSelectors[i]) pickSelectors[i]->retain();
    }

    // Must be set before buildField, which scales the positions of loose parts, and of a match's
    // asteroids, by it.
    winSize = Director::getInstance()->getWinSize();
    buildField();

    for (int i = 0; i < 4; ++i) {
        LabelTTF* label =
            LabelTTF::create("", "Helvetica", 20, Size::ZERO, TextHAlignment::CENTER, TextVAlignment::TOP);
        scoreLabels[i] = label;
        if (!label) continue;
        label->setPosition(Vec2(kScoreLineLeft, winSize.height - kScoreLineDrop - kScoreLineStep * i));
        label->setAnchorPoint(Vec2(0.0f, 0.0f));
        // A changed score is rendered when the line is next drawn, not inside the frame update; nothing
        // lays out by the line's size.
        label->setRenderedWhenDrawn(true);
        addChild(label);
    }
}

void HelloWorld::buildField() {
    b2BodyDef asteroidDef;
    asteroidDef.type = b2_dynamicBody;
    if (mode.match) asteroidDef.linearDamping = MatchRules::kDamping;
    b2CircleShape circle;
    b2FixtureDef asteroidFixture;
    asteroidFixture.shape = &circle;
    asteroidFixture.density = 2.0f;
    asteroidFixture.friction = 0.2f;
    for (int k = 0; k < kAsteroids; ++k) {
        const int r1 = GameRandom::next();
        // Gives eight sizes from 0.5 to 1.9 metres in steps of 0.2: a draw of 13 leaves 5, hence
        // 1.5.
        const float radius = static_cast<float>((r1 % 8) * 0.2 + 0.5);
        const int r2 = GameRandom::next();
        const int r3 = GameRandom::next();
        // The third draw gives x and the second y: 120 to 719 points across and 120 to 519 up. A
        // match reuses the same two draws over a wider span.
        float x = static_cast<float>(r3 % 600 + 120);
        float y = static_cast<float>(r2 % 400 + 120);
        if (mode.match) {
            // A match's asteroids take the whole window, 120 points in from each edge, and drift.
            x = static_cast<float>(r3 % MatchRules::asteroidSpan(winSize.width) + 120);
            y = static_cast<float>(r2 % MatchRules::asteroidSpan(winSize.height) + 120);
            asteroidDef.linearVelocity = MatchRules::asteroidDrift();
        }
        asteroidDef.position.Set(x * kMetresPerPoint, y * kMetresPerPoint);

        b2Body* body = world->CreateBody(&asteroidDef);
        // One shape and one fixture definition serve every asteroid. CreateFixture clones the
        // shape, so changing the radius on the next round leaves earlier bodies alone.
        circle.m_radius = radius;
        body->CreateFixture(&asteroidFixture);

        ArmatureDataManager::getInstance()->addArmatureFileInfo(kArmatureFile);
        Armature* armature = Armature::create("planetface");
        if (armature) armature->getAnimation()->playWithIndex(0, -1, 1);

        NodeVis vis(armature, this);
        VisParams params;
        // Scale grows in step with the body's radius, so the picture keeps its proportion to the
        // collision circle: radius 1.5 gives 3.3 / 266, about 0.0124.
        params.scaleX = params.scaleY = radius * 2.2f / 266.0f;
        PObject* asteroid = createPObject("asteroid", body, vis, params);
        asteroid->objectLink().linkBack(objects);
    }

    for (int i = 0; i < kInitialLooseParts; ++i)
        spawnLoosePart();
}

// Takes four draws in a fixed order: height, horizontal place, kind, angle. Used both for the
// initial field and for parts that appear during play.
void HelloWorld::spawnLoosePart() {
    static const char* const kinds[3] = {"engine_", "cannon_", "destructible_"};
    const int r1 = GameRandom::next();
    // The added half keeps the fraction strictly between 0 and 1, so a part never starts exactly
    // on a window edge. A draw of 16384 in a window 640 high gives about 320.01.
    const float y = static_cast<float>((r1 + 0.5) * winSize.height * (1.0 / 32768.0));
    const int r2 = GameRandom::next();
    const float x = static_cast<float>((r2 + 0.5) * winSize.width * (1.0 / 32768.0));
    const b2Vec2 position(x * kMetresPerPoint, y * kMetresPerPoint);
    const int r3 = GameRandom::next();
    const char* kind = kinds[r3 % 3];
    const int r4 = GameRandom::next();
    // Picks one of 100 equal steps of a full turn, in radians: a draw of 125 leaves 25, a quarter
    // turn of about 1.571.
    const float angle = static_cast<float>((r4 % 100) * 6.283185307179586 * 0.01);
    DestructiblePObject* part = createPart(kind, position, angle);
    // The destruction queue is walked through this same state link. The ring joined here is the
    // one spawnLooseParts counts.
    part->stateLink().linkBack(looseParts);
    if (mode.match) part->body->SetLinearDamping(MatchRules::kDamping);
}

// Searches by pad number because the list may have gaps; null when that pad has no player.
Player* HelloWorld::playerWithIndex(int index) const {
    for (Player* player : players)
        if (player->index == index) return player;
    return nullptr;
}

void HelloWorld::update(float dt) {
    using Timed = FrameProfile::Scope;
    const Timed timedUpdate(FrameProfile::GameUpdate);
    if (mode.match) MatchRules::beginFrame(*this);
    {
        const Timed timed(FrameProfile::Spawn);
        spawnLooseParts();
    }
    {
        const Timed timed(FrameProfile::Respawn);
        countDownRespawns();
    }
    {
        const Timed timed(FrameProfile::Controls);
        runControls();
    }
    if (mode.match) MatchRules::retireCows(*this);
    {
        const Timed timed(FrameProfile::Destruction);
        processDestructionQueue(dt);
    }
    {
        const Timed timed(FrameProfile::BreakUp);
        for (Player* player : players)
            if (player->alive) ShipAssembly::breakUp(*this, *player);
    }
    {
        const Timed timed(FrameProfile::Dock);
        ShipAssembly::dock(*this);
    }
    {
        const Timed timed(FrameProfile::Hearts);
        checkHearts();
    }
    {
        const Timed timed(FrameProfile::SoftWalls);
        applySoftWalls();
    }
    {
        const Timed timed(FrameProfile::Physics);
        B2GameLayer::update(dt);
    }
    {
        const Timed timed(FrameProfile::Markers);
        for (Player* player : players)
            if (player->alive) ShipControls::placeMarkers(*this, *player);
    }
    if (mode.match) MatchRules::endFrame(*this);
    {
        const Timed timed(FrameProfile::Labels);
        updateLabels();
    }
}

void HelloWorld::spawnLooseParts() {
    const int n = looseParts.count();
    // Drawn every frame, even when no part can appear, so the sequence advances alike whatever the
    // count. With 5 places free and a rate of 0.01 the chance is 0.05, and draws up to 1637 spawn
    // a part; at or above the maximum the chance is not positive and none does.
    const int r = GameRandom::next();
    // The chance is a float product, as the game has always compared it.
    const float chance = (maxLooseParts - n) * loosePartSpawnRate;
    if ((r + 0.5) / 32768 < chance) spawnLoosePart();
}

void HelloWorld::countDownRespawns() {
    for (Player* player : players) {
        if (player->alive) continue;
        // Fires on the one frame the timer reaches exactly zero. checkHearts sets it later in the
        // frame than this step, so counting starts on the next update: a value of 3 set in frame
        // 10 brings the ship back in frame 13.
        if (--player->respawnTimer != 0) continue;
        player->alive = true;
        if (mode.match) {
            // The plan comes first because the choice of place takes it as input.
            const Player::ShipPlan plan = Player::planShip(true);
            player->spawnShip(MatchRules::spawnPlace(*this, plan), plan);
            MatchRules::readyToFly(*player);
            continue;
        }
        const int r1 = GameRandom::next();
        const int r2 = GameRandom::next();
        const float y = static_cast<float>(r1 % kRespawnArea);
        const float x = static_cast<float>(r2 % kRespawnArea);
        player->spawnShip(b2Vec2(x * kMetresPerPoint, y * kMetresPerPoint));
    }
}

void HelloWorld::runControls() {
    // Every pad read in one look at the devices.
    const XInputSweep sweep;
    for (Player* player : players) {
        if (!player->alive) continue;
        // A self-destruct ends the controls of every player for this frame.
        if (ShipControls::run(*this, *player)) return;
    }
}

void HelloWorld::processDestructionQueue(float dt) {
    forEachInRing(destructionQueue, DestructiblePObject::fromStateLink, [&](DestructiblePObject* o) {
        o->destructionDelay -= dt;
        if (o->destructionDelay > 0) return;
        // Called while the part still has its owner and its grid cell. The cell is then emptied
        // before the delete, so the grid is not left pointing at freed memory.
        o->beforeDestroy();
        if (o->owner != -1) {
            if (Player* owner = playerWithIndex(o->owner)) owner->removeFromGrid(o->gridX, o->gridY);
        }
        delete o;
    });
}

// A living player whose heart cell is empty dies here. It runs after destruction, break-up and
// docking, so it judges the grid as those steps left it.
void HelloWorld::checkHearts() {
    for (Player* player : players) {
        if (!player->alive || player->partAt(Player::kHeartX, Player::kHeartY)) continue;
        player->alive = false;
        player->respawnTimer = Player::kRespawnFrames;
        // Whatever is left in the grid goes with the heart, including parts that docked this frame after
        // the break-up step had run: no part of a dead ship may linger with cells of the next one.
        for (int x = player->used.minX; x <= player->used.maxX; ++x)
            for (int y = player->used.minY; y <= player->used.maxY; ++y)
                if (DestructiblePObject* part = player->grid[x][y])
                    part->scheduleDestruction(destructionQueue, 0);
        if (mode.match) MatchRules::heartLost(*this, *player);
    }
}

// Pushes with a constant force, however far past the margin a body is, so heavier bodies turn back
// more slowly. The test uses the body's position, not its outline, and in a corner two pushes add
// up. In a window 640 points high the downward push starts above 610. It must run before the
// physics step, which consumes the forces.
void HelloWorld::applySoftWalls() {
    const Size size = Director::getInstance()->getWinSize();
    const float top = (size.height - kWallMargin) * kMetresPerPoint;
    const float bottom = kWallMargin * kMetresPerPoint;
    const float right = (size.width - kWallMargin) * kMetresPerPoint;
    const float left = kWallMargin * kMetresPerPoint;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() != b2_dynamicBody) continue;
        const b2Vec2 p = body->GetPosition();
        if (p.y > top) body->ApplyForceToCenter(b2Vec2(0.0f, -kWallForce), true);
        if (p.y < bottom) body->ApplyForceToCenter(b2Vec2(0.0f, kWallForce), true);
        if (p.x > right) body->ApplyForceToCenter(b2Vec2(-kWallForce, 0.0f), true);
        if (p.x < left) body->ApplyForceToCenter(b2Vec2(kWallForce, 0.0f), true);
    }
}

void HelloWorld::updateLabels() {
    char text[64];
    for (Player* player : players) {
        const ShownScore now{player->score, mode.matchPoints, mode.match, player->alive, true};
        if (shownScores[player->index] == now) continue;
        // Stored before the label is looked up, so a player without a label is not formatted again
        // every frame.
        shownScores[player->index] = now;
        if (mode.match)
            std::snprintf(text, sizeof text, "Player #%d Score: %d of %d %s", player->index + 1,
                          player->score, mode.matchPoints, player->alive ? "" : "(Respawning)");
        else
            std::snprintf(text, sizeof text, "Player #%d Score: %d %s", player->index + 1, player->score,
                          player->alive ? "" : "(Respawning)");
        labelText.assign(text);  // reuses its storage: no allocation once warm
        if (LabelTTF* label = scoreLabels[player->index]) label->setString(labelText);
    }
}
