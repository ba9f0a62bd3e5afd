#pragma once

// A game played over the network in lockstep: the frame gate that runs the Director's updates only for
// frames every machine agrees on. Before each frame it sends this machine's pads (sampled `inputDelay`
// frames ahead), and lets the frame run only once every slot's state for it is known, feeding those
// states to the XInput layer so the game's rules read them as pads 0..3; meanwhile it holds the frame
// back (the scene still draws) and shows "waiting for NAME". The level is built once frame 0's states
// are known, so every machine sets up the same players. Every frame runs with the fixed animation
// interval as its `dt`, so no machine's frame time changes the game. Every 60 frames the simulation's
// hash goes to the others; a mismatch ends the game everywhere and writes this machine's pad records as
// a pad script the simulator replays. The lobby (who has joined, START on the host's pads to begin) and
// the end of the game are shown in one line at the top of the window. A machine joining a game again
// replays the host's record up to the present frame, faster than real time and saying how far it is,
// then plays on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/FrameGate.h"
#include "net/LanDiscovery.h"
#include "net/LockstepSession.h"
#include "net/PadRecord.h"
#include "net/PortMapping.h"

namespace cocos2d {
class LabelTTF;
class Scene;
}  // namespace cocos2d

class HelloWorld;

class NetGame : public cocos2d::FrameGate {
public:
    struct Options {
        LockstepConfig config;
        /// Host: start by itself once this many guests have joined; 0 waits for START on a host pad.
        int startWithGuests = 0;
        /// Where pad records go when the game goes apart.
        std::string recordsDir = ".";
        /// Milliseconds a held frame may wait for the network before it gives up its turn (0 for the
        /// game, whose main loop paces frames itself; the simulator waits a little instead of spinning).
        uint32_t waitMs = 0;
        /// Starts every line written to standard error.
        std::string program = "glimmerhull";
        /// Joining a game again, the frames replayed run several to a Director frame for up to this many
        /// ms of each (the window still draws and shows how far it is); 0 runs one frame each, as the
        /// simulator does, which runs frames as fast as it can and traces every one.
        uint32_t catchUpMs = 0;
        /// Host: ask the home router to forward the port (off in tests, which must not talk to a router).
        bool portMapping = false;
        /// Host: answer searches from this network on this UDP port while waiting for guests (0: none).
        uint16_t lanPort = 0;
        /// Guest with no address: where the search for games goes (the network's broadcast, or a
        /// test's own address), on lanPort or LanDiscovery::kPort when that is 0.
        std::string lanTarget = "255.255.255.255";
    };

    NetGame();
    ~NetGame() override;
    NetGame(const NetGame&) = delete;
    NetGame& operator=(const NetGame&) = delete;

    /// Hosts or joins; false with one line in `error`. Turns XInput's feeding on.
    bool open(const Options& options, std::string* error);
    /// Puts the status line into `scene` (the running scene, where the level goes once built).
    void attach(cocos2d::Scene* scene);

    bool admitFrame(float* dt) override;
    void frameUpdated() override;
    bool moreUpdates() override;

    /// Called with a frame number just before this machine's pads are read for it (the simulator plays
    /// its pad script up to there).
    std::function<void(int64_t frame)> beforeSampling;
    /// Called with each new text of the status line at the top of the window (empty when it is cleared).
    std::function<void(const std::string& text)> statusShown;

    /// The game layer once the level is built, else null.
    HelloWorld* layer() const { return layer_; }
    /// Frame updates run so far.
    int64_t framesPlayed() const { return played_; }
    /// The game has ended here (endLine() says why, empty for a run that simply finished).
    bool over() const { return session_.phase() == LockstepSession::Phase::Ended || failed_; }
    const std::string& endLine() const { return failed_ ? failure_ : session_.endLine(); }
    /// Once over: says why on standard error and in the window, writing the pad records after a desync.
    /// Only the first call does anything; admitFrame() calls it too.
    void reportEnd();
    /// Where the pad records were written after a desync, else empty.
    const std::string& recordsPath() const { return recordsPath_; }
    LockstepSession& session() { return session_; }
    /// Every slot's pads as the game played them, frame by frame.
    const PadRecord& record() const { return record_; }

    /// Frames held back, and how many separate waits they made, since the level was built.
    uint64_t heldFrames() const { return heldFrames_; }
    uint64_t waits() const { return waits_; }

private:
    void lobby();
    /// Reads which pads are connected (told to the session); true when START was just pressed on one.
    bool readLobbyPads();
    void sampleLocal(int64_t firstFrame, int64_t lastFrame);
    void feed(int64_t frame);
    bool buildLevel();
    void showStatus(const std::string& text);
    void tellNotices();
    /// Host: tells once how friends reach it, when the router has answered; answers the searches.
    void tellReach();
    /// Guest with no address: finds the one game on this network; false with one line in `error`.
    bool findGame(std::string* error);

    Options options_;
    LockstepSession session_;
    PadRecord record_;
    cocos2d::Scene* scene_ = nullptr;
    cocos2d::LabelTTF* status_ = nullptr;
    std::string shown_;
    HelloWorld* layer_ = nullptr;
    int64_t played_ = 0;
    int64_t sampledUpTo_ = -1;
    /// Joining again: the player has been told the game is being caught up with.
    bool catchUpTold_ = false;
    int64_t running_ = -1;  // the frame admitted and being updated, or -1
    bool startPressed_ = false;
    /// Host: START was pressed; the game starts once the round trips are measured.
    bool startAsked_ = false;
    bool wasHeld_ = false;
    bool endReported_ = false;
    bool failed_ = false;
    std::string failure_;
    std::string recordsPath_;
    uint64_t heldFrames_ = 0;
    uint64_t waits_ = 0;
    int noticeFrames_ = 0;
    /// Joining again: when the replay began, and when the current Director frame's updates began.
    std::chrono::steady_clock::time_point catchUpBegan_, burstBegan_;
    bool inBurst_ = false;
    /// Host: the last line on what it refuses, shown in the lobby for a while.
    std::string refusal_;
    int refusalFrames_ = 0;
    /// Host: the router's mapping of the port (removed with it), the answers to searches, and the
    /// address friends join at as the lobby shows it.
    std::unique_ptr<PortMapping> mapping_;
    std::unique_ptr<LanBeacon> beacon_;
    bool reachTold_ = false;
    std::string joinAt_;
};
