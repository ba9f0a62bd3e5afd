#pragma once

// The four-player fight the frame benchmarks measure: the real game launched offscreen with four scripted
// pads, ships grown by docking to a given number of parts (15 unless told), every engine and cannon put
// into a group, loose parts topped up to 30, then A, B, X and Y held on every pad so that engines push and
// cannons fire cows. fillArena() makes it the worst arena the rules allow. setPad() hands a pad to someone
// else from then on (a computer player), whose buttons then replace the held ones.

#include <cstdint>
#include <memory>

#include "xinput/XInput.h"

class AppDelegate;
class HelloWorld;
class PadScript;
class VirtualPads;

class Fight {
public:
    /// A fight whose ships grow to `shipParts` parts each.
    explicit Fight(int shipParts = 15);
    /// Ends the game and the engine (Director, resources) so that another fight can start.
    ~Fight();
    Fight(const Fight&) = delete;
    Fight& operator=(const Fight&) = delete;

    /// Launches, grows the ships and starts the shooting; false with a line on standard error when the
    /// game does not start or the ships cannot be grown.
    bool start();
    /// One real frame (Director::runFrame) with the pads' events of that frame; `render` draws it too.
    void frame(bool render);
    /// Clears and presents an empty frame of the fight's window and waits until the rasteriser is done;
    /// returns its seconds.
    double emptyFrame();

    /// The game layer once started.
    HelloWorld* layer = nullptr;
    /// Frames run since the launch.
    int64_t frames() const { return frame_; }
    /// Parts in the smallest alive ship.
    int smallestShip() const;
    /// Ships alive now.
    int aliveShips() const;
    /// Parts in the alive ships together.
    int aliveShipParts() const;
    /// The id of the newest object in the world.
    uint64_t newestObject() const;
    /// Objects in the world now.
    int objectCount() const;
    /// Cows in play now.
    int cowCount() const;
    /// Tops the loose parts up to `looseParts` and the cows in play up to `cows` (fired by a cannon of the
    /// fight, then laid at rest in a grid over the arena), docks a part onto each alive ship smaller than
    /// the fight's size, puts the engines and cannons docked since into the groups held, and has a lost
    /// ship rebuilt in the next frame; bodies never sleep. The game's own bound retires the oldest cows.
    void fillArena(int looseParts, int cows);

    /// Pad `pad` (0 to 3) holds `state` from the next frame() on, in place of what it held.
    void setPad(int pad, const XINPUT_GAMEPAD& state);
    /// Whether fillArena() puts the engines and cannons a ship docks into the groups held (true), or
    /// leaves the groups to whoever plays the pads (false: computer players that group their own).
    bool groupDocked = true;

private:
    bool growShips();
    std::unique_ptr<PadScript> script_;
    std::unique_ptr<VirtualPads> pads_;
    std::unique_ptr<AppDelegate> app_;
    int64_t frame_ = 0;
    int shipParts_;
    int cowsLaid_ = 0;
    /// What each pad holds as far as setPad() knows: the four group buttons from the fire frame on.
    XINPUT_GAMEPAD held_[4] = {};
};
