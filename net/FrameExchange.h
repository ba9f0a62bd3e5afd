#pragma once

// The exchange of pad states frame by frame in a lockstep game: each machine's own pads for a frame go to
// the host, which gathers every slot's state and sends the whole frame to every guest; what is not
// acknowledged goes again. It keeps the window of frames not played yet, the history kept for sending
// again, the host's record of every complete frame (for a machine joining again) and a returning guest's
// replay of it (CatchUp). A frame is known on the host when every slot's state has come in, on a guest
// when the host's frame has come. Who is in the game, the slot table and the input delay are the
// session's (SessionState); this class checks every Input and Frame it is given and says why it drops
// one. Main thread only.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "net/CatchUp.h"
#include "net/NetMessage.h"
#include "net/PadRecord.h"
#include "net/SessionState.h"

class FrameExchange {
public:
    using Clock = std::chrono::steady_clock;

    /// Frames ahead of the next frame to play that are accepted.
    static constexpr int64_t kWindow = 128;
    /// Frames kept for sending again.
    static constexpr int64_t kHistory = 256;

    explicit FrameExchange(SessionState& session);

    // Host --------------------------------------------------------------------------------------
    /// `machine`'s Input; false with `why` when it fails a check.
    bool hostInput(int machine, const NetMessage& m, std::string* why);
    /// Completes every frame whose slots have all come, up to what every machine has room for, and sends
    /// the new frames (or marks them due).
    void completeFrames();
    /// `machine` has gone: its slots play released pads from the first frame not complete yet, which is
    /// returned.
    int64_t release(int machine);
    /// `machine` plays its slots again from `at` (not before the first frame not complete yet); until then
    /// they go on released.
    void reopen(int machine, int64_t at);
    /// Frames below this may be sent to `machine`, whose ring holds kWindow frames from the next frame it
    /// plays.
    int64_t sendLimit(int machine) const;
    /// Whether slot `slot`'s state for `frame` has come.
    bool slotKnown(int64_t frame, size_t slot) const;
    /// Every frame completed so far.
    const PadRecord& record() const { return completed_; }
    /// The names of the machines whose states for `frame` are still missing, joined by ", ".
    std::string hostWaitingFor(int64_t frame) const;

    // Guest -------------------------------------------------------------------------------------
    /// The host's Frame; false with `why` when it fails a check.
    bool guestFrame(const NetMessage& m, std::string* why);
    /// Joining again: the host's record is replayed up to `end`...
    void rejoinAt(int64_t end);
    /// ...and on up to a later `end`, with the frames the others played meanwhile...
    void replayTo(int64_t end);
    /// ...until the host names the frame `at` this machine's slots play again from: the frames from the
    /// end of the record to it come as every guest's do.
    void resumeAt(int64_t at);
    CatchUp& catchUp() { return catchUp_; }
    const CatchUp& catchUp() const { return catchUp_; }

    // Both --------------------------------------------------------------------------------------
    /// Sends what is due at `now`: frames to each guest (host), this machine's pads and acknowledgements
    /// (guest).
    void sendDue(Clock::time_point now);
    /// The states of this machine's pads (by local index) for `frame`.
    void submit(int64_t frame, const NetPad local[4]);
    bool known(int64_t frame) const;
    const NetPad& state(int64_t frame, int slot) const;
    /// The game has played `frame`: the next frame to play moves on (and the replay with it).
    void advance(int64_t frame);
    /// The next frame the game will play.
    int64_t next() const { return next_; }
    /// Host: frames below this are complete and sent; guest: have come.
    int64_t completeUpTo() const { return completeUpTo_; }
    /// For reading an Input from `machine` (host) or a Frame (guest, `machine` 0) written against the frame
    /// before its first: that frame's pads of the message's slots, as this machine has them. False when it
    /// has not got them (any more).
    bool baseFor(int machine, const NetMessage& header, std::vector<NetPad>* base) const;
    bool inWindow(int64_t frame) const { return frame >= next_ && frame < next_ + kWindow; }

private:
    /// A frame's pads kept to be sent again until acknowledged: the host's complete frames, a
    /// guest's own slots.
    struct History {
        int64_t frame = -1;
        NetPad pads[kNetSlots];
    };
    struct FrameSlots {
        int64_t frame = -1;
        uint8_t have = 0;  // bit s: slot s known
        NetPad pads[kNetSlots];
    };

    FrameSlots& slotsOf(int64_t frame);
    const FrameSlots* findFrame(int64_t frame) const;
    /// Host: frames below this may be completed and sent to every machine still in the game.
    int64_t completeLimit() const;
    /// Host: sends `machine` the frames it lacks (at least the last, for the acknowledgement).
    void sendFrames(int machine);
    /// Guest: sends the host this machine's pad states it lacks.
    void sendInputs();
    /// Host: how long messages of frames to `machine` wait to go together: two frames where its own input
    /// delay leaves a frame to spare beyond its round trip, else one.
    Clock::duration batchTime(int machine) const;
    /// Host: notes whether `machine`'s pad states for frame `frame`, come now, are late.
    void judgeLateness(int machine, int64_t frame);

    SessionState& s_;
    /// Host: from which frame each slot is released because its machine has gone, -1 while it plays; and
    /// the frame it plays again from once its machine has come back, -1 while that is not known.
    int64_t releasedFrom_[kNetSlots] = {-1, -1, -1, -1};
    int64_t reopenAt_[kNetSlots] = {-1, -1, -1, -1};
    /// Host: every frame completed so far, for a machine joining again.
    PadRecord completed_;
    /// Guest joining again: the host's record, replayed.
    CatchUp catchUp_;

    std::vector<FrameSlots> frames_;  // a ring of kWindow frames
    int64_t next_ = 0;                // the next frame the game will play
    int64_t completeUpTo_ = 0;        // host: frames below this are complete and sent; guest: have come
    std::vector<History> history_ = std::vector<History>(static_cast<size_t>(kHistory));
    /// Guest: the host's frames as they came, the base its messages are written against.
    std::vector<History> hostFrames_ = std::vector<History>(static_cast<size_t>(kHistory));
    /// Host: the first frame each machine was sent in Frame messages (0, or where it joined again): the
    /// frames before it it has from the record, and no message is written against them.
    int64_t framesFrom_[kNetMaxMachines] = {};
    /// Guest: the latest frame of its own pads, the first the host lacks, and whether frames came
    /// since the host was last told how far this machine has them.
    int64_t ownUpTo_ = -1;
    int64_t hostNeeds_ = 0;
    bool ackDue_ = false;
    Clock::time_point lastBatch_;
    /// Host: when each frame kept for sending again was completed (and first sent), for judging how late
    /// a machine's pads come.
    std::vector<Clock::time_point> completedAt_ =
        std::vector<Clock::time_point>(static_cast<size_t>(kHistory));
};
