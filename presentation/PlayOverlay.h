#pragma once

#include <cstdint>
#include <vector>

#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/TriangleBatch.h"
#include "engine/scene/Node.h"
#include "presentation/BreakEffects.h"
#include "presentation/FirstShipHints.h"
#include "presentation/SoundCues.h"
#include "presentation/WinnerBanner.h"

class HelloWorld;
namespace cocos2d {
class LabelTTF;
}

/// What the table sees and hears of the game beyond the rules, drawn over the objects and under the text:
/// each player's colour on its heart (a ring, its number as a digit beside it), on its cursor marker and
/// on its score line; the self-destruct countdown around the heart while START is held; a burst of fragments
/// and a flash wherever a part is deleted, except for the parts a match's new round clears away: those go
/// under one veil over the whole field that fades in kVeilFrames; the line under a new player's ship that
/// teaches it to group a part; in a match, the winner's banner and the new round's line; and the sound
/// cues of each frame.
///
/// A child of the game layer that only looks: its update runs after the layer's (it is scheduled later)
/// and reads the players, their grids and the objects; it changes no body, no rule and draws
/// nothing from the game's generator (the bursts have their own). The layer outlives it: the layer
/// owns it as a child.
class PlayOverlay : public cocos2d::Node {
public:
    /// Adds the overlay to `layer`, colours the score lines and raises them over the overlay. Null when
    /// the node cannot be made.
    static PlayOverlay* attachTo(HelloWorld* layer);

    /// After the layer's frame update: bursts for the parts deleted in it, the effects' frame, the
    /// cursor markers' colours.
    void update(float dt) override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;

    const BreakEffects& effects() const { return effects_; }
    /// The draw calls the overlay's last drawn frame made (one for all its shapes, none for no shape).
    int lastDrawCalls() const { return lastDrawCalls_; }
    /// The lines that teach new players to group parts; keyboard players' keys are set there.
    FirstShipHints& hints() { return hints_; }
    const FirstShipHints& hints() const { return hints_; }
    /// The winner's banner (its label null in the sandbox).
    const WinnerBanner& banner() const { return banner_; }
    /// The digit beside pad index `index`'s heart (0..3), or null.
    cocos2d::LabelTTF* digit(int index) const { return index >= 0 && index < 4 ? digits_[index] : nullptr; }
    /// The overlay attached to `layer`, or null.
    static const PlayOverlay* of(const HelloWorld& layer);
    /// How dark the veil over the field is after the last update, 0 (none) to kVeilAlpha.
    float veil() const { return kVeilAlpha * static_cast<float>(veilFrames_) / kVeilFrames; }

    /// Frames the veil of a round's clearing takes to fade, and its darkness at first.
    static constexpr int kVeilFrames = 40;
    static constexpr float kVeilAlpha = 0.85f;
    /// The countdown shown around pad index `index`'s heart while START is held: the held frames counted
    /// so far over ShipControls::kSelfDestructFrames, 0..1 (0: none shown).
    float countdownOf(int index) const;

private:
    explicit PlayOverlay(HelloWorld* layer);
    void onDraw();

    /// A part of the game, as last seen.
    struct SeenPart {
        uint64_t id;
        float x, y, size;  ///< points
        bool heart;
        int owner;
    };

    HelloWorld* layer_;
    /// Each pad index's number beside its heart; children of the layer.
    cocos2d::LabelTTF* digits_[4] = {};
    BreakEffects effects_;
    WinnerBanner banner_;
    FirstShipHints hints_;
    /// Plays what each frame update caused; changes nothing of the game.
    SoundCues soundCues_;
    /// The parts seen after the last frame update and after this one, sorted by id.
    std::vector<SeenPart> before_, seen_;
    /// The match's clearings as last seen, and the veil's frames left.
    int clearingsSeen_ = 0;
    int veilFrames_ = 0;
    cocos2d::CustomCommand command_;
    cocos2d::Mat4 transform_;
    std::vector<float> vertices_;
    /// Fragments of one colour and fading step, drawn together; kept from frame to frame.
    struct Batch {
        cocos2d::Color3B colour;
        int step = 0;
        std::vector<float> vertices;
    };
    std::vector<Batch> batches_;
    /// The frame's shapes, drawn in one call.
    cocos2d::TriangleBatch triangles_;
    int lastDrawCalls_ = 0;
};
