/*
 * Ties a lockstep session to the game's frame loop: a frame runs only when every slot's pads for
 * it are known, and the simulation reads those shared pads instead of the local devices.
 * admitFrame pumps the session, shows the lobby until the game runs, samples this machine's pads
 * its input delay ahead, and either holds the frame or feeds its pads to XInput. frameUpdated then
 * marks that frame as played and reports the state's hash. open comes first; attach gives the
 * scene the level is later added to. played_, running_ and sampledUpTo_ carry the progress from
 * one call to the next.
 */
#include "net/NetGame.h"

#include <cstdio>

#include "engine/labels/LabelTTF.h"
#include "engine/network/DatagramSocket.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/GameMode.h"
#include "game/HelloWorld.h"
#include "net/HostAddress.h"
#include "net/StateHash.h"
#include "presentation/PlayOverlay.h"
#include "xinput/XInput.h"

using namespace cocos2d;

namespace {

/// Frames a notice (someone joined or left) stays on the status line.
constexpr int kNoticeFrames = 300;

/// A name usable in a file name: letters, digits, '-' and '_' only.
std::string fileSafe(const std::string& name) {
    std::string out;
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    // An empty name would leave a gap in the file name, so it becomes "machine"; "Ann B." becomes
    // "Ann_B_".
    return out.empty() ? "machine" : out;
}

}  // namespace

NetGame::NetGame() = default;

NetGame::~NetGame() {
    // The director may already be gone at shutdown, and another gate may have been set since; the
    // gate is cleared only if it is still this object.
    if (Director* director = Director::peekInstance())
        if (director->getFrameGate() == this) director->setFrameGate(nullptr);
    // Balances the retain in attach.
    if (status_) status_->release();
    XInputSetFed(false);
}

// Finds a game first if a guest was given no address, then opens the session, then, on the host,
// sets up the ways for others to reach it. Returns false with the reason in `error` if the search
// or the session fails; a beacon that cannot open is not a failure.
bool NetGame::open(const Options& options, std::string* error) {
    options_ = options;
    // The host's mode is the game's: it goes to the guests in the start message.
    const GameMode& mode = GameMode::chosen();
    // 0 stands for a game that is not a match; buildLevel reads it back the same way on every
    // machine.
    options_.config.matchPoints = mode.match ? static_cast<uint8_t>(mode.matchPoints) : 0;
    // Must come before session_.open, because findGame writes the address and port it found into
    // the config that open uses.
    if (!options_.config.host && options_.config.address.empty() && !findGame(error)) return false;
    if (!session_.open(options_.config, error)) return false;
    // Done only once the session is open, so a failed open leaves the pads unfed; the destructor
    // turns it off again.
    XInputSetFed(true);
    if (options_.config.host) {
        // Takes the port from the session, not from the options: port 0 in the options means one
        // is assigned on opening.
        if (options_.portMapping) mapping_.reset(new PortMapping(session_.port()));
        if (options_.lanPort != 0) {
            beacon_.reset(new LanBeacon);
            std::string why;
            // Without it the game goes on; only the search from this network finds nothing.
            if (!beacon_->open(options_.lanPort, &why)) {
                std::fprintf(stderr, "%s: games on this network will not find this one: %s\n",
                             options_.program.c_str(), why.c_str());
                beacon_.reset();
            }
        }
        // With no mapping there is no outcome to wait for: the join address is made at once from
        // this machine's local address, and reachTold_ keeps tellReach from looking for an
        // outcome.
        if (!mapping_) {
            reachTold_ = true;
            PortMapping::Outcome none;
            none.lanAddress = cocos2d::network::DatagramSocket::localAddressTowards("239.255.255.250");
            joinAt_ = HostAddress::joinAddress(none, session_.port());
        }
    }
    return true;
}

// Searches the local network and puts the chosen game's address and port into options_.config.
// `line` serves both results: the reason when no game can be chosen, the line to print when one
// is.
bool NetGame::findGame(std::string* error) {
    // A lanPort of 0 makes a guest search on the default port, whereas on the host it means no
    // beacon at all.
    const uint16_t port = options_.lanPort ? options_.lanPort : LanDiscovery::kPort;
    std::vector<LanGame> games;
    if (!LanDiscovery::find(options_.lanTarget, port, LanDiscovery::kSearchMs, &games, error)) return false;
    LanGame chosen;
    std::string line;
    if (!LanDiscovery::choose(games, options_.config.version, &chosen, &line)) {
        *error = line;
        return false;
    }
    std::fprintf(stderr, "%s: %s\n", options_.program.c_str(), line.c_str());
    options_.config.address = chosen.address;
    options_.config.port = chosen.port;
    return true;
}

// Called on the host in each admitFrame: answers searches while the lobby is open, and reports the
// port mapping's result once.
void NetGame::tellReach() {
    if (beacon_ && session_.phase() == LockstepSession::Phase::Lobby) {
        LanGame game;
        game.port = session_.port();
        game.name = options_.config.name;
        // The name list includes the host, so three names mean two guests; an empty list would
        // give -1 and is held at 0.
        game.guests = static_cast<int>(session_.machineNames().size()) - 1;
        if (game.guests < 0) game.guests = 0;
        game.password = !options_.config.password.empty();
        game.version = options_.config.version;
        beacon_->answer(game);
    } else if (beacon_) {
        beacon_.reset();  // the game has begun: no more guests join from a search
    }
    if (reachTold_ || !mapping_) return;
    const PortMapping::Outcome outcome = mapping_->outcome();
    // Still undecided: reachTold_ stays false, so the next call asks again without holding up the
    // frame.
    if (outcome.state == PortMapping::State::Asking) return;
    reachTold_ = true;
    joinAt_ = HostAddress::joinAddress(outcome, session_.port());
    std::fprintf(stderr, "%s: %s\n", options_.program.c_str(),
                 HostAddress::describe(outcome, session_.port()).c_str());
}

void NetGame::attach(Scene* scene) {
    scene_ = scene;
    status_ = LabelTTF::create("", "Helvetica", 20, Size::ZERO, TextHAlignment::CENTER, TextVAlignment::TOP);
    if (!status_) return;
    // Keeps the label alive apart from the scene, since later calls go on using status_; the
    // destructor releases it.
    status_->retain();
    const Size size = Director::getInstance()->getWinSize();
    status_->setAnchorPoint(Vec2(0.5f, 1.0f));
    status_->setPosition(Vec2(size.width / 2, size.height - 10.0f));
    scene->addChild(status_, 100);
}

void NetGame::showStatus(const std::string& text) {
    // Callers pass a text on nearly every frame; comparing first means the label is set, and
    // statusShown called, only on a change.
    if (text == shown_) return;
    shown_ = text;
    if (status_) status_->setString(text);
    if (statusShown) statusShown(text);
}

void NetGame::tellNotices() {
    for (const std::string& line : session_.takeNotices()) {
        std::fprintf(stderr, "%s: %s\n", options_.program.c_str(), line.c_str());
        // The lobby's line is written anew every frame: what the host refuses goes at its end.
        if (line.rfind("refusing ", 0) == 0) {
            refusal_ = line;
            refusalFrames_ = kNoticeFrames;
        }
        // In the lobby the status line is rewritten each frame, so a notice goes there only in a
        // running game. If several arrive together, the last one stays.
        if (status_ && session_.phase() == LockstepSession::Phase::Running) {
            showStatus(line);
            noticeFrames_ = kNoticeFrames;
        }
    }
}

// Reads this machine's pads for frames first..last, one frame after another (the same state for each
// from real pads; a pad script moves on frame by frame).
void NetGame::sampleLocal(int64_t firstFrame, int64_t lastFrame) {
    // Both ends are included, and a range whose last frame is below its first does nothing. Going
    // upwards one by one keeps the session's rule that each frame is submitted once, in increasing
    // order.
    for (int64_t frame = firstFrame; frame <= lastFrame; ++frame) {
        if (beforeSampling) beforeSampling(frame);
        NetPad local[4];
        for (int pad = 0; pad < 4; ++pad) {
            XINPUT_STATE state = {};
            local[pad].connected = XInputReadDevice(static_cast<DWORD>(pad), &state) == ERROR_SUCCESS;
            // A missing pad is still submitted, as an unconnected one with its default state.
            if (!local[pad].connected) continue;
            local[pad].pad = state.Gamepad;
            // The rules never read the thumb-stick buttons; they do not travel.
            local[pad].pad.wButtons &=
                static_cast<WORD>(~(XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB));
        }
        session_.submit(frame, local);
        sampledUpTo_ = frame;
    }
}

// Reports the connected pads to the session and returns whether START has just gone down. Pads 0
// and 2 connected give the mask 1 + 4 = 5.
bool NetGame::readLobbyPads() {
    if (beforeSampling) beforeSampling(0);
    uint8_t mask = 0;
    bool start = false;
    for (int pad = 0; pad < 4; ++pad) {
        XINPUT_STATE state = {};
        if (XInputReadDevice(static_cast<DWORD>(pad), &state) != ERROR_SUCCESS) continue;
        mask |= static_cast<uint8_t>(1u << pad);
        start = start || (state.Gamepad.wButtons & XINPUT_GAMEPAD_START);
    }
    session_.setLocalPads(mask);
    // True only on the call where START goes from up on all pads to down on at least one, so
    // holding it counts as one press.
    const bool pressed = start && !startPressed_;
    startPressed_ = start;
    return pressed;
}

void NetGame::lobby() {
    const bool pressed = readLobbyPads();

    const std::vector<std::string>& names = session_.machineNames();
    const std::vector<uint16_t>& trips = session_.machineRoundTrips();
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        // The pad counts and round trips are separate lists from the names, so each index is
        // checked before use.
        const int pads = i < session_.machinePads().size() ? session_.machinePads()[i] : 0;
        list += (i ? ", " : "") + names[i] + " (" + std::to_string(pads) + (pads == 1 ? " pad" : " pads") +
                (i > 0 && i < trips.size() ? ", " + std::to_string(trips[i]) + " ms" : std::string()) + ")";
    }
    const int guests = static_cast<int>(names.size()) - 1;
    if (session_.isHost()) {
        const bool autoStart = options_.startWithGuests > 0 && guests >= options_.startWithGuests;
        // The request is remembered because start() can refuse while round trips are still being
        // measured; it is then tried again on each call without another press.
        if (pressed && guests > 0) startAsked_ = true;
        if ((startAsked_ || autoStart) && session_.start()) return;
        // Counts lobby calls: a refusal stays at the end of the line for 300 of them, and a newer
        // one starts the count again.
        if (refusalFrames_ > 0 && --refusalFrames_ == 0) refusal_.clear();
        showStatus("Hosting on port " + std::to_string(session_.port()) +
                   (joinAt_.empty() ? std::string() : " (join at " + joinAt_ + ")") + ". Joined: " + list +
                   (guests == 0                ? ". Waiting for players to join"
                    : startAsked_ || autoStart ? ". Measuring round trips..."
                                               : ". START begins the game") +
                   (refusal_.empty() ? std::string() : ". The host is " + refusal_));
    } else if (session_.phase() == LockstepSession::Phase::Connecting || names.empty()) {
        // Connecting, or connected with the host's first list of who has joined still on its way.
        showStatus("Joining " + options_.config.address + ":" + std::to_string(options_.config.port) + "...");
    } else {
        showStatus("Joined: " + list + ". Waiting for the host to start");
    }
}

// Gives the game the agreed pads of `frame`, which must be known, and records the same states.
// With two slots in play, pads 2 and 3 are fed as unconnected, so no state from an earlier feed
// lingers.
void NetGame::feed(int64_t frame) {
    NetPad pads[kNetSlots];
    const int slots = static_cast<int>(session_.slots().size());
    for (int s = 0; s < kNetSlots; ++s) {
        pads[s] = s < slots ? session_.state(frame, s) : NetPad{};
        XInputFeed(static_cast<DWORD>(s), pads[s].connected, pads[s].pad);
    }
    record_.record(frame, pads, slots);
}

bool NetGame::buildLevel() {
    // Frame 0's pads and the host's mode are put in place before the layer is created, so that its
    // setup finds the same input and mode on every machine.
    feed(0);
    // Every machine plays the host's mode.
    GameMode::chosen().match = session_.matchPoints() > 0;
    if (session_.matchPoints() > 0) GameMode::chosen().matchPoints = session_.matchPoints();
    layer_ = HelloWorld::create();
    if (!layer_) {
        failed_ = true;
        failure_ = "cannot start: the game layer could not be set up";
        session_.leave(failure_);
        return false;
    }
    PlayOverlay::attachTo(layer_);
    layer_->addToScene(scene_);
    // Setting up the level counts as playing frame 0; its hash lets machines that already differ
    // at the start be told apart.
    session_.played(0);
    session_.reportHash(0, StateHash::of(*layer_));
    return true;
}

// Tells the player once why the game ended, although admitFrame and frameUpdated may both call it
// repeatedly. After a desync it also writes the pads played here, with a header saying how to
// replay them; if that fails, the error is printed instead.
void NetGame::reportEnd() {
    if (endReported_) return;
    endReported_ = true;
    if (session_.desyncFrame() >= 0) {
        // The name in the host's table, told apart from any other machine's (two guests left with the
        // default name on one computer would otherwise write one file).
        const std::vector<std::string>& names = session_.machineNames();
        const size_t local = static_cast<size_t>(session_.localMachine());
        const std::string name = local < names.size() ? names[local] : options_.config.name;
        const std::string path = options_.recordsDir + "/desync-frame" +
                                 std::to_string(session_.desyncFrame()) + "-" + fileSafe(name) + ".pads";
        std::string header = "# The pads of a networked game that went apart at frame " +
                             std::to_string(session_.desyncFrame()) + ", as " + name +
                             " played them (slot s is pad s).\n# Replay: glimmerhull-sim --pads " + path +
                             " --frames " + std::to_string(played_) + " --trace -\n";
        // The mode the game was played in, so that the record replays it.
        header += (layer_ ? layer_->mode : GameMode::chosen()).recordLine() + "\n";
        std::string error;
        if (record_.write(path, header, &error)) {
            recordsPath_ = path;
            std::fprintf(stderr, "%s: %s; pad records written to %s\n", options_.program.c_str(),
                         endLine().c_str(), path.c_str());
        } else {
            std::fprintf(stderr, "%s: %s; %s\n", options_.program.c_str(), endLine().c_str(), error.c_str());
        }
    } else if (!endLine().empty()) {
        std::fprintf(stderr, "%s: %s\n", options_.program.c_str(), endLine().c_str());
    }
    showStatus(endLine().empty() ? "The game is over" : "Game over: " + endLine());
}

// Decides whether the next frame may run now. True means its pads are fed and `dt` is set, and
// frameUpdated is to follow once it has run; false means nothing is to be simulated on this call.
bool NetGame::admitFrame(float* dt) {
    // The pads go into the hello a guest sends once connected, so they are read before any pump.
    if (session_.phase() == LockstepSession::Phase::Connecting) readLobbyPads();
    session_.pump(0);
    tellNotices();
    if (session_.isHost()) tellReach();
    if (over()) {
        reportEnd();
        return false;
    }
    if (session_.phase() != LockstepSession::Phase::Running) {
        // Outside a running game there is no frame to hurry for, so this pump may wait up to
        // waitMs for a message. It can also end the session, hence the second check of over().
        session_.pump(options_.waitMs);
        if (over()) {
            reportEnd();
            return false;
        }
        lobby();
        // The host's start() inside lobby() may just have begun the game; then this same call goes
        // on to frame 0.
        if (session_.phase() != LockstepSession::Phase::Running) return false;
    }
    // Within a burst the start time is kept, so the time limit in moreUpdates covers the whole run
    // of frames, not each one.
    if (!inBurst_) burstBegan_ = std::chrono::steady_clock::now();
    // Joining again: the host's record is replayed while the others play on, and so are the frames up to
    // the one the host names for this machine's slots to play again; its pads are sampled from there.
    const int64_t resume = session_.resumeFrame();
    if (resume != 0 && !catchUpTold_) {
        catchUpTold_ = true;
        catchUpBegan_ = std::chrono::steady_clock::now();
        std::fprintf(stderr, "%s: catching up with the game: replaying %lld frames\n",
                     options_.program.c_str(), static_cast<long long>(session_.catchUpEnd()));
    }
    // Frames before the resume frame are not this machine's to sample. If the host names 5000,
    // sampledUpTo_ becomes 4999; with a delay of 4, sampling starts when frame 4996 is up, with
    // 5000 itself.
    if (resume > 0 && sampledUpTo_ < resume - 1) sampledUpTo_ = resume - 1;
    // resumeFrame() is -1 while the host has yet to name the frame, and nothing is sampled until
    // then; 0 (not joining again) and a named frame both allow it.
    const bool sampling = resume >= 0;
    if (!layer_) {
        // Frames 0 to the input delay are all played with the pads as they are at the start.
        if (sampling && sampledUpTo_ < 0) sampleLocal(0, session_.inputDelay());
        if (!session_.known(0)) session_.pump(options_.waitMs);
        if (!session_.known(0)) {
            showStatus("Starting: waiting for " + session_.waitingFor(0));
            return false;
        }
        showStatus("");
        // Creating the layer is frame 0 itself, so there is no update to admit on this call,
        // whether or not it succeeded.
        buildLevel();
        return false;
    }
    const int64_t frame = played_ + 1;
    // A larger delay from this frame on leaves frames between those sampled: each gets its own sample.
    if (sampling && sampledUpTo_ < frame + session_.inputDelay())
        sampleLocal(sampledUpTo_ + 1, frame + session_.inputDelay());
    // This machine's own pads are submitted above before any waiting here, so that it does not
    // hold back the states others need.
    if (!session_.known(frame)) session_.pump(options_.waitMs);
    if (!session_.known(frame)) {
        if (over()) {
            reportEnd();
            return false;
        }
        // heldFrames_ counts every held call, waits_ only each unbroken stretch: five held calls
        // in a row add 5 and 1.
        ++heldFrames_;
        if (!wasHeld_) ++waits_;
        wasHeld_ = true;
        showStatus("waiting for " + session_.waitingFor(frame));
        return false;
    }
    wasHeld_ = false;
    if (session_.catchingUp()) {
        // Rounded down to a hundred (1234 shows as 1200), so that the label is not set again for
        // each replayed frame.
        showStatus("Catching up with the game: frame " + std::to_string(frame - frame % 100) + " of " +
                   std::to_string(session_.catchUpEnd()));
    } else if (noticeFrames_ > 0) {
        // Counts frames admitted, not time; the line is cleared when the count reaches 0.
        if (--noticeFrames_ == 0) showStatus("");
    } else {
        showStatus("");
    }
    feed(frame);
    *dt = static_cast<float>(Director::getInstance()->getAnimationInterval());
    // Marks the frame as admitted but not yet played; played_ moves on only in frameUpdated.
    running_ = frame;
    return true;
}

void NetGame::frameUpdated() {
    // Nothing was admitted since the last call, so there is no frame to count or hash.
    if (running_ < 0 || !layer_) return;
    played_ = running_;
    running_ = -1;
    session_.played(played_);
    // Must follow the update and come before the next one: the hash has to describe the state
    // after exactly this frame to be comparable with the other machines'.
    session_.reportHash(played_, StateHash::of(*layer_));
    // The next frame is the first this machine's slots play again, so the catch-up is over.
    if (played_ + 1 == session_.resumeFrame()) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - catchUpBegan_).count();
        std::fprintf(stderr, "%s: caught up with the game at frame %lld in %.2f s; playing on\n",
                     options_.program.c_str(), static_cast<long long>(session_.resumeFrame()), seconds);
        showStatus("");
    }
    if (over()) reportEnd();
}

// Allows further frames at once while catching up, until catchUpMs have passed since the burst
// began; 0 turns bursts off. The time is checked between frames, so the last one may run past the
// limit. Once this returns false, the next admitFrame starts a new burst.
bool NetGame::moreUpdates() {
    inBurst_ = session_.catchingUp() && options_.catchUpMs > 0 &&
               std::chrono::steady_clock::now() - burstBegan_ < std::chrono::milliseconds(options_.catchUpMs);
    return inBurst_;
}
