// Particle systems read from particle files: loading with either kind of texture, where the file's keys
// land, emission and its random draws, drawing in one call, free positioning, self-scheduling, bounded
// absurd values, broken files, and the game's engine exhaust.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ParticleFixture.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/GL.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/textures/Texture2D.h"

using namespace cocos2d;
using particletest::integer;
using particletest::Keys;
using particletest::real;
using testsupport::readPixel;

namespace {

constexpr float kFrame = 1.0f / 60;

// Lit and dark leave a wide gap between them: a channel from 30 to 200 is neither, so a
// half-covered or faintly tinted pixel fails both checks.
bool lit(Color4B c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}
bool dark(Color4B c) {
    return c.r < 30 && c.g < 30 && c.b < 30;
}
std::string describe(Color4B c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Counts line ends, so a last line without one is not counted.
int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Adds to the fixture what nearly every test here repeats: a loadable file with its texture, and
// placing a system in the running scene.
class ParticleSystemTest : public particletest::ParticleTest {
protected:
    /// A particle file with the steady emitter and an 8 x 8 white PNG beside it.
    std::string steadyFileWithPng(Keys keys = particletest::steadyEmitter()) {
        // Both files have fixed names, so a second call in the same test overwrites the first. The
        // image is there before the particle file that names it is loaded, and any texture name
        // already in the keys is replaced.
        folder.writeWhitePng("white.png");
        keys["textureFileName"] = particletest::string("white.png");
        return folder.write("steady.plist", particletest::plist(keys));
    }
    /// Adds `system` to the running scene at `position`.
    ParticleSystemQuad* place(ParticleSystemQuad* system, Vec2 position) {
        // Passes a failed create through, so the test's own ASSERT_NE reports it before anything
        // uses the pointer.
        if (!system) return nullptr;
        system->setPosition(position);
        scene->addChild(system);
        return system;
    }
    Renderer* renderer() const { return Director::getInstance()->getRenderer(); }
};

TEST_F(ParticleSystemTest, FilesWithAnEmbeddedOrAFileTextureLoadEmitAndDraw) {
    folder.writeWhitePng("white.png");
    Keys withFile = particletest::steadyEmitter();
    withFile["textureFileName"] = particletest::string("white.png");
    Keys embedded = particletest::steadyEmitter();
    // The name is of no file here: the embedded image stands in, as editors write it.
    embedded["textureFileName"] = particletest::string("embedded.png");
    // The image data is the very PNG written above, read back, compressed and then encoded: the
    // reverse of the order in which loading must undo the layers.
    embedded["textureImageData"] = particletest::string(
        particletest::base64(particletest::gzip(particletest::readFile(folder.path() + "white.png"))));
    struct Case {
        const char* what;
        Keys keys;
        std::string texturePath;
    };
    // The embedded case expects a path inside the folder too, although no file of that name exists
    // there: the texture goes by the name the particle file gives.
    const Case cases[] = {
        {"texture file beside the particle file", withFile, folder.path() + "white.png"},
        {"embedded texture", embedded, folder.path() + "embedded.png"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(std::string(c.what) + ".plist", particletest::plist(c.keys));
        ParticleSystemQuad* system = place(ParticleSystemQuad::create(path), Vec2(300, 200));
        ASSERT_NE(system, nullptr) << c.what;
        EXPECT_EQ(system->getResourceName(), path) << c.what;
        ASSERT_NE(system->getTexture(), nullptr) << c.what;
        EXPECT_EQ(system->getTexture()->getPath(), c.texturePath) << c.what;
        EXPECT_EQ(system->getTexture()->getPixelsWide(), 8) << c.what;

        // Five frames at 100 a second make about eight particles due. They all sit on the
        // emitter's position, so the quads overlap into one white square.
        step(5);
        EXPECT_GT(system->getParticleCount(), 0) << c.what;
        // All the particles share one texture and blend mode, and the scene holds nothing else
        // that draws.
        EXPECT_EQ(drawFrame(), 1) << c.what;
        const Color4B centre = readPixel(300, 200);
        EXPECT_TRUE(lit(centre)) << c.what << ": the particles' centre shows " << describe(centre);
        // 16-point quads: 10 points off the centre is outside.
        EXPECT_TRUE(dark(readPixel(310, 200))) << c.what << ": " << describe(readPixel(310, 200));
        // The next case uses the same position and counts draw calls, so this system must be gone
        // before it starts.
        system->removeFromParentAndCleanup(true);
    }
}

TEST_F(ParticleSystemTest, AFileReadOnceServesTheNextSystemsAndAFileWrittenAnewIsReadAgain) {
    folder.writeWhitePng("white.png");
    Keys keys = particletest::steadyEmitter();
    keys["textureFileName"] = particletest::string("white.png");
    // The rows are a sequence, and each depends on the file left by the ones before. Going from 50
    // to 60 keeps the file's length, so a check of the size alone would miss the change; 400 and 7
    // change the length as well.
    struct Case {
        const char* what;
        long long maxParticles;  // written before the create; 0: the file is left as it is
        int expected;
    } cases[] = {{"first read", 50, 50},
                 {"same file again", 0, 50},
                 {"written anew at the same size", 60, 60},
                 {"written anew", 400, 400},
                 {"and again unchanged", 0, 400},
                 {"written back", 7, 7}};
    std::string path;
    for (const Case& c : cases) {
        // With 0 neither the keys nor the path are touched, so the create below sees exactly the
        // file of the previous row.
        if (c.maxParticles) {
            keys["maxParticles"] = particletest::integer(c.maxParticles);
            path = folder.write("reused.plist", particletest::plist(keys));
        }
        ParticleSystemQuad* system = ParticleSystemQuad::create(path);
        ASSERT_NE(system, nullptr) << c.what;
        // The pool size is the value that tells which version of the file was read.
        EXPECT_EQ(system->getTotalParticles(), c.expected) << c.what;
        EXPECT_EQ(system->getTexture()->getPath(), folder.path() + "white.png") << c.what;
    }
}

TEST_F(ParticleSystemTest, EveryKeyOfTheFileLandsInItsParameter) {
    folder.writeWhitePng("white.png");
    // Starts from no keys at all, not from the steady emitter, so every value read back below was
    // put there by this test.
    Keys keys;
    const char* names[] = {"angle",
                           "angleVariance",
                           "particleLifespan",
                           "particleLifespanVariance",
                           "startParticleSize",
                           "startParticleSizeVariance",
                           "finishParticleSize",
                           "finishParticleSizeVariance",
                           "rotationStart",
                           "rotationStartVariance",
                           "rotationEnd",
                           "rotationEndVariance",
                           "sourcePositionVariancex",
                           "sourcePositionVariancey",
                           "gravityx",
                           "gravityy",
                           "speed",
                           "speedVariance",
                           "radialAcceleration",
                           "radialAccelVariance",
                           "tangentialAcceleration",
                           "tangentialAccelVariance",
                           "maxRadius",
                           "maxRadiusVariance",
                           "minRadius",
                           "minRadiusVariance",
                           "rotatePerSecond",
                           "rotatePerSecondVariance",
                           "sourcePositionx",
                           "sourcePositiony",
                           "duration",
                           "emissionRate"};
    // Distinct values: 1.25, 2.25, 3.25...
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        keys[names[i]] = real(1.25 + i);
    const char* channels[] = {"Red", "Green", "Blue", "Alpha"};
    const char* colours[] = {"startColor", "startColorVariance", "finishColor", "finishColorVariance"};
    // The sixteen channels run from 0.05 for the red of startColor to 0.05 * 16 = 0.80 for the
    // alpha of finishColorVariance. They are all different and within 0 to 1, so a swapped channel
    // shows and no clamp to that range can hide one.
    for (int c = 0; c < 4; ++c)
        for (int ch = 0; ch < 4; ++ch)
            keys[std::string(colours[c]) + channels[ch]] = real(0.05 * (1 + c * 4 + ch));
    keys["maxParticles"] = integer(77);
    keys["emitterType"] = integer(1);
    keys["blendFuncSource"] = integer(GL_SRC_ALPHA);
    keys["blendFuncDestination"] = integer(GL_ONE);
    keys["textureFileName"] = particletest::string("white.png");

    ParticleSystemQuad* system =
        ParticleSystemQuad::create(folder.write("keys.plist", particletest::plist(keys)));
    ASSERT_NE(system, nullptr);
    struct Row {
        const char* key;
        std::function<float()> get;
    };
    // The getters below capture this pointer, so the system has to outlive the loop that calls
    // them. No frame is run in this test, so nothing has moved or aged when they read.
    const ParticleSystem* s = system;
    // Ties each key to its getter by name. The rows need not be in the order of the names above,
    // as the value expected is looked up by key.
    const Row rows[] = {
        {"angle", [s] { return s->getAngle(); }},
        {"angleVariance", [s] { return s->getAngleVar(); }},
        {"particleLifespan", [s] { return s->getLife(); }},
        {"particleLifespanVariance", [s] { return s->getLifeVar(); }},
        {"startParticleSize", [s] { return s->getStartSize(); }},
        {"startParticleSizeVariance", [s] { return s->getStartSizeVar(); }},
        {"finishParticleSize", [s] { return s->getEndSize(); }},
        {"finishParticleSizeVariance", [s] { return s->getEndSizeVar(); }},
        {"rotationStart", [s] { return s->getStartSpin(); }},
        {"rotationStartVariance", [s] { return s->getStartSpinVar(); }},
        {"rotationEnd", [s] { return s->getEndSpin(); }},
        {"rotationEndVariance", [s] { return s->getEndSpinVar(); }},
        {"sourcePositionVariancex", [s] { return s->getPosVar().x; }},
        {"sourcePositionVariancey", [s] { return s->getPosVar().y; }},
        {"gravityx", [s] { return s->getGravity().x; }},
        {"gravityy", [s] { return s->getGravity().y; }},
        {"speed", [s] { return s->getSpeed(); }},
        {"speedVariance", [s] { return s->getSpeedVar(); }},
        {"radialAcceleration", [s] { return s->getRadialAccel(); }},
        {"radialAccelVariance", [s] { return s->getRadialAccelVar(); }},
        {"tangentialAcceleration", [s] { return s->getTangentialAccel(); }},
        {"tangentialAccelVariance", [s] { return s->getTangentialAccelVar(); }},
        // Editors call the start radius "max" and the end radius "min".
        {"maxRadius", [s] { return s->getStartRadius(); }},
        {"maxRadiusVariance", [s] { return s->getStartRadiusVar(); }},
        {"minRadius", [s] { return s->getEndRadius(); }},
        {"minRadiusVariance", [s] { return s->getEndRadiusVar(); }},
        {"rotatePerSecond", [s] { return s->getRotatePerSecond(); }},
        {"rotatePerSecondVariance", [s] { return s->getRotatePerSecondVar(); }},
        {"sourcePositionx", [s] { return s->getPosition().x; }},
        {"sourcePositiony", [s] { return s->getPosition().y; }},
        {"duration", [s] { return s->getDuration(); }},
        {"emissionRate", [s] { return s->getEmissionRate(); }},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        size_t index = 0;
        // The search has no end check, so each key in the rows must also stand in names. "speed"
        // is found at index 16, for instance, and so must read 17.25.
        while (std::string(names[index]) != rows[i].key)
            ++index;
        EXPECT_FLOAT_EQ(rows[i].get(), static_cast<float>(1.25 + index)) << rows[i].key;
    }
    // The order must match the colours array above, because the same index picks the name and the
    // value.
    const Color4F* read[] = {&s->getStartColor(), &s->getStartColorVar(), &s->getEndColor(),
                             &s->getEndColorVar()};
    for (int c = 0; c < 4; ++c) {
        const float got[] = {read[c]->r, read[c]->g, read[c]->b, read[c]->a};
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_FLOAT_EQ(got[ch], static_cast<float>(0.05 * (1 + c * 4 + ch)))
                << colours[c] << channels[ch];
    }
    EXPECT_EQ(s->getTotalParticles(), 77);
    // The file's emitterType 1 selects radius mode; the steady emitter's 0 is gravity mode.
    EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(s->getBlendFunc(), BlendFunc::ADDITIVE);
    // The file has no positionType key, so this is the default.
    EXPECT_EQ(s->getPositionType(), ParticleSystem::PositionType::FREE);

    // Without an emission rate the file's pool is refilled once per life.
    keys.erase("emissionRate");
    // A pool of 40 and a life of 0.5 seconds give 40 / 0.5 = 80 particles a second. The other keys
    // keep their values from above.
    keys["particleLifespan"] = real(0.5);
    keys["maxParticles"] = integer(40);
    ParticleSystemQuad* derived =
        ParticleSystemQuad::create(folder.write("derived.plist", particletest::plist(keys)));
    ASSERT_NE(derived, nullptr);
    EXPECT_FLOAT_EQ(derived->getEmissionRate(), 80.0f);
}

TEST_F(ParticleSystemTest, AtRateZeroNothingIsEmittedDrawnOrDrawnFromTheRandomSource) {
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(steadyFileWithPng()), Vec2(300, 200));
    ASSERT_NE(system, nullptr);
    // Set before the first step, so the file's own rate of 100 never gets to emit anything.
    system->setEmissionRate(0);
    for (int frame = 0; frame < 30; ++frame) {
        step(1);
        EXPECT_EQ(system->getParticleCount(), 0) << "frame " << frame;
        EXPECT_EQ(drawFrame(), 0) << "frame " << frame;
        EXPECT_EQ(renderer()->getDrawnVertices(), 0) << "frame " << frame;
    }
    // The fixture set the count to 0 before the system was made, so this covers loading as well as
    // the 30 frames.
    EXPECT_EQ(particletest::randomDraws(), 0);
    EXPECT_TRUE(dark(readPixel(300, 200))) << describe(readPixel(300, 200));

    // Switched off after emitting, the live particles stay and still draw; no more draws are taken.
    system->setEmissionRate(100);
    // Three frames at 100 a second are enough for about five particles, far below the pool's 50,
    // so a full pool cannot be what stops the emission later.
    step(3);
    const int emitted = system->getParticleCount();
    ASSERT_GT(emitted, 0);
    const long draws = particletest::randomDraws();
    system->setEmissionRate(0);
    step(10);
    // The particles live ten seconds and only ten more frames pass, so none may disappear. A lower
    // count would mean that rate 0 also ends live particles.
    EXPECT_EQ(system->getParticleCount(), emitted);
    EXPECT_EQ(particletest::randomDraws(), draws);
    EXPECT_EQ(drawFrame(), 1);
}

TEST_F(ParticleSystemTest, AtRateHundredParticlesAppearWithinAFrameAndDrawInOneCall) {
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(steadyFileWithPng()), Vec2(300, 200));
    ASSERT_NE(system, nullptr);
    system->setEmissionRate(100);
    // 100 / 60 is about 1.67 particles, of which only the whole one may appear.
    step(1);
    EXPECT_EQ(system->getParticleCount(), 1) << "1/60 s at 100 per second holds one whole particle";
    EXPECT_EQ(drawFrame(), 1);
    // A quad is drawn as two triangles, so each particle costs six vertices.
    EXPECT_EQ(renderer()->getDrawnVertices(), 6);

    // A second of frames: 100 particles would be due, the pool holds 50. Each emission takes the same
    // number of draws; all live particles go in one draw call.
    for (int frame = 1; frame < 60; ++frame) {
        step(1);
        // Live particles can stand for emitted ones here because none dies: the lives are ten
        // seconds and the test runs for one. Once the pool is full both sides must stand still, so
        // a refused emission may not draw random numbers either.
        EXPECT_EQ(particletest::randomDraws(),
                  static_cast<long>(system->getParticleCount()) * ParticleSystem::RANDOM_DRAWS_PER_PARTICLE)
            << "frame " << frame;
    }
    EXPECT_EQ(system->getParticleCount(), 50);
    EXPECT_EQ(drawFrame(), 1);
    EXPECT_EQ(renderer()->getDrawnVertices(), 50 * 6);
    EXPECT_EQ(particletest::randomDraws(), 50L * ParticleSystem::RANDOM_DRAWS_PER_PARTICLE);
}

TEST_F(ParticleSystemTest, DrawsTakeTheSameCountInRadiusModeAndWithAnEndSizeEqualToTheStart) {
    Keys keys = particletest::steadyEmitter();
    // With -1 the end value follows the start value. The numbers for the end size and end radius
    // must be drawn all the same: if the count per particle depended on the file, later numbers of
    // the sequence would go to other uses.
    keys["finishParticleSize"] = real(-1);
    keys["minRadius"] = real(-1);
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(steadyFileWithPng(keys)), Vec2(300, 200));
    ASSERT_NE(system, nullptr);
    // The file says gravity mode, so this switches the mode by the setter after loading and before
    // the first particle is emitted.
    system->setEmitterMode(ParticleSystem::Mode::RADIUS);
    step(10);
    ASSERT_GT(system->getParticleCount(), 0);
    EXPECT_EQ(particletest::randomDraws(),
              static_cast<long>(system->getParticleCount()) * ParticleSystem::RANDOM_DRAWS_PER_PARTICLE);
}

// One particle without variance, followed for a number of frames: gravity mode flies and falls (the
// velocity takes each frame's acceleration before the move); radius mode circles its emission point while
// the radius goes from start to end over the life, all in the frame of the emitter at emission (here
// scaled 2 and turned 90 degrees clockwise).
TEST_F(ParticleSystemTest, ParticlesMoveAsTheirModeSays) {
    struct Case {
        const char* what;
        Keys change;
        float scale, rotation;
        int frames;
        Vec2 offset;  ///< from the emitter's position, in the parent's space
    };
    // The velocity after step k is -30 * k / 60, and each step moves by that divided by 60. The
    // sum of 1 to 60 is 1830, so the fall is -30 / 3600 * 1830 = -15.25. Moving before
    // accelerating would give a smaller fall, and the tolerance is fine enough to tell.
    const float fall = -30.0f / 3600.0f * (60 * 61 / 2);  // -30 per second squared, 60 steps of 1/60 s
    // After 30 of the life's 60 frames the radius is halfway from 10 to 70, so 40, and 90 degrees
    // a second have turned it by 45. Each component is then about 28.28, and 56.57 at scale 2.
    const float diagonal = 40.0f * std::sqrt(0.5f);       // radius 40 at 45 degrees
    const Case cases[] = {
        {"gravity", {{"speed", real(60)}, {"gravityy", real(-30)}}, 1.0f, 0.0f, 60, Vec2(60.0f, fall)},
        {"radius",
         {{"emitterType", integer(1)},
          {"maxRadius", real(10)},
          {"minRadius", real(70)},
          {"particleLifespan", real(1)},
          {"rotatePerSecond", real(90)}},
         2.0f,
         90.0f,
         30,
         // Local (-d, -d) at scale 2, turned a quarter clockwise: (x, y) becomes (y, -x).
         Vec2(-2.0f * diagonal, 2.0f * diagonal)},
    };
    for (const Case& c : cases) {
        Keys keys = particletest::steadyEmitter();
        for (const auto& [key, value] : c.change)
            keys[key] = value;
        ParticleSystemQuad* system =
            place(ParticleSystemQuad::create(steadyFileWithPng(keys)), Vec2(300, 200));
        ASSERT_NE(system, nullptr) << c.what;
        // Scale and rotation have to be set before the first step, since a particle keeps the
        // emitter's frame from the moment it is emitted.
        system->setScale(c.scale);
        system->setRotation(c.rotation);
        step(1);  // emits one particle and moves it once
        // The pool holds 50, so without this further particles would be emitted and the check for
        // exactly one would fail.
        system->setEmissionRate(0);
        step(c.frames - 1);
        ASSERT_EQ(system->getParticleCount(), 1) << c.what;
        const Vec2 at = system->getParticlePositionInParent(0);
        // The tolerance leaves room for the rounding that adds up over the frames.
        EXPECT_NEAR(at.x, 300.0f + c.offset.x, 1e-2f) << c.what;
        EXPECT_NEAR(at.y, 200.0f + c.offset.y, 1e-2f) << c.what;
        system->removeFromParentAndCleanup(true);
    }
}

// Radius mode, angle 90, radius 50: each particle sits 50 points below where the emitter was.
TEST_F(ParticleSystemTest, LiveParticlesStayWhereTheyWereEmittedWhenTheEmitterMovesOrTurns) {
    Keys keys = particletest::steadyEmitter();
    keys["emitterType"] = integer(1);
    keys["angle"] = real(90);
    // The file has no minRadius, and the positions checked below need the radius to stay at 50 for
    // the whole life.
    keys["maxRadius"] = real(50);
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(steadyFileWithPng(keys)), Vec2(400, 300));
    ASSERT_NE(system, nullptr);
    system->setScale(2.0f);  // the particles are 32 points wide and 100 points below
    step(3);
    ASSERT_GT(system->getParticleCount(), 0);
    system->setEmissionRate(0);
    ASSERT_EQ(drawFrame(), 1);
    EXPECT_TRUE(lit(readPixel(400, 200))) << describe(readPixel(400, 200));
    // 12 points off the centre is outside a 16-point quad, whose half is 8, but inside one doubled
    // to 32. Lit here means that the emitter's scale reaches the particle's size.
    EXPECT_TRUE(lit(readPixel(412, 200))) << "32 points wide: " << describe(readPixel(412, 200));

    // Position, rotation and scale all change at once, so a live particle that followed any one of
    // them would leave its place or its size. The two steps then let an update run with the new
    // values.
    system->setPosition(700, 500);
    system->setRotation(90);
    system->setScale(0.5f);
    step(2);
    ASSERT_EQ(drawFrame(), 1);
    for (int i = 0; i < system->getParticleCount(); ++i) {
        const Vec2 at = system->getParticlePositionInParent(i);
        // The start was 300, and 50 points at scale 2 put the particle 100 below it.
        EXPECT_NEAR(at.x, 400.0f, 1e-3f) << "particle " << i;
        EXPECT_NEAR(at.y, 200.0f, 1e-3f) << "particle " << i;
    }
    EXPECT_TRUE(lit(readPixel(400, 200))) << describe(readPixel(400, 200));
    EXPECT_TRUE(lit(readPixel(412, 200))) << "still 32 points wide: " << describe(readPixel(412, 200));
    // Where a dragged particle would be now: 25 points to the left of the new position.
    EXPECT_TRUE(dark(readPixel(675, 500))) << describe(readPixel(675, 500));

    // New particles come out of the new frame.
    system->setEmissionRate(100);
    // One frame emits a single particle, and the newest one is read from the end of the live ones.
    step(1);
    const Vec2 fresh = system->getParticlePositionInParent(system->getParticleCount() - 1);
    // 50 points at scale 0.5 are 25, and below turned a quarter clockwise is left: 700 - 25 = 675,
    // at the emitter's own height.
    EXPECT_NEAR(fresh.x, 675.0f, 1e-3f);
    EXPECT_NEAR(fresh.y, 500.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, UpdatesItselfOnlyWhileInTheRunningScene) {
    ParticleSystemQuad* system = ParticleSystemQuad::create(steadyFileWithPng());
    ASSERT_NE(system, nullptr);
    // While the system is outside the scene no parent holds it, and frames are run in between.
    // This reference keeps it alive until the release at the end.
    system->retain();
    step(5);
    EXPECT_EQ(system->getParticleCount(), 0) << "not in the scene: no update";

    scene->addChild(system);
    // Adding it to the running scene is all the test does; no call schedules the update.
    EXPECT_TRUE(system->isUpdateScheduled());
    step(5);
    const int inScene = system->getParticleCount();
    EXPECT_GT(inScene, 0);

    // Taken out without cleanup, so the system must stop updating because it left the scene, and
    // must be able to start again when it is added back.
    system->removeFromParentAndCleanup(false);
    step(5);
    EXPECT_EQ(system->getParticleCount(), inScene) << "taken out of the scene: no update";

    scene->addChild(system);
    step(5);
    EXPECT_GT(system->getParticleCount(), inScene) << "back in the scene: updating again";
    system->release();
}

TEST_F(ParticleSystemTest, AbsurdValuesAreBoundedToSaneOnes) {
    struct Case {
        const char* what;
        Keys change;
        // Looks at the loaded system only. The systems of these cases are never placed in the
        // scene or stepped, so the values are as loading left them.
        std::function<void(ParticleSystemQuad*)> check;
    };
    const Case cases[] = {
        {"negative maxParticles",
         {{"maxParticles", integer(-5)}},
         [](ParticleSystemQuad* s) { EXPECT_EQ(s->getTotalParticles(), 0); }},
        {"huge maxParticles",
         {{"maxParticles", real(1e12)}},
         [](ParticleSystemQuad* s) {
             // A value far above the limit is cut to the limit; the file is not refused for it.
             EXPECT_EQ(s->getTotalParticles(), ParticleSystem::MAX_TOTAL_PARTICLES);
         }},
        {"infinite life",
         {{"particleLifespan", "<real>inf</real>"}},
         [](ParticleSystemQuad* s) { EXPECT_EQ(s->getLife(), 0.0f); }},
        {"negative life",
         {{"particleLifespan", real(-3)}},
         [](ParticleSystemQuad* s) { EXPECT_EQ(s->getLife(), 0.0f); }},
        {"size not a number",
         {{"startParticleSize", "<real>nan</real>"}},
         [](ParticleSystemQuad* s) { EXPECT_EQ(s->getStartSize(), 0.0f); }},
        {"huge speed",
         {{"speed", real(1e300)}},
         [](ParticleSystemQuad* s) { EXPECT_LE(s->getSpeed(), 1e6f); }},
        {"negative rate",
         {{"emissionRate", real(-100)}},
         [](ParticleSystemQuad* s) { EXPECT_EQ(s->getEmissionRate(), 0.0f); }},
        {"unknown blend factor",
         {{"blendFuncSource", integer(12345)}},
         [](ParticleSystemQuad* s) { EXPECT_EQ(s->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED); }},
        {"blend factor beyond any integer",
         {{"blendFuncSource", real(1e300)}, {"blendFuncDestination", real(-1e300)}},
         [](ParticleSystemQuad* s) { EXPECT_EQ(s->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED); }},
        {"blend factor that is not whole",
         {{"blendFuncSource", real(770.5)}},
         [](ParticleSystemQuad* s) { EXPECT_EQ(s->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED); }},
        {"numbers of the wrong type",
         {{"maxParticles", particletest::string("many")}, {"duration", "<dict/>"}, {"speed", "<true/>"}},
         [](ParticleSystemQuad* s) {
             // Three wrong types, three results: a string that is no number leaves the pool at 0,
             // a dictionary as the duration counts as no duration given and so means without end,
             // and true reads as the number 1.
             EXPECT_EQ(s->getTotalParticles(), 0);
             EXPECT_EQ(s->getDuration(), ParticleSystem::DURATION_INFINITY);
             EXPECT_EQ(s->getSpeed(), 1.0f);
         }},
        {"huge duration",
         {{"duration", real(1e30)}},
         [](ParticleSystemQuad* s) { EXPECT_LE(s->getDuration(), 1e5f); }},
    };
    for (const Case& c : cases) {
        Keys keys = particletest::steadyEmitter();
        for (const auto& [key, value] : c.change)
            keys[key] = value;
        ParticleSystemQuad* system = ParticleSystemQuad::create(steadyFileWithPng(keys));
        ASSERT_NE(system, nullptr) << c.what;
        // The checks run inside the lambdas, where the case's name is not known, so the trace adds
        // it to any failure.
        SCOPED_TRACE(c.what);
        c.check(system);
    }

    // The largest pool, the highest rate and frames of hours: one update fills the pool and stops; a
    // frame longer than any life leaves nothing alive.
    Keys keys = particletest::steadyEmitter();
    keys["maxParticles"] = real(1e12);
    // The life is bounded on loading as well, but what remains must still exceed the 3600 seconds
    // of the first update, or the pool would not be full after it.
    keys["particleLifespan"] = real(1e9);
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(steadyFileWithPng(keys)), Vec2(300, 200));
    ASSERT_NE(system, nullptr);
    system->setEmissionRate(1e30f);
    EXPECT_LE(system->getEmissionRate(), 1e6f);
    // Calls update directly, so the whole hour arrives as one frame and nothing else in the scene
    // advances.
    system->update(3600.0f);
    EXPECT_EQ(system->getParticleCount(), ParticleSystem::MAX_TOTAL_PARTICLES);
    EXPECT_EQ(drawFrame(), 1) << "the whole pool is one draw call";
    // The rate is still at its highest, so particles emitted within this update must also age by
    // the whole frame and be gone.
    system->update(1e30f);
    EXPECT_EQ(system->getParticleCount(), 0);
    // NaN compares false with everything, so a plain test for a value below 0 would let it
    // through. It has to end up as 0 like the negative rates, whereas positive infinity below is
    // kept as a meaning of its own.
    for (float bad : {NAN, -INFINITY, -1.0f}) {
        system->setEmissionRate(bad);
        EXPECT_EQ(system->getEmissionRate(), 0.0f) << bad;
    }
    system->setEmissionRate(INFINITY);
    EXPECT_TRUE(std::isinf(system->getEmissionRate())) << "infinity keeps the pool full";
}

TEST_F(ParticleSystemTest, BrokenFilesGiveNullAndOneLineNamingTheFileAndTheFault) {
    folder.writeWhitePng("white.png");
    folder.write("junk.png", "this is text, not an image");
    // Gives the text of a steady emitter with one key added or replaced, so each case has a single
    // fault. Unless the key is about the texture, the file names none, and the fault expected must
    // be found before the missing texture is.
    auto withKey = [](const char* key, const std::string& value) {
        Keys keys = particletest::steadyEmitter();
        keys[key] = value;
        return particletest::plist(keys);
    };
    const std::string png = particletest::readFile(folder.path() + "white.png");
    const std::string packed = particletest::gzip(png);
    std::string deep = "<plist><dict><key>a</key>";
    // 100000 levels are all closed again further down, so the text is well-formed and only its
    // depth can be the reason to refuse it. A reader that recursed once per level could exhaust
    // the stack.
    for (int i = 0; i < 100000; ++i)
        deep += "<dict><key>a</key>";
    deep += "<real>1</real>";
    for (int i = 0; i < 100000; ++i)
        deep += "</dict>";
    deep += "</dict></plist>";
    // A case passes when create gives null, the number of lines on standard error is right, and
    // the last of them names both the file and the fault.
    struct Case {
        const char* what;
        std::string content;
        const char* fault;
        int lines;  ///< lines on standard error; the texture cache adds its own for an undecodable image
        bool written = true;  ///< false: no file is written
    };
    // The binary junk is built with an explicit length of 16, as it holds zero bytes that would
    // end a C string. The truncated gzip loses 10 bytes: the 8 of the trailer and 2 of the body.
    // The climbing, absolute and folder names must be refused for the name itself, whether or not
    // something exists there.
    const Case cases[] = {
        {"missing", "", "no such file", 1, false},
        {"empty", "", "not XML", 1},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not XML", 1},
        {"truncated", particletest::plist(particletest::steadyEmitter()).substr(0, 200), "not XML", 1},
        {"deeply nested", deep, "nested more than", 1},
        {"texture name of the wrong type",
         withKey("textureFileName", "<array><string>a.png</string></array>"), "names no texture", 1},
        // Texture names stay inside the particle file's folder (a scratch folder outside the resource
        // folders), even when what they name exists.
        {"texture name climbing out", withKey("textureFileName", particletest::string("../white.png")),
         "climbs out", 1},
        {"texture name climbing out with backslashes",
         withKey("textureFileName", particletest::string("sub\\..\\..\\white.png")), "climbs out", 1},
        {"absolute texture name",
         withKey("textureFileName", particletest::string(folder.path() + "white.png")), "absolute", 1},
        {"texture name of a folder", withKey("textureFileName", particletest::string("sub/")), "folder", 1},
        {"texture name with a control character",
         withKey("textureFileName", particletest::string("white\t.png")), "control character", 1},
        {"not xml", "<plist><dict><key>a</key>", "not XML", 1},
        {"not a dictionary", "<plist version=\"1.0\"><array/></plist>", "no dictionary", 1},
        {"number that is none", withKey("speed", "<real>fast</real>"), "not a number", 1},
        {"no texture", particletest::plist(particletest::steadyEmitter()), "names no texture", 1},
        {"texture file missing", withKey("textureFileName", particletest::string("absent.png")), "absent.png",
         1},
        {"texture file not an image", withKey("textureFileName", particletest::string("junk.png")),
         "junk.png", 2},
        {"bad base64", withKey("textureImageData", particletest::string("H4sI*not base64*")), "base64", 1},
        {"not gzip", withKey("textureImageData", particletest::string(particletest::base64(png))), "gzip", 1},
        {"truncated gzip",
         withKey("textureImageData",
                 particletest::string(particletest::base64(packed.substr(0, packed.size() - 10)))),
         "gzip", 1},
        {"embedded bytes not an image",
         withKey("textureImageData",
                 particletest::string(particletest::base64(particletest::gzip("no image")))),
         "no image", 2},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path() + c.what + ".plist";
        // The missing file still gets a path, so its message can be checked for the name like the
        // others.
        if (c.written) folder.write(std::string(c.what) + ".plist", c.content);
        ::testing::internal::CaptureStderr();
        // Only the create runs while standard error is captured, so each line counted comes from
        // loading.
        ParticleSystemQuad* system = ParticleSystemQuad::create(path);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(system, nullptr) << c.what;
        EXPECT_EQ(lineCount(err), c.lines) << c.what << ": \"" << err << "\"";
        // Starting at size - 2 steps over the final line end to find the one before it: in
        // "a\nb\n" the search starts at index 2, finds index 1, and "b\n" remains. With a single
        // line nothing is found, and npos + 1 is 0, which takes the whole text.
        const std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
        EXPECT_NE(last.find(path), std::string::npos) << c.what << ": \"" << err << "\"";
        EXPECT_NE(last.find(c.fault), std::string::npos) << c.what << ": \"" << err << "\"";
    }
    // A refused file must leave the random sequence where it was, or the numbers drawn after it
    // would differ.
    EXPECT_EQ(particletest::randomDraws(), 0);
}

// The game's exhaust: in radius mode at node scale 0.84 behind a part 24 points high, emitting 100 a
// second, it makes a short, tight trail on the emitter's -y side, drawn additively in one call.
TEST_F(ParticleSystemTest, EngineExhaustTrailsTightBehindTheEngine) {
    // A path relative to the resources, not into the scratch folder: this test reads the particle
    // file the game itself uses, so editing that file can change the results below.
    ParticleSystemQuad* exhaust = ParticleSystemQuad::create("particles/LavaFlow.plist");
    ASSERT_NE(exhaust, nullptr);
    EXPECT_EQ(exhaust->getResourceName(), "particles/LavaFlow.plist");
    // Mode, scale and rate are set in code over what the file says, before the first step, so
    // every particle checked below was emitted with them.
    exhaust->setEmitterMode(ParticleSystem::Mode::RADIUS);
    exhaust->setScale(0.84f);
    place(exhaust, Vec2(640, 360));
    exhaust->setEmissionRate(100);
    // One second of frames, long enough for the first particles to have died and the trail to be
    // at its usual length.
    step(60);
    const int live = exhaust->getParticleCount();
    EXPECT_GT(live, 10);
    EXPECT_LT(live, exhaust->getTotalParticles()) << "the pool never runs dry at 100 a second";
    for (int i = 0; i < live; ++i) {
        const Vec2 at = exhaust->getParticlePositionInParent(i);
        // Allows 3 points ahead of the emitter at y = 360, then 48 behind it, which is two parts
        // of 24 points, and 14 to either side. Every live particle must lie inside this box, not
        // just their average.
        EXPECT_LT(at.y, 360.0f + 3.0f) << "particle " << i << " is in front of the nozzle";
        EXPECT_GT(at.y, 360.0f - 48.0f) << "particle " << i << " trails more than two parts behind";
        EXPECT_LT(std::abs(at.x - 640.0f), 14.0f) << "particle " << i << " strays to the side";
    }
    EXPECT_EQ(drawFrame(), 1);
    // Glowing: just behind the nozzle the frame is bright and warm (red above blue).
    const Color4B glow = readPixel(640, 352);
    EXPECT_GT(glow.r, 150) << describe(glow);
    // The sum is made as an int, so a high blue value cannot wrap round and let a white pixel pass
    // for a warm one.
    EXPECT_GT(glow.r, glow.b + 50) << describe(glow);
    EXPECT_TRUE(dark(readPixel(640, 420)))
        << "nothing ahead of the engine: " << describe(readPixel(640, 420));

    exhaust->setEmissionRate(0);
    // No new particles come, so after these 60 frames the count can only be zero if no life is
    // longer than a second.
    step(60);
    EXPECT_EQ(exhaust->getParticleCount(), 0) << "short lives: a second after the engine stops, all are out";
    // With no live particle there must be no draw call at all, not an empty one.
    EXPECT_EQ(drawFrame(), 0);
}

}  // namespace

namespace {

TEST_F(ParticleSystemTest, ZeroLifespansAndInfiniteRatesEmitTheWholePoolAtOnce) {
    // A burst as the editors write it: lifespan 0 with a variance, no rate, a duration of one hundredth
    // of a second. The first update emits every particle; those whose life came out shorter than the
    // frame are gone at once, the others live; nothing more is emitted or drawn from the random source.
    Keys burst = particletest::steadyEmitter();
    // Without the key the rate is worked out as the pool divided by the life, here 50 / 0, which
    // has to come out as infinity.
    burst.erase("emissionRate");
    burst["particleLifespan"] = real(0);
    burst["particleLifespanVariance"] = real(2);
    burst["duration"] = real(0.01);
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(steadyFileWithPng(burst)), Vec2(300, 300));
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(std::isinf(system->getEmissionRate()));
    // Starts the sequence afresh after loading, so the draws counted next are the burst's alone
    // and the lives that come out are the same on every run.
    particletest::resetRandom();
    step(1);
    // All 50 particles take their numbers, including those that die in the same update.
    EXPECT_EQ(particletest::randomDraws(), 50L * ParticleSystem::RANDOM_DRAWS_PER_PARTICLE);
    // A life of 0 with a variance of 2 comes out negative about half the time and then counts as
    // 0, so roughly 25 of the 50 should be left. The bounds are kept wide of that.
    EXPECT_GT(system->getParticleCount(), 10);
    EXPECT_LT(system->getParticleCount(), 50) << "lives of 0 end at the first update";
    EXPECT_FALSE(system->isActive()) << "the burst's duration is over";
    EXPECT_EQ(drawFrame(), 1);
    // The duration of 0.01 seconds is shorter than the first frame of 1/60, so these ten frames
    // find the emission already over, even though the rate is infinite and the pool has room.
    step(10);
    EXPECT_EQ(particletest::randomDraws(), 50L * ParticleSystem::RANDOM_DRAWS_PER_PARTICLE);

    // "Infinity" as the rate refills the pool at every update for as long as the system emits: each
    // update emits exactly the particles that died in the one before.
    Keys endless = particletest::steadyEmitter();
    // A non-finite number normally reads as missing, and a missing rate would be worked out from
    // pool and life as 50 / 0.1 = 500. This key must keep infinity instead.
    endless["emissionRate"] = "<real>Infinity</real>";
    endless["particleLifespan"] = real(0.1);
    endless["particleLifespanVariance"] = real(0.05);
    ParticleSystemQuad* full = place(ParticleSystemQuad::create(steadyFileWithPng(endless)), Vec2(600, 300));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(std::isinf(full->getEmissionRate()));
    // Leaves the endless system as the only one in the scene, so the draws counted per frame are
    // its own.
    system->removeFromParentAndCleanup(true);
    // Fills the pool before the loop, so each pass starts from a system that is already running.
    step(1);
    for (int frame = 0; frame < 20; ++frame) {
        // Taken after an update, so 50 minus this is the number of free places that the next
        // update has to fill.
        const int alive = full->getParticleCount();
        const long before = particletest::randomDraws();
        step(1);
        EXPECT_EQ(particletest::randomDraws() - before,
                  (50L - alive) * ParticleSystem::RANDOM_DRAWS_PER_PARTICLE)
            << "frame " << frame;
        // Lives from 0.05 to 0.15 seconds last about three to nine frames, so a pool refilled in
        // this update cannot be empty at its end.
        EXPECT_GT(full->getParticleCount(), 0) << "frame " << frame;
    }
}

TEST_F(ParticleSystemTest, PositionTypesDecideWhatFollowsTheEmitter) {
    // One particle 50 points below the emitter (radius mode, angle 90); then the emitter moves to
    // (500, 300) and turns a quarter clockwise.
    struct Case {
        const char* what;
        Keys extra;
        Vec2 expected;
    };
    // The particle starts at an offset of (0, -50). Free keeps (400, 250); relative adds the
    // offset unturned to (500, 300), giving (500, 250); grouped turns it a quarter clockwise,
    // where (x, y) becomes (y, -x), to (-50, 0), giving (450, 300). The three results differ, so
    // no type can pass for another.
    const std::vector<Case> cases = {
        {"free: stays where it was emitted", {{"positionType", integer(0)}}, Vec2(400, 250)},
        {"relative: follows the emitter's position", {{"positionType", integer(1)}}, Vec2(500, 250)},
        {"grouped: moves and turns with the emitter", {{"positionType", integer(2)}}, Vec2(450, 300)},
        {"an older editor's absolutePosition false is relative",
         {{"absolutePosition", "<false/>"}},
         Vec2(500, 250)},
        {"no key is free", {}, Vec2(400, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keys keys = particletest::steadyEmitter();
        keys["emitterType"] = integer(1);
        keys["angle"] = real(90);
        keys["maxRadius"] = real(50);
        // A pool of one keeps index 0 the particle in question and makes the lit pixel below its
        // own.
        keys["maxParticles"] = integer(1);
        for (const auto& [key, value] : c.extra)
            keys[key] = value;
        ParticleSystemQuad* system =
            place(ParticleSystemQuad::create(steadyFileWithPng(keys)), Vec2(400, 300));
        ASSERT_NE(system, nullptr);
        step(1);
        ASSERT_EQ(system->getParticleCount(), 1);
        // No step follows the move, so the position type must take effect when the particle is
        // read or drawn, not at the next update.
        system->setPosition(500, 300);
        system->setRotation(90);
        const Vec2 at = system->getParticlePositionInParent(0);
        EXPECT_NEAR(at.x, c.expected.x, 1e-2f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-2f);
        ASSERT_EQ(drawFrame(), 1);
        // Drawing works out the place separately from the getter checked above, so the pixel shows
        // that the two agree.
        EXPECT_TRUE(lit(readPixel(static_cast<int>(c.expected.x), static_cast<int>(c.expected.y))));
        system->removeFromParentAndCleanup(true);
    }
}

TEST_F(ParticleSystemTest, FlippedYAdditiveBlendAndTheConfigNameAreRead) {
    Keys keys = particletest::steadyEmitter();
    keys["emitterType"] = integer(1);
    keys["angle"] = real(90);
    keys["maxRadius"] = real(50);
    // At -1 the file's y axis points the other way, so the 50 points that would put the particle
    // at 250 put it at 300 + 50 = 350.
    keys["yCoordFlipped"] = integer(-1);
    // The steady emitter also writes blendFuncDestination 771, so this flag has to win over that
    // key for the destination checked below to be GL_ONE.
    keys["blendAdditive"] = "<true/>";
    keys["configName"] = particletest::string("sparks");
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(steadyFileWithPng(keys)), Vec2(400, 300));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getYCoordFlipped(), -1);
    EXPECT_EQ(system->getConfigName(), "sparks");
    EXPECT_EQ(system->getBlendFunc().dst, static_cast<uint32_t>(GL_ONE));
    step(1);
    ASSERT_GT(system->getParticleCount(), 0);
    EXPECT_NEAR(system->getParticlePositionInParent(0).y, 350.0f, 1e-2f) << "below in the file is above here";
    keys["yCoordFlipped"] = integer(1);
    // Written to the same file name as the first system, so this also needs the changed file to be
    // read again and not served from the earlier load.
    ParticleSystemQuad* upright = ParticleSystemQuad::create(steadyFileWithPng(keys));
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright->getYCoordFlipped(), 1);
}

}  // namespace
