/*
 * Turns one pad's buttons into changes of its player's ship and shows the cursor and the pick as
 * markers on the parts. Moving, picking and turning act once per press, by comparing the current
 * pad snapshot with the previous one, while START and the group buttons act for as long as they
 * are held. pickX also serves as the mode: at -1 the group buttons drive the ship, otherwise they
 * edit the picked part. placeMarkers works from the same cursor and pick and first repairs them if
 * their cell has lost its part.
 */
#include "game/ShipControls.h"

#include "engine/scene/Sprite.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/ActivePart.h"

namespace {

/// Node scale 0.065625 in metres per node unit: a 366-pixel marker frames a one-metre part.
constexpr float kMarkerScale = 0.002734375f;
constexpr float kQuarterTurn = 1.5707964f;

bool isHeart(int x, int y) {
    return x == Player::kHeartX && y == Player::kHeartY;
}

/// Swaps the parts of the picked and the cursor cell when both hold a part and neither is the heart.
void swapParts(Player& p) {
    // Picking a cell and pressing again without moving the cursor is thus a plain cancel: nothing
    // moves and run drops the pick.
    if (p.pickX == p.cursorX && p.pickY == p.cursorY) return;
    if (isHeart(p.pickX, p.pickY) || isHeart(p.cursorX, p.cursorY)) return;
    DestructiblePObject* a = p.partAt(p.pickX, p.pickY);
    DestructiblePObject* b = p.partAt(p.cursorX, p.cursorY);
    if (!a || !b) return;

    p.removeFromGrid(p.pickX, p.pickY);
    p.removeFromGrid(p.cursorX, p.cursorY);
    // The positions are copies because Box2D's GetPosition returns a reference into the body:
    // after the first SetTransform a reference would give the new place, not the old one.
    const b2Vec2 positionA = a->body->GetPosition();
    const float angleA = a->body->GetAngle();
    const b2Vec2 positionB = b->body->GetPosition();
    const float angleB = b->body->GetAngle();
    // Out of the broad phase while they pass through each other's place, so no contact sees the jump.
    a->body->SetEnabled(false);
    b->body->SetEnabled(false);
    // Each part also takes the other's angle, so an earlier quarter turn stays with the cell and
    // not with the part.
    a->body->SetTransform(positionB, angleB);
    b->body->SetTransform(positionA, angleA);
    a->body->SetEnabled(true);
    b->body->SetEnabled(true);
    // B first, while A's new cell is still empty; A then welds to B too if they are neighbours.
    p.placeInGrid(b, p.pickX, p.pickY);
    p.placeInGrid(a, p.cursorX, p.cursorY);
}

void dropPick(Player& p) {
    p.pickX = -1;
    p.pickY = -1;
}

void attachMarker(HelloWorld& layer, DestructiblePObject* part, cocos2d::Sprite* marker, bool red) {
    if (!marker) return;
    VisParams params;
    params.scaleX = params.scaleY = kMarkerScale;
    if (red) params.color = cocos2d::Color4B::RED;
    part->attachVis(NodeVis(marker, &layer), params);
}

}  // namespace

namespace ShipControls {

bool run(HelloWorld& layer, Player& p) {
    PadState& pad = layer.pads[p.index];
    pad.poll();
    const PadSnapshot& now = pad.current;
    const PadSnapshot& before = pad.previous;
    // The index is the group number: A is 0, B is 1, X is 2 and Y is 3, both for firing and for
    // regrouping.
    const bool buttons[4] = {now.a, now.b, now.x, now.y};

    if (now.start) ++p.selfDestructCounter;
    // Without a heart the count stays at the limit and the controls carry on, so the blast comes
    // in the first later frame that finds one, even with START released.
    if (p.selfDestructCounter >= kSelfDestructFrames) {
        if (DestructiblePObject* heart = p.partAt(Player::kHeartX, Player::kHeartY)) {
            p.selfDestructCounter = 0;
            heart->scheduleDestruction(layer.destructionQueue, 0.0f);
            return true;
        }
    }

    int dx = 0, dy = 0;
    if (now.dpadUp && !before.dpadUp) dy = +1;
    if (now.dpadDown && !before.dpadDown) dy = -1;
    if (now.dpadLeft && !before.dpadLeft) dx = -1;
    if (now.dpadRight && !before.dpadRight) dx = +1;
    // Two directions pressed in the same frame make one diagonal step: up and right from (5, 5)
    // lead to (6, 6) if a part is there, otherwise the cursor stays put.
    if ((dx != 0 || dy != 0) && p.partAt(p.cursorX + dx, p.cursorY + dy)) {
        p.cursorX += dx;
        p.cursorY += dy;
    }

    const bool leftShoulderPressed = now.leftShoulder && !before.leftShoulder;
    if (p.pickX == -1) {
        // Members are told the button state every frame, released or not, but get no call at all
        // while the left shoulder is held or a part is picked.
        if (!now.leftShoulder) {
            for (int g = 0; g < 4; ++g)
                forEachInRing(p.groups[g], ActivePart::fromGroupLink,
                              [&](ActivePart* member) { member->activate(buttons[g]); });
        }
        if (leftShoulderPressed) {
            p.pickX = p.cursorX;
            p.pickY = p.cursorY;
        }
    } else {
        if (leftShoulderPressed) {
            swapParts(p);
            dropPick(p);
        }
        // Tested again because the swap above may just have ended the pick; group buttons held in
        // that frame then change nothing.
        if (p.pickX != -1) {
            for (int g = 0; g < 4; ++g) {
                // Being held is enough here, so a button already down when the part was picked
                // acts in the next frame. The lowest index wins: with B and X down the part goes
                // to group 1.
                if (!buttons[g]) continue;
                DestructiblePObject* q = p.partAt(p.pickX, p.pickY);
                if (q && q->isActivePart()) {
                    p.removeFromGroup(q);
                    p.assignToGroup(g, q);
                }
                // The pick ends even if the part could not join a group.
                dropPick(p);
                break;
            }
        }
        if (p.pickX != -1 && now.rightShoulder && !before.rightShoulder) {
            DestructiblePObject* q = p.partAt(p.pickX, p.pickY);
            if (q && q->isActivePart()) p.removeFromGroup(q);
            dropPick(p);
        }
    }

    const bool leftTrigger = now.leftTrigger && !before.leftTrigger;
    const bool rightTrigger = now.rightTrigger && !before.rightTrigger;
    if (leftTrigger || rightTrigger) {
        DestructiblePObject* q = p.partAt(p.cursorX, p.cursorY);
        if (q && !isHeart(p.cursorX, p.cursorY)) {
            // If both triggers go down in the same frame, the left one wins.
            const float delta = leftTrigger ? -kQuarterTurn : kQuarterTurn;
            const float a = q->body->GetAngle();
            // A weld keeps the relative angle it was made with and would pull the part back, so
            // the joints go before the turn and new ones are made at the new angle.
            p.destroyJoints(q);
            q->body->SetTransform(q->body->GetPosition(), a + delta);
            p.weldToNeighbours(p.cursorX, p.cursorY);
        }
    }
    return false;
}

void placeMarkers(HelloWorld& layer, Player& p) {
    cocos2d::Sprite* cursor = layer.cursorSelectors[p.index];
    cocos2d::Sprite* pick = layer.pickSelectors[p.index];
    // Markers come off the whole ship, since the parts wearing them may have changed cells since
    // they were attached.
    for (int x = p.used.minX; x <= p.used.maxX; ++x) {
        for (int y = p.used.minY; y <= p.used.maxY; ++y) {
            if (DestructiblePObject* part = p.grid[x][y]) {
                part->detachTrailingVis(pick);
                part->detachTrailingVis(cursor);
            }
        }
    }
    if (p.pickX != -1 && !p.partAt(p.pickX, p.pickY)) dropPick(p);
    if (!p.partAt(p.cursorX, p.cursorY)) {
        p.cursorX = Player::kHeartX;
        p.cursorY = Player::kHeartY;
    }
    // Compared only after the repairs above. On a shared cell the red pick marker stands alone.
    const bool cursorIsPick = p.cursorX == p.pickX && p.cursorY == p.pickY;
    if (!cursorIsPick)
        if (DestructiblePObject* part = p.partAt(p.cursorX, p.cursorY))
            attachMarker(layer, part, cursor, false);
    if (p.pickX != -1)
        if (DestructiblePObject* part = p.partAt(p.pickX, p.pickY)) attachMarker(layer, part, pick, true);
}

}  // namespace ShipControls
