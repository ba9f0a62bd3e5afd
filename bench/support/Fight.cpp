/*
 * Launches the real game with scripted pads, brings four ships up to size and then runs the fight
 * one frame at a time. Every game frame goes through frame(), which advances the frame number,
 * plays the pad events due then and runs the director; the script's timing and setPad() both
 * depend on that number. start() has to succeed before the queries, fillArena() or setPad() are
 * used, since they need the layer and the pads. Ships grow, at the start and later in fillArena(),
 * by laying a new loose part on a ship part with a free side and letting the game dock it.
 */
#include "support/Fight.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "engine/base/FrameProfile.h"
#include "engine/platform/GL.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "game/GameRandom.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/ActivePart.h"
#include "objects/Cannon.h"
#include "objects/DestructiblePObject.h"
#include "objects/PartFactory.h"
#include "render/VisParams.h"
#include "xinput/PadScript.h"
#include "xinput/VirtualPads.h"
#include "xinput/XInput.h"

namespace {

constexpr int kLooseParts = 30;
/// How far from any ship part a cow is laid, in metres.
constexpr float kClearance = 2.0f;
/// The frame from which every pad holds its four group buttons.
constexpr int64_t kFireFrame = Player::kRespawnFrames + 30;
/// Frames allowed for growing the ships.
constexpr int kGrowFrames = 80;

int shipParts(const Player& player) {
    int n = 0;
    for (const auto& column : player.grid)
        for (const DestructiblePObject* cell : column)
            n += cell != nullptr;
    return n;
}

/// A ship part with a free neighbouring cell, nearest the heart in scan order; null if none.
DestructiblePObject* catcherOf(const Player& player) {
    static const int around[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // Ring 0 is the heart's cell alone, and ring r is a square of 2r + 1 cells a side, so ring 2
    // looks at 25 cells. Inner cells come up again in each larger ring, but they have already been
    // turned down.
    for (int ring = 0; ring < Player::kGridSize / 2; ++ring)
        for (int x = Player::kHeartX - ring; x <= Player::kHeartX + ring; ++x)
            for (int y = Player::kHeartY - ring; y <= Player::kHeartY + ring; ++y) {
                DestructiblePObject* part = player.partAt(x, y);
                if (!part) continue;
                for (const auto& d : around)
                    if (Player::inGrid(x + d[0], y + d[1]) && !player.partAt(x + d[0], y + d[1])) return part;
            }
    return nullptr;
}

}  // namespace

Fight::Fight(int shipParts) : shipParts_(shipParts) {}

Fight::~Fight() {
    // Reset by hand because members are otherwise destroyed only after this body, when the
    // Director and the resources would already be gone. script_, from which pads_ was built, is
    // left to go last.
    app_.reset();
    cocos2d::Director::destroyInstance();
    pads_.reset();
    GameResources::shutdown();
}

bool Fight::start() {
    // The final 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The frame benchmarks read the phases of every frame.
    cocos2d::FrameProfile::setRecording(true);
    GameRandom::reset();
    XInputSetVirtualOnly(true);
    char text[256];
    std::snprintf(text, sizeof text,
                  "0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n"
                  "%lld 0 +A +B +X +Y\n%lld 1 +A +B +X +Y\n%lld 2 +A +B +X +Y\n%lld 3 +A +B +X +Y\n",
                  static_cast<long long>(kFireFrame), static_cast<long long>(kFireFrame),
                  static_cast<long long>(kFireFrame), static_cast<long long>(kFireFrame));
    script_ = std::make_unique<PadScript>();
    if (!script_->parse(text, "fight pads")) {
        std::fprintf(stderr, "fight: %s\n", script_->error().c_str());
        return false;
    }
    pads_ = std::make_unique<VirtualPads>(*script_);
    // Frame 0 connects the pads before the game launches. frame() counts up before it plays, so
    // its first call plays frame 1.
    if (!pads_->playFrame(0)) {
        std::fprintf(stderr, "fight: %s\n", pads_->error().c_str());
        return false;
    }
    app_ = std::make_unique<AppDelegate>();
    if (!app_->launch()) return false;
    // The cast gives null both for no layer and for a layer of another kind, so one check covers
    // both.
    layer = dynamic_cast<HelloWorld*>(currentGameLayer);
    if (!layer || layer->players.size() != 4) {
        std::fprintf(stderr, "fight: the game did not start with four players\n");
        return false;
    }
    while (frame_ < Player::kRespawnFrames)
        frame(false);
    if (!growShips()) return false;
    // Growing takes a varying number of frames, all counted in frame_, so this runs only what is
    // left before the fire frame, or nothing if growing went past it.
    while (frame_ < kFireFrame)
        frame(false);
    // Records what the script pressed, because setPad() sends only differences: without this, a
    // first state with no buttons would release nothing.
    for (XINPUT_GAMEPAD& pad : held_)
        pad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y;
    return true;
}

bool Fight::growShips() {
    // Each pass lays at most one part per ship, so going from 1 part to 15 takes 14 passes if each
    // laid part docks and no other does. Lost ships are passed over here but make the check after
    // the loop fail.
    for (int f = 0; f < kGrowFrames; ++f) {
        bool grown = true;
        for (Player* player : layer->players) {
            if (!player->alive || shipParts(*player) >= shipParts_) continue;
            grown = false;
            DestructiblePObject* catcher = catcherOf(*player);
            // With grown already false, a ship with no free side does not end the loop; it is
            // tried again after the next frame.
            if (!catcher) continue;
            // A new loose part laid on the catching part: this frame's docking step takes it.
            layer->spawnLoosePart();
            auto* loose = DestructiblePObject::fromStateLink(layer->looseParts.prev);
            loose->body->SetTransform(catcher->body->GetPosition(), catcher->body->GetAngle());
            // Moving with the catcher keeps the part from drifting off it during the frame's step.
            loose->body->SetLinearVelocity(catcher->body->GetLinearVelocity());
        }
        if (grown) break;
        frame(false);
    }
    for (Player* player : layer->players) {
        if (!player->alive || shipParts(*player) < shipParts_) {
            std::fprintf(stderr, "fight: ship %d did not grow to %d parts\n", player->index, shipParts_);
            return false;
        }
        // Deals a ship's engines and cannons out over the four groups in grid order: five of them
        // go to groups 0, 1, 2, 3 and 0.
        int next = 0;
        for (const auto& column : player->grid)
            for (DestructiblePObject* part : column)
                if (part && part->isActivePart()) player->assignToGroup(next++ % 4, part);
    }
    while (layer->looseParts.count() < kLooseParts)
        layer->spawnLoosePart();
    return true;
}

double Fight::emptyFrame() {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    const auto start = std::chrono::steady_clock::now();
    director->getOpenGLView()->beginFrame();
    director->getRenderer()->clearScreen();
    director->getOpenGLView()->swapBuffers();
    // Drawing commands may still be queued after the swap, so the clock is read only once they are
    // finished.
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Fight::frame(bool render) {
    ++frame_;
    pads_->playFrame(frame_);
    cocos2d::Director* director = cocos2d::Director::getInstance();
    // SDL's queue fills unless someone reads it, as the game does each frame.
    if (cocos2d::GLView* view = director->getOpenGLView()) view->pollEvents();
    director->runFrame(1.0f / 60, render);
}

// Turns the new state into events by comparing it with the last one. If A and B were held and the
// state has A and X, B gets a release, X gets a press and A gets nothing.
void Fight::setPad(int pad, const XINPUT_GAMEPAD& state) {
    XINPUT_GAMEPAD& held = held_[pad];
    std::vector<PadEvent> events;
    for (const PadScript::Button& button : PadScript::kButtons) {
        const bool now = (state.wButtons & button.bit) != 0;
        if (now == ((held.wButtons & button.bit) != 0)) continue;
        PadEvent event;
        // The next frame() counts up before it plays: with frame_ at 400, the event is stamped 401
        // and played by that call.
        event.frame = frame_ + 1;
        event.pad = pad;
        event.kind = now ? PadEventKind::Press : PadEventKind::Release;
        event.button = button.bit;
        events.push_back(event);
    }
    const struct {
        PadAxis axis;
        BYTE now, was;
    } triggers[] = {{PadAxis::LeftTrigger, state.bLeftTrigger, held.bLeftTrigger},
                    {PadAxis::RightTrigger, state.bRightTrigger, held.bRightTrigger}};
    for (const auto& trigger : triggers) {
        // Triggers are compared by value rather than as pressed or not, so a move from 100 to 200
        // also sends an event.
        if (trigger.now == trigger.was) continue;
        PadEvent event;
        event.frame = frame_ + 1;
        event.pad = pad;
        event.kind = PadEventKind::Axis;
        event.axis = trigger.axis;
        event.value = trigger.now;
        events.push_back(event);
    }
    held = state;
    if (!events.empty()) pads_->append(events);
}

int Fight::smallestShip() const {
    // A starting value no ship reaches; if it is still there after the loop, no ship is alive and
    // the result is 0.
    int smallest = 1 << 30;
    for (const Player* player : layer->players)
        if (player->alive) smallest = std::min(smallest, shipParts(*player));
    return smallest == 1 << 30 ? 0 : smallest;
}

int Fight::aliveShipParts() const {
    int parts = 0;
    for (const Player* player : layer->players)
        if (player->alive) parts += shipParts(*player);
    return parts;
}

uint64_t Fight::newestObject() const {
    // Objects join the ring at the back as they are made, and ids grow in creation order.
    return layer->objects.empty() ? 0 : PObjectBase::fromObjectLink(layer->objects.prev)->id;
}

int Fight::objectCount() const {
    return layer->objects.count();
}

int Fight::aliveShips() const {
    int n = 0;
    for (const Player* player : layer->players)
        n += player->alive;
    return n;
}

int Fight::cowCount() const {
    return layer->cows.count();
}

void Fight::fillArena(int looseParts, int cows) {
    // Cows laid at rest would otherwise fall asleep and drop out of the work of a world step.
    layer->world->SetAllowSleeping(false);
    // A lost ship is rebuilt by the game's own respawn in the next frame, not 300 frames later; ships shot
    // below their size grow back by one docked part a frame, and the engines and cannons they dock join
    // the groups held down, as those of the first ships did.
    for (Player* player : layer->players) {
        if (!player->alive) {
            // Only ever shortens the wait: 250 becomes 1, while 0 stays 0.
            player->respawnTimer = std::min(player->respawnTimer, 1);
            continue;
        }
        // Only parts not yet in a group are dealt out, starting from group 0 on each call.
        // isActivePart() has to be tested before the cast to ActivePart.
        int next = 0;
        for (const auto& column : player->grid)
            for (DestructiblePObject* part : column)
                if (groupDocked && part && part->isActivePart() &&
                    !static_cast<ActivePart*>(part)->groupLink().isLinked())
                    player->assignToGroup(next++ % 4, part);
        if (shipParts(*player) >= shipParts_) continue;
        if (DestructiblePObject* catcher = catcherOf(*player)) {
            layer->spawnLoosePart();
            auto* loose = DestructiblePObject::fromStateLink(layer->looseParts.prev);
            loose->body->SetTransform(catcher->body->GetPosition(), catcher->body->GetAngle());
            loose->body->SetLinearVelocity(catcher->body->GetLinearVelocity());
        }
    }
    // Parts just laid on ships are still loose and count towards the total.
    while (layer->looseParts.count() < looseParts)
        layer->spawnLoosePart();
    int inPlay = cowCount();
    if (inPlay >= cows) return;

    // Cows made by a cannon of the fight, each then laid at rest at its place in a grid over the arena.
    Cannon* cannon = nullptr;
    // The ring's head is the layer's own member and not an object, so the walk stops on returning
    // to it, or at the first cannon.
    for (IBSRingItem<1>* link = layer->objects.next; link != &layer->objects && !cannon; link = link->next)
        cannon = dynamic_cast<Cannon*>(PObjectBase::fromObjectLink(link));
    if (!cannon) return;
    const float width = layer->winSize.width * kMetresPerPoint,
                height = layer->winSize.height * kMetresPerPoint;
    // Places clear of the ships, so that no cow is laid inside one.
    auto nearShip = [&](const b2Vec2& p) {
        for (const Player* player : layer->players)
            for (const auto& column : player->grid)
                for (const DestructiblePObject* part : column)
                    if (part && (part->body->GetPosition() - p).LengthSquared() < kClearance * kClearance)
                        return true;
        return false;
    };
    // Kept because the loop zeroes the cooldown before each shot, to let one cannon fire many
    // times within a single call.
    const int32 cooldown = cannon->cooldown;
    constexpr int kColumns = 32, kRows = 16;
    // tries restarts with each cow laid, so the loop gives up only after about one lap of the grid
    // (32 by 16, 512 places) without a clear one. cowsLaid_ also moves past refused places and
    // lasts between calls, so the next call carries on from where this one stopped.
    for (int tries = 0; inPlay < cows && tries < kColumns * kRows; ++tries, ++cowsLaid_) {
        // With cowsLaid_ at 545 the place is 33, which is column 1 of row 1; the added half puts
        // the cow at the cell's centre, 1.5/32 of the width and 1.5/16 of the height.
        const int place = cowsLaid_ % (kColumns * kRows);
        const b2Vec2 at(width * (place % kColumns + 0.5f) / kColumns,
                        height * (place / kColumns + 0.5f) / kRows);
        if (nearShip(at)) continue;
        cannon->cooldown = 0;
        cannon->activate(true);
        // The cow just fired is taken from the back of the ring, then moved from the cannon to its
        // place and stopped.
        b2Body* cow = DestructiblePObject::fromFiringLink(layer->cows.prev)->body;
        cow->SetTransform(at, 0.0f);
        cow->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        ++inPlay;
        tries = 0;
    }
    // The cannon fires again when it would have.
    cannon->cooldown = cooldown;
}
