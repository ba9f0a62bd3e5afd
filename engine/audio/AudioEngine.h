#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Limiter.h"

struct Mix_Chunk;

namespace cocos2d {

/// Sound effects through SDL2_mixer.
///
/// Scope: one output, opened once: the system's audio device, or a null device whose mix the caller
/// pulls into memory (for a recording of a run's sound, and for tests); effects loaded from resource
/// files (WAV or OGG) and kept until end(); a voice is one effect played once or looping on one channel
/// of a voice group, with a volume 0..1 and a pan -1 (left) .. 1 (right) that can change while it plays;
/// stopping a voice, which fades out over kStopFadeFrames so that nothing stops with a click (a loop also
/// fades in over as long, as it starts mid-wave); muting
/// everything. The pan is constant-power (the two sides' powers add up to the voice's whatever the pan)
/// and never takes the far side below kFarSideDb. A group holds a fixed number of channels and a play that
/// finds all of them busy is dropped, so that many events of one kind never stack up into a roar. Without an
/// audio device every call is silent and harmless. The master, raised by kMasterGain, goes through a peak
/// limiter at -1 dBFS (Limiter), so that voices that coincide never reach full scale. Not covered: music
/// streaming, pitch changes (a pitch is a file of its own), 3-D positions, recording from a microphone.
class AudioEngine {
public:
    /// Where the mix goes.
    enum class Output {
        /// The system's default audio device, mixed by SDL_mixer on its own thread.
        Device,
        /// No device: nothing is heard, and mixNull() hands the mix over frame by frame.
        Null,
    };

    static AudioEngine* getInstance();
    /// Stops every voice, frees the effects and closes the output; the next getInstance() starts afresh.
    static void end();

    /// Opens `output` at kSampleRate, 16-bit stereo. False, quietly, when there is no audio device (a
    /// headless machine): the engine then stays silent. Opening twice keeps the first output.
    bool open(Output output);
    bool isOpen() const { return _open; }
    Output output() const { return _output; }

    /// Loads the resource `file` once and returns its sound id; the same id for the same name later.
    /// -1 when nothing is open (quietly) or the file does not load (one line naming it).
    int preload(const std::string& file);
    /// A group of `channels` voices named `name`; returns its id, the same id for the same name later
    /// (its size as first given), or -1 when nothing is open.
    int addGroup(const std::string& name, int channels);
    /// Starts `sound` on a free channel of `group`; returns the voice (its channel), or -1 when the
    /// group is busy, the ids are unknown or nothing is open. Allocates nothing.
    int play(int sound, int group, float volume, float pan, bool loop = false);
    void setVolume(int voice, float volume);
    void setPan(int voice, float pan);
    /// Stops the voice: it is no longer playing, and fades out over kStopFadeFrames, after which its
    /// channel is free for the next play (until then the channel stays busy).
    void stop(int voice);
    bool isPlaying(int voice) const;
    /// Silences (or restores) the whole output; voices go on playing unheard.
    void setMuted(bool muted);
    bool isMuted() const { return _muted; }
    /// Holds every voice where it is (true), or lets them all go on (false): a looping voice stops
    /// sounding while the game is away, and picks up where it was.
    void setPaused(bool paused);
    bool isPaused() const { return _paused; }
    /// The loudness of the whole output, 0 (silent) to 1 (as mixed, the default); muting goes over it.
    void setMasterVolume(float volume);
    float masterVolume() const { return _masterVolume; }

    /// The null output only: mixes the next `frames` sample frames (kSampleRate per second) of what
    /// plays and appends them to `out`, interleaved left/right. The voices advance by as much. The mix
    /// follows SDL_mixer's own rules for each voice (the channel volume, the pan as a gain per side, the
    /// master volume); the voices are summed without clipping and the sum goes through the limiter.
    void mixNull(int frames, std::vector<int16_t>* out);
    /// The null output only: only the voices of `group` are heard (-1: every group, the default); the
    /// others go on unheard, as muted ones. For measuring one kind of sound within the whole mix.
    void setSoloGroup(int group) { _soloGroup = group; }
    /// The id of the group named `name`, or -1.
    int groupNamed(const std::string& name) const;

    /// The gains of the left and right side, 0..1, for a pan -1..1: constant power, the far side never
    /// below kFarSideDb (at the edge), both sides at -3 dB in the middle.
    static void panGains(float pan, float* left, float* right);

    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    /// The fade of a stopped voice: 15 ms.
    static constexpr int kStopFadeFrames = kSampleRate * 15 / 1000;
    /// The far side's gain at a pan of -1 or 1, in dB.
    static constexpr float kFarSideDb = -9.0f;
    /// The master's make-up gain before the limiter: +3.5 dB, so that voices at their set levels (a
    /// voice's volume cannot pass 1) give a whole fight its loudness.
    static constexpr float kMasterGain = 1.5f;

private:
    AudioEngine() = default;
    ~AudioEngine();

    struct Group {
        std::string name;
        int first;
        int count;
    };
    /// What the null output knows of each channel; the device keeps its own.
    struct Voice {
        Mix_Chunk* chunk = nullptr;
        uint32_t position = 0;  ///< in samples of the chunk (left and right count apart)
        bool loop = false;
        int volume = 128;  ///< 0..128
        int left = 255;    ///< 0..255
        int right = 255;   ///< 0..255
        /// Sample frames of the stop's fade still to play; -1 while not stopping.
        int fade = -1;
        /// Sample frames played of a loop's fade-in, up to kStopFadeFrames (where it is whole).
        int rise = kStopFadeFrames;
    };

    bool channelBusy(int channel) const;
    int groupOf(int channel) const;
    /// SDL_mixer's post-mix hook on the device: the limiter on what the device plays.
    static void limitDevice(void* engine, uint8_t* stream, int bytes);

    bool _open = false;
    bool _paused = false;
    float _masterVolume = 1.0f;
    Output _output = Output::Device;
    bool _muted = false;
    std::vector<std::string> _names;
    std::vector<Mix_Chunk*> _chunks;
    std::vector<Group> _groups;
    std::vector<Voice> _voices;
    /// Per channel: stopped and fading out (on the device, which keeps its own fade).
    std::vector<bool> _stopping;
    int _channels = 0;
    int _soloGroup = -1;
    Limiter _limiter;
    /// The null output's sum of voices before the limiter; its storage kept.
    std::vector<int32_t> _sum;
};

}  // namespace cocos2d
