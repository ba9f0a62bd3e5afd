// The game's colour tables as people see them: the CIEDE2000 difference against published pairs, then,
// for normal vision and simulated deuteranopia, protanopia and tritanopia: every pair of player colours
// at least 20 apart, no group tint of either palette within 15 of a player colour, the colour-blind
// tints 15 apart from each other and from an ungrouped part's white, no player colour near a hull's grey
// or the black field, and the countdown's colour apart from every player's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/PlayerColours.h"
#include "tests/support/ColourVision.h"

namespace {

using cocos2d::Color3B;
using testsupport::deltaE2000;
using testsupport::Vision;

std::string text(const Color3B& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

std::vector<Color3B> players() {
    std::vector<Color3B> colours;
    for (int i = 0; i < 4; ++i)
        colours.push_back(PlayerColours::of(i));
    return colours;
}

TEST(ColourDifference, CIEDE2000GivesThePublishedDifferencesOfSharmasTestPairs) {
    // Pairs of Sharma, Wu and Dalal (2005), chosen for the formula's traps: the hue's wrap-around, a
    // neutral against a chromatic colour, the blue region's rotation term, large and tiny differences.
    const struct Pair {
        int number;
        testsupport::Lab a, b;
        double expected;
    } pairs[] = {
        {1, {50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {2, {50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
        {7, {50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {13, {50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0009}, 7.1792},
        {15, {50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0011}, 7.2195},
        {17, {50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {19, {50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
        {25, {60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {34, {2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& p : pairs) {
        EXPECT_NEAR(deltaE2000(p.a, p.b), p.expected, 5e-5) << "pair " << p.number;
        EXPECT_NEAR(deltaE2000(p.b, p.a), p.expected, 5e-5) << "pair " << p.number << " the other way";
    }
}

TEST(ColourDifference, TheSimulatedDeficienciesLoseWhatTheyShouldAndKeepGreys) {
    // Red and green meet for deuteranopia and protanopia, blue and green come close for tritanopia;
    // a grey stays where it was for all of them.
    const Color3B red(220, 60, 40), green(60, 160, 40), blue(40, 90, 220), teal(40, 150, 140),
        grey(128, 128, 128);
    const struct Case {
        Vision vision;
        Color3B a, b;
        double most;
        const char* what;
    } lose[] = {{Vision::Deuteranopia, red, green, 25.0, "red and green"},
                {Vision::Protanopia, red, green, 25.0, "red and green"},
                {Vision::Tritanopia, blue, teal, 25.0, "blue and teal"}};
    for (const Case& c : lose) {
        EXPECT_GT(deltaE2000(c.a, c.b, Vision::Normal), 35.0) << c.what << " for normal vision";
        EXPECT_LT(deltaE2000(c.a, c.b, c.vision), c.most)
            << c.what << " with " << testsupport::nameOf(c.vision);
    }
    for (Vision vision : testsupport::kVisions) {
        const testsupport::Rgb seen = testsupport::seenWith(grey, vision);
        EXPECT_NEAR(seen.r, 128.0, 1.5) << testsupport::nameOf(vision);
        EXPECT_NEAR(seen.g, 128.0, 1.5) << testsupport::nameOf(vision);
        EXPECT_NEAR(seen.b, 128.0, 1.5) << testsupport::nameOf(vision);
    }
}

TEST(PlayerColours, EveryPairOfPlayersIsAtLeast20ApartForEveryVision) {
    const std::vector<Color3B> colours = players();
    for (Vision vision : testsupport::kVisions)
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                EXPECT_GE(deltaE2000(colours[a], colours[b], vision), 20.0)
                    << "players " << a + 1 << " " << text(colours[a]) << " and " << b + 1 << " "
                    << text(colours[b]) << " with " << testsupport::nameOf(vision);
}

std::vector<Color3B> tintsOf(bool colourBlind) {
    std::vector<Color3B> tints;
    for (const cocos2d::Color4B& t : PlayerColours::groupTints(colourBlind))
        tints.emplace_back(t.r, t.g, t.b);
    return tints;
}

const char* paletteName(bool colourBlind) {
    return colourBlind ? "colour-blind" : "game's own";
}

TEST(PlayerColours, NoGroupTintOfEitherPaletteComesWithin15OfAPlayerForEveryVision) {
    // The game's own tints are a part's state, in every record and trace, and cannot move; the player
    // colours are chosen to keep 15 from them for every vision too, so that nobody takes a grouped part
    // for a player's mark whichever palette is on.
    for (bool colourBlind : {false, true}) {
        const std::vector<Color3B> tints = tintsOf(colourBlind);
        ASSERT_EQ(tints.size(), 4u) << paletteName(colourBlind) << " tints";
        for (Vision vision : testsupport::kVisions)
            for (size_t g = 0; g < tints.size(); ++g)
                for (int p = 0; p < 4; ++p)
                    EXPECT_GE(deltaE2000(tints[g], PlayerColours::of(p), vision), 15.0)
                        << paletteName(colourBlind) << " tint of group "
                        << "ABXY"[g] << " " << text(tints[g]) << " and player " << p + 1 << " "
                        << text(PlayerColours::of(p)) << " with " << testsupport::nameOf(vision);
    }
}

TEST(PlayerColours, TheColourBlindTintsTellTheGroupsApartForEveryVisionTheGamesOwnForNormalVision) {
    // The colour-blind tints are what a colour-blind player plays with (colourBlindTints=true in the
    // settings, or the page's menu): the game's own green, red, blue and yellow are pale and come within
    // 4 of each other for protanopia, and they cannot move. Every tint also keeps 15 from white, the
    // colour of a part in no group.
    const struct Palette {
        bool colourBlind;
        std::vector<Vision> visions;
    } palettes[] = {{false, {Vision::Normal}},
                    {true, {std::begin(testsupport::kVisions), std::end(testsupport::kVisions)}}};
    const Color3B ungrouped = Color3B::WHITE;
    for (const Palette& palette : palettes) {
        const std::vector<Color3B> tints = tintsOf(palette.colourBlind);
        ASSERT_EQ(tints.size(), 4u) << paletteName(palette.colourBlind) << " tints";
        for (Vision vision : palette.visions)
            for (size_t a = 0; a < tints.size(); ++a) {
                EXPECT_GE(deltaE2000(tints[a], ungrouped, vision), 15.0)
                    << paletteName(palette.colourBlind) << " tint of group "
                    << "ABXY"[a] << " " << text(tints[a]) << " and an ungrouped part's " << text(ungrouped)
                    << " with " << testsupport::nameOf(vision);
                for (size_t b = a + 1; b < tints.size(); ++b)
                    EXPECT_GE(deltaE2000(tints[a], tints[b], vision), 15.0)
                        << paletteName(palette.colourBlind) << " tints of groups "
                        << "ABXY"[a] << " " << text(tints[a]) << " and "
                        << "ABXY"[b] << " " << text(tints[b]) << " with " << testsupport::nameOf(vision);
            }
    }
}

TEST(PlayerColours, NoPlayerLooksLikeAHullsGreyOrTheFieldAndTheCountdownLooksLikeNoPlayer) {
    // The field behind everything is cleared to black.
    const Color3B field = Color3B::BLACK;
    for (Vision vision : testsupport::kVisions)
        for (int p = 0; p < 4; ++p) {
            const Color3B colour = PlayerColours::of(p);
            EXPECT_GE(deltaE2000(colour, field, vision), 35.0)
                << "player " << p + 1 << " " << text(colour) << " on the black field with "
                << testsupport::nameOf(vision);
            for (const Color3B& grey : PlayerColours::hullGreys())
                EXPECT_GE(deltaE2000(colour, grey, vision), 15.0)
                    << "player " << p + 1 << " " << text(colour) << " and the hull's grey " << text(grey)
                    << " with " << testsupport::nameOf(vision);
            EXPECT_GE(deltaE2000(colour, PlayerColours::countdown(), vision), 20.0)
                << "player " << p + 1 << " " << text(colour) << " and the countdown "
                << text(PlayerColours::countdown()) << " with " << testsupport::nameOf(vision);
        }
}

}  // namespace
