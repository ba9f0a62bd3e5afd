#include "engine/audio/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/platform/FileUtils.h"
#include "engine/platform/QuietStderr.h"

namespace cocos2d {

namespace {

AudioEngine* g_audio = nullptr;
/// Sample frames SDL_mixer mixes at a time on the device: about 23 ms at 44.1 kHz.
constexpr int kDeviceChunk = 1024;

int volumeByte(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

/// The pan's gains as SDL_mixer's bytes 0..255.
void panBytes(float pan, int* left, int* right) {
    float l = 1.0f, r = 1.0f;
    AudioEngine::panGains(pan, &l, &r);
    *left = static_cast<int>(std::lround(255.0f * l));
    *right = static_cast<int>(std::lround(255.0f * r));
}

}  // namespace

void AudioEngine::panGains(float pan, float* left, float* right) {
    // The angle runs over a quarter circle less the part where the far side would fall below its floor:
    // sin(edge) is the floor's gain, and cos^2 + sin^2 = 1 keeps the power whole.
    const float edge = std::asin(std::pow(10.0f, kFarSideDb / 20.0f));
    const float quarter = 1.5707964f;
    const float t = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) / 2.0f;
    const float angle = edge + t * (quarter - 2.0f * edge);
    *left = std::cos(angle);
    *right = std::sin(angle);
}

AudioEngine* AudioEngine::getInstance() {
    if (!g_audio) g_audio = new AudioEngine();
    return g_audio;
}

void AudioEngine::end() {
    delete g_audio;
    g_audio = nullptr;
}

AudioEngine::~AudioEngine() {
    if (!_open) return;
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    for (Mix_Chunk* chunk : _chunks)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioEngine::open(Output output) {
    if (_open) return true;
    // A machine without sound is no error: the sound libraries' complaints about missing cards (ALSA
    // writes several lines) are not shown.
    const QuietStderr quiet;
    // The null output must not reach a real device, whatever the environment asks for.
    if (output == Output::Null) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (output == Output::Null) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!started) return false;
    // No changes allowed: the null output's mix is read as 16-bit stereo at kSampleRate.
    if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, kChannels, kDeviceChunk, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(0);
    Mix_MasterVolume(MIX_MAX_VOLUME);
    _limiter.setInputGain(kMasterGain);
    if (output == Output::Device) Mix_SetPostMix(&AudioEngine::limitDevice, this);
    _open = true;
    _output = output;
    return true;
}

int AudioEngine::preload(const std::string& file) {
    if (!_open) return -1;
    for (size_t i = 0; i < _names.size(); ++i)
        if (_names[i] == file) return static_cast<int>(i);
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        std::fprintf(stderr, "%s: the sound file is missing\n", file.c_str());
        return -1;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        std::fprintf(stderr, "%s: cannot load the sound: %s\n", file.c_str(), Mix_GetError());
        return -1;
    }
    _names.push_back(file);
    _chunks.push_back(chunk);
    return static_cast<int>(_chunks.size() - 1);
}

int AudioEngine::addGroup(const std::string& name, int channels) {
    if (!_open || channels <= 0) return -1;
    for (size_t i = 0; i < _groups.size(); ++i)
        if (_groups[i].name == name) return static_cast<int>(i);
    _groups.push_back(Group{name, _channels, channels});
    _channels += channels;
    Mix_AllocateChannels(_channels);
    _voices.resize(static_cast<size_t>(_channels));
    _stopping.resize(static_cast<size_t>(_channels), false);
    return static_cast<int>(_groups.size() - 1);
}

int AudioEngine::groupNamed(const std::string& name) const {
    for (size_t i = 0; i < _groups.size(); ++i)
        if (_groups[i].name == name) return static_cast<int>(i);
    return -1;
}

int AudioEngine::groupOf(int channel) const {
    for (size_t i = 0; i < _groups.size(); ++i)
        if (channel >= _groups[i].first && channel < _groups[i].first + _groups[i].count)
            return static_cast<int>(i);
    return -1;
}

bool AudioEngine::channelBusy(int channel) const {
    if (_output == Output::Null) return _voices[static_cast<size_t>(channel)].chunk != nullptr;
    return Mix_Playing(channel) != 0;
}

bool AudioEngine::isPlaying(int voice) const {
    if (!_open || voice < 0 || voice >= _channels || !channelBusy(voice)) return false;
    if (_output == Output::Null) return _voices[static_cast<size_t>(voice)].fade < 0;
    return !_stopping[static_cast<size_t>(voice)];
}

int AudioEngine::play(int sound, int group, float volume, float pan, bool loop) {
    if (!_open || sound < 0 || sound >= static_cast<int>(_chunks.size()) || group < 0 ||
        group >= static_cast<int>(_groups.size()))
        return -1;
    const Group& g = _groups[static_cast<size_t>(group)];
    int channel = -1;
    for (int c = g.first; c < g.first + g.count && channel < 0; ++c)
        if (!channelBusy(c)) channel = c;
    if (channel < 0) return -1;  // the group is busy: dropped

    Mix_Chunk* chunk = _chunks[static_cast<size_t>(sound)];
    if (_output == Output::Null) {
        Voice& v = _voices[static_cast<size_t>(channel)];
        v = Voice{};
        v.chunk = chunk;
        v.loop = loop;
        v.rise = loop ? 0 : kStopFadeFrames;
    } else if ((loop ? Mix_FadeInChannel(channel, chunk, -1, kStopFadeFrames * 1000 / kSampleRate)
                     : Mix_PlayChannel(channel, chunk, 0)) < 0) {
        return -1;
    }
    _stopping[static_cast<size_t>(channel)] = false;
    setVolume(channel, volume);
    setPan(channel, pan);
    return channel;
}

void AudioEngine::setVolume(int voice, float volume) {
    if (!_open || voice < 0 || voice >= _channels) return;
    if (_output == Output::Null)
        _voices[static_cast<size_t>(voice)].volume = volumeByte(volume);
    else
        Mix_Volume(voice, volumeByte(volume));
}

void AudioEngine::setPan(int voice, float pan) {
    if (!_open || voice < 0 || voice >= _channels) return;
    int left = 255, right = 255;
    panBytes(pan, &left, &right);
    if (_output == Output::Null) {
        _voices[static_cast<size_t>(voice)].left = left;
        _voices[static_cast<size_t>(voice)].right = right;
    } else {
        Mix_SetPanning(voice, static_cast<Uint8>(left), static_cast<Uint8>(right));
    }
}

void AudioEngine::stop(int voice) {
    if (!isPlaying(voice)) return;
    if (_output == Output::Null) {
        _voices[static_cast<size_t>(voice)].fade = kStopFadeFrames;
    } else {
        _stopping[static_cast<size_t>(voice)] = true;
        Mix_FadeOutChannel(voice, kStopFadeFrames * 1000 / kSampleRate);
    }
}

void AudioEngine::setPaused(bool paused) {
    _paused = paused;
    if (!_open || _output != Output::Device) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

void AudioEngine::setMasterVolume(float volume) {
    _masterVolume = std::clamp(volume, 0.0f, 1.0f);
    if (_open) Mix_MasterVolume(_muted ? 0 : volumeByte(_masterVolume));
}

void AudioEngine::setMuted(bool muted) {
    _muted = muted;
    if (_open) Mix_MasterVolume(muted ? 0 : volumeByte(_masterVolume));
}

void AudioEngine::limitDevice(void* engine, uint8_t* stream, int bytes) {
    // On SDL_mixer's thread, after it has summed the channels: only the limiter's own state is touched.
    static_cast<AudioEngine*>(engine)->_limiter.processInPlace(
        reinterpret_cast<int16_t*>(stream), bytes / static_cast<int>(sizeof(int16_t) * kChannels));
}

void AudioEngine::mixNull(int frames, std::vector<int16_t>* out) {
    if (frames <= 0) return;
    const size_t start = out->size();
    out->resize(start + static_cast<size_t>(frames) * kChannels, 0);
    if (!_open || _output != Output::Null || _paused) return;  // paused voices keep their places
    _sum.assign(static_cast<size_t>(frames) * kChannels, 0);
    int32_t* mix = _sum.data();
    // Muted voices still advance: they go on playing unheard, as on the device.
    const int master = _muted ? 0 : volumeByte(_masterVolume);
    for (size_t channel = 0; channel < _voices.size(); ++channel) {
        Voice& v = _voices[channel];
        if (!v.chunk) continue;
        const auto* samples = reinterpret_cast<const int16_t*>(v.chunk->abuf);
        const uint32_t length = v.chunk->alen / sizeof(int16_t);
        // As SDL_mixer does it: the pan's gain first, then the channel volume times the chunk's; the
        // voices are summed in 32 bits and only the limiter brings the sum into 16.
        const bool heard = _soloGroup < 0 || groupOf(static_cast<int>(channel)) == _soloGroup;
        const int volume = heard ? v.volume * v.chunk->volume / MIX_MAX_VOLUME * master / MIX_MAX_VOLUME : 0;
        const float gains[kChannels] = {v.left / 255.0f, v.right / 255.0f};
        for (int i = 0; i < frames * kChannels && v.chunk; ++i) {
            // A stopped voice fades out linearly, frame by frame, and is gone at the fade's end; a loop
            // fades in as it starts (it starts anywhere in its wave, the files not).
            float fade = v.fade < 0 ? 1.0f : static_cast<float>(v.fade) / kStopFadeFrames;
            if (v.rise < kStopFadeFrames) fade *= static_cast<float>(v.rise) / kStopFadeFrames;
            const auto panned = static_cast<int16_t>(samples[v.position] * gains[i % kChannels] * fade);
            mix[i] += panned * volume / MIX_MAX_VOLUME;
            if (i % kChannels == kChannels - 1) {
                if (v.rise < kStopFadeFrames) ++v.rise;
                if (v.fade >= 0 && --v.fade <= 0) {
                    v = Voice{};
                    break;
                }
            }
            if (++v.position >= length) {
                v.position = 0;
                if (!v.loop) v = Voice{};
            }
        }
    }
    _limiter.process(mix, out->data() + start, frames);
}

}  // namespace cocos2d
