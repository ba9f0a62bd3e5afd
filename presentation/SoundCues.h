#pragma once

#include <cstdint>
#include <vector>

class HelloWorld;

/// The game's sounds, cued by what each frame update did: a moo for a cow fired (thinned when cows fly
/// thick and fast), a crunch for every part put into the destruction queue (a heavier one for a heart,
/// and for the heart a self-destruct takes at once), a clunk for every loose part docked,
/// a chime for every ship that appears, the engine rumble of each ship while any of its engines fires
/// (louder with more of them, softer the more ships rumble at once), and a tick, a semitone higher each time,
/// for every ten frames START is held towards a self-destruct.
///
/// It only looks: after each frame update it compares the layer's rings, grids and players with what it
/// saw after the one before, and changes nothing of the game (no random draw, no object, no rule). Each
/// sound is panned by the horizontal place of its cause in the window; each kind has a few voices and
/// the rest of a burst is dropped. Without an open audio engine it stays silent. Allocates nothing
/// once warm.
class SoundCues {
public:
    SoundCues();
    /// Stops the engine rumbles.
    ~SoundCues();
    SoundCues(const SoundCues&) = delete;
    SoundCues& operator=(const SoundCues&) = delete;

    /// Plays what the frame update just run has caused. Call once after each frame update.
    void observe(HelloWorld& layer);

    /// The sound files the cues play, for the start-up check.
    static const char* const kFiles[];
    static const int kFileCount;
    /// Held frames of START between two ticks, and the number of ticks before the blast.
    static constexpr int kTickFrames = 10;
    static constexpr int kTicks = 11;
    /// The kinds of sound, each a voice group of the audio engine of that name.
    static constexpr int kKinds = 7;
    static const char* const kKindNames[kKinds];

private:
    float panAt(const HelloWorld& layer, float xMetres) const;

    int moo_, crunch_, heartCrunch_, clunk_, engineLoop_, chime_;
    int ticks_[kTicks];
    int cowVoices_, crunchVoices_, heartVoices_, clunkVoices_, chimeVoices_, tickVoices_, engineVoices_;
    /// The newest cow already mooed for.
    uint64_t lastCow_ = 0;
    /// Frames observed, and the one of the last moo.
    int64_t frames_ = 0, lastMoo_ = -1000;
    int lastMooVoice_ = -1;
    /// Per pad index: where its heart was last seen (metres), and whether its crunch was heard.
    float heartX_[4] = {};
    bool heartHeard_[4] = {};
    /// Ids, sorted, of the destruction queue and of the loose parts after the last frame.
    std::vector<uint64_t> queued_, loose_, scratch_;
    bool alive_[4] = {};
    int selfDestruct_[4] = {};
    /// The rumble voice of each pad index's ship, or -1.
    int rumble_[4] = {-1, -1, -1, -1};
    /// Per pad index, this frame: its engines firing, and their mean place (metres).
    int firing_[4] = {};
    float firingX_[4] = {};
};
