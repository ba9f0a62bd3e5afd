#include "presentation/SoundCues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "game/ShipControls.h"
#include "objects/DestructiblePObject.h"
#include "objects/Engine.h"

using cocos2d::AudioEngine;

namespace {

// Gain of each kind, 0..1, set from each kind's loudness in a four-player fight (measured alone in the
// fight's mix with the simulator's --wav-only, integrated: scripts/mix-figures --kinds), so that a fight
// of four or of two computer players, and a minute of random pads, sit near -16 LUFS: the moo, which
// sounds nearly all the time a fight lasts, far under the rest (about -22 LUFS alone); a heart's crunch
// over everything (about -15); crunches, chimes, ticks and the rumbles between (-16 to -17), clunks under
// them (-19).
constexpr float kMooVolume = 0.16f;
constexpr float kCrunchVolume = 0.57f;
constexpr float kHeartVolume = 1.0f;
constexpr float kClunkVolume = 0.76f;
constexpr float kChimeVolume = 0.46f;
constexpr float kTickVolume = 0.8f;
/// The rumble of one engine, and what each further engine of the ship adds, up to the most.
constexpr float kRumbleVolume = 0.56f;
constexpr float kRumbleStep = 0.1f;
constexpr float kRumbleMost = 0.9f;
/// With n ships rumbling at once each rumble's gain is n to the power -kRumbleShare: 0.5 keeps the
/// rumbles' summed power that of one ship, 0 lets it grow with the ships.
constexpr float kRumbleShare = 0.5f;
/// Frames from one moo to the next at the least, and the gain of a moo over one still sounding.
constexpr int kMooGapFrames = 12;
constexpr float kMooOver = 0.6f;

bool isHeart(const DestructiblePObject* part) {
    return part->owner != -1 && part->gridX == Player::kHeartX && part->gridY == Player::kHeartY;
}

bool contains(const std::vector<uint64_t>& sorted, uint64_t id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

/// The ids of a ring's members, sorted, into `out` (its storage kept).
void idsOf(IBSRing<1>& ring, std::vector<uint64_t>& out) {
    out.clear();
    forEachInRing(ring, DestructiblePObject::fromStateLink,
                  [&](DestructiblePObject* o) { out.push_back(o->id); });
    std::sort(out.begin(), out.end());
}

}  // namespace

const char* const SoundCues::kFiles[] = {
    "sounds/moo.wav",         "sounds/crunch.wav",  "sounds/crunch_heart.wav", "sounds/clunk.wav",
    "sounds/engine_loop.wav", "sounds/chime.wav",   "sounds/tick_01.wav",      "sounds/tick_02.wav",
    "sounds/tick_03.wav",     "sounds/tick_04.wav", "sounds/tick_05.wav",      "sounds/tick_06.wav",
    "sounds/tick_07.wav",     "sounds/tick_08.wav", "sounds/tick_09.wav",      "sounds/tick_10.wav",
    "sounds/tick_11.wav",
};
const int SoundCues::kFileCount = static_cast<int>(sizeof kFiles / sizeof kFiles[0]);

const char* const SoundCues::kKindNames[kKinds] = {"cows",   "crunches", "hearts", "clunks",
                                                   "chimes", "ticks",    "engines"};

SoundCues::SoundCues() {
    AudioEngine* audio = AudioEngine::getInstance();
    moo_ = audio->preload(kFiles[0]);
    crunch_ = audio->preload(kFiles[1]);
    heartCrunch_ = audio->preload(kFiles[2]);
    clunk_ = audio->preload(kFiles[3]);
    engineLoop_ = audio->preload(kFiles[4]);
    chime_ = audio->preload(kFiles[5]);
    for (int i = 0; i < kTicks; ++i)
        ticks_[i] = audio->preload(kFiles[6 + i]);
    cowVoices_ = audio->addGroup(kKindNames[0], 3);
    crunchVoices_ = audio->addGroup(kKindNames[1], 4);
    heartVoices_ = audio->addGroup(kKindNames[2], 2);
    clunkVoices_ = audio->addGroup(kKindNames[3], 3);
    chimeVoices_ = audio->addGroup(kKindNames[4], 2);
    tickVoices_ = audio->addGroup(kKindNames[5], 2);
    engineVoices_ = audio->addGroup(kKindNames[6], 4);  // one rumble per ship
    // Room for every object at once, so that the frames never allocate.
    queued_.reserve(512);
    loose_.reserve(512);
    scratch_.reserve(512);
}

SoundCues::~SoundCues() {
    for (int& voice : rumble_) {
        AudioEngine::getInstance()->stop(voice);
        voice = -1;
    }
}

float SoundCues::panAt(const HelloWorld& layer, float xMetres) const {
    const float width = layer.winSize.width > 0.0f ? layer.winSize.width : 1.0f;
    return std::clamp(2.0f * (xMetres / kMetresPerPoint) / width - 1.0f, -1.0f, 1.0f);
}

void SoundCues::observe(HelloWorld& layer) {
    AudioEngine* audio = AudioEngine::getInstance();

    ++frames_;
    // Cows fired: the newest stand last in the ring of cows, in firing order. One moo at most for the
    // cows of a frame, none within kMooGapFrames of the last, and softer over another one still sounding:
    // a fight fires cows all the time, and every one of them lowing would drown the rest.
    uint64_t newest = lastCow_;
    for (IBSRingItem<1>* link = layer.cows.prev; link != layer.cows.head(); link = link->prev) {
        DestructiblePObject* cow = DestructiblePObject::fromFiringLink(link);
        if (cow->id <= lastCow_) break;
        if (newest == lastCow_ && frames_ - lastMoo_ >= kMooGapFrames) {
            const bool over = audio->isPlaying(lastMooVoice_);
            const int voice = audio->play(moo_, cowVoices_, over ? kMooVolume * kMooOver : kMooVolume,
                                          panAt(layer, cow->body->GetPosition().x));
            if (voice >= 0) {
                lastMoo_ = frames_;
                lastMooVoice_ = voice;
            }
        }
        newest = std::max(newest, cow->id);
    }
    lastCow_ = newest;

    // Parts put into the destruction queue since the last frame (cows leave without a sound).
    idsOf(layer.destructionQueue, scratch_);
    forEachInRing(layer.destructionQueue, DestructiblePObject::fromStateLink, [&](DestructiblePObject* o) {
        if (o->mainVisIndex < 0 || contains(queued_, o->id)) return;
        const float pan = panAt(layer, o->body->GetPosition().x);
        if (isHeart(o)) {
            audio->play(heartCrunch_, heartVoices_, kHeartVolume, pan);
            if (o->owner >= 0 && o->owner < 4) heartHeard_[o->owner] = true;
        } else
            audio->play(crunch_, crunchVoices_, kCrunchVolume, pan);
    });
    queued_.swap(scratch_);

    for (Player* player : layer.players) {
        const int i = player->index;
        if (player->alive && !alive_[i]) {
            heartHeard_[i] = false;
            if (DestructiblePObject* heart = player->partAt(Player::kHeartX, Player::kHeartY))
                audio->play(chime_, chimeVoices_, kChimeVolume, panAt(layer, heart->body->GetPosition().x));
        }
        // A self-destruct deletes the heart in the frame it blows (it never waits in the queue): a ship
        // gone right after START's last held frame, its heart unheard, crunches where its heart was.
        const bool blown = selfDestruct_[i] == ShipControls::kSelfDestructFrames - 1;
        if (!player->alive && alive_[i] && !heartHeard_[i] && blown) {
            audio->play(heartCrunch_, heartVoices_, kHeartVolume, panAt(layer, heartX_[i]));
            heartHeard_[i] = true;
        }
        if (const DestructiblePObject* heart = player->partAt(Player::kHeartX, Player::kHeartY))
            if (player->alive && heart->body) heartX_[i] = heart->body->GetPosition().x;
        alive_[i] = player->alive;

        // Ticks for every ten held frames passed since the last frame; the blast is the heart's crunch.
        const int before = selfDestruct_[i], now = player->selfDestructCounter;
        if (now > before) {
            const DestructiblePObject* heart = player->partAt(Player::kHeartX, Player::kHeartY);
            const float pan = heart ? panAt(layer, heart->body->GetPosition().x) : 0.0f;
            for (int step = before / kTickFrames + 1; step <= now / kTickFrames && step <= kTicks; ++step)
                audio->play(ticks_[step - 1], tickVoices_, kTickVolume, pan);
        }
        selfDestruct_[i] = now;

        // Docked parts were loose after the last frame and sit in the grid now; firing engines rumble.
        int firing = 0;
        float firingX = 0.0f;
        if (player->alive) {
            const Player::Box& used = player->used;
            for (int x = used.minX; x <= used.maxX; ++x) {
                for (int y = used.minY; y <= used.maxY; ++y) {
                    DestructiblePObject* part = player->grid[x][y];
                    if (!part) continue;
                    const float partX = part->body->GetPosition().x;
                    if (contains(loose_, part->id))
                        audio->play(clunk_, clunkVoices_, kClunkVolume, panAt(layer, partX));
                    if (!part->isActivePart()) continue;
                    const Engine* engine = static_cast<const ActivePart*>(part)->asEngine();
                    if (engine && engine->exhaust && engine->exhaust->getEmissionRate() > 0.0f) {
                        ++firing;
                        firingX += partX;
                    }
                }
            }
        }
        firing_[i] = firing;
        if (firing > 0) firingX_[i] = firingX / static_cast<float>(firing);
    }

    // The rumbles share one level: the more ships fire their engines at once, the softer each, so that a
    // four-ship fight's engines are not twice as loud as a duel's and do not bury the rest.
    int rumbling = 0;
    for (Player* player : layer.players)
        rumbling += firing_[player->index] > 0;
    const float share = rumbling > 1 ? std::pow(static_cast<float>(rumbling), -kRumbleShare) : 1.0f;
    for (Player* player : layer.players) {
        const int i = player->index, firing = firing_[i];
        int& rumble = rumble_[i];
        if (firing == 0) {
            audio->stop(rumble);
            rumble = -1;
            continue;
        }
        const float volume =
            share * std::min(kRumbleMost, kRumbleVolume + kRumbleStep * static_cast<float>(firing - 1));
        const float pan = panAt(layer, firingX_[i]);
        if (rumble >= 0 && audio->isPlaying(rumble)) {
            audio->setVolume(rumble, volume);
            audio->setPan(rumble, pan);
        } else {
            rumble = audio->play(engineLoop_, engineVoices_, volume, pan, true);
        }
    }
    idsOf(layer.looseParts, loose_);
}
