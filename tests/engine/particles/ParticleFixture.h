#pragma once

// Fixtures for the particle tests: a scratch folder to write particle files and their images into, the
// pieces of a particle file (values, base64, gzip), a counting random source, and an offscreen view with
// a running scene that can run frames and draw them for readPixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "tests/support/OffscreenView.h"

namespace particletest {

/// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    /// The folder's absolute path with a trailing slash; empty when it could not be made.
    const std::string& path() const { return _path; }
    /// Writes `bytes` to the file `name` in the folder and returns its absolute path.
    std::string write(const std::string& name, const std::string& bytes) const;
    /// Writes a `size` x `size` opaque white PNG and returns its absolute path.
    std::string writeWhitePng(const std::string& name, int size = 8) const;

private:
    std::string _path;
};

/// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
/// `bytes` compressed as a gzip stream.
std::string gzip(const std::string& bytes);
/// `bytes` in standard base64 with padding, broken into lines of 64 like the editors write it.
std::string base64(const std::string& bytes);

/// Values of a particle file by key, each as a complete plist value element ("<real>1</real>").
using Keys = std::map<std::string, std::string>;
std::string real(double value);
std::string integer(long long value);
std::string string(const std::string& text);
/// The text of a property-list file holding `keys` in its dictionary.
std::string plist(const Keys& keys);

/// An emitter that is easy to see and to count: gravity mode, 50 particles at most, ten-second lives,
/// no speed and no variance, so each particle is a white 16 x 16 quad on the emitter's position; opaque
/// alpha blending; 100 particles per second. No texture key: add textureFileName or textureImageData.
Keys steadyEmitter();

/// The random source the tests install: the game's linear congruential generator, counting its draws.
int countingRandom();
/// Draws taken from countingRandom since the last reset.
long randomDraws();
void resetRandom();

/// An offscreen view, a running scene, a scratch folder and the counting random source.
class ParticleTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs `frames` frame updates of `dt` seconds without drawing.
    void step(int frames, float dt = 1.0f / 60);
    /// Clears the frame, draws the running scene and returns its draw calls; the pixels stay in the back
    /// buffer for readPixel.
    long drawFrame();

    cocos2d::Scene* scene = nullptr;  ///< the running scene, owned by the Director
    ScratchFolder folder;
};

}  // namespace particletest
