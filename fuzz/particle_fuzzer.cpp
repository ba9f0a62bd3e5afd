// Feeds arbitrary bytes to the particle file reader below the view: the property-list parse, the
// emitter's key reading, a few seconds of emission and motion, the texture name's containment and the
// embedded image's base64 and gzip layers and the image header behind them. Nothing here reads or writes a
// file: the texture name is only resolved, never looked up, and no image is decoded (that needs a GL
// context).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/PropertyList.h"
#include "engine/base/Random.h"
#include "engine/particles/EmbeddedImage.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/ImageHeader.h"

namespace {

using namespace cocos2d;

// The game's generator, so that emission takes the same paths as in play.
unsigned g_state = 1;
int gameRandom() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

/// A particle system that reads its emitter keys straight from a parsed property list.
class FuzzedEmitter : public ParticleSystemQuad {
public:
    void read(const PropertyList& plist) { initWithProperties(plist); }
    ~FuzzedEmitter() override = default;
};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "particle_fuzzer: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PropertyList plist;
    std::string error;
    if (!plist.parse(reinterpret_cast<const char*>(data), size, &error)) {
        check(!error.empty(), "a refused file has no reason");
        return 0;
    }

    const std::string name = plist.getString("textureFileName");
    if (!name.empty()) {
        std::string why;
        const std::string path =
            FileUtils::getInstance()->resolveRelative("particles/fuzz.plist", name, &why);
        check(path.empty() != why.empty(), "a texture name is neither resolved nor refused");
        check(path.empty() || (path.front() != '/' && path.compare(0, 3, "../") != 0 && path != ".."),
              "a texture name left the resource folder");
    }
    const std::string embedded = plist.getString("textureImageData");
    if (!embedded.empty()) {
        std::vector<unsigned char> image;
        if (!EmbeddedImage::unpack(embedded, &image, &error))
            check(!error.empty(), "a bad image has no reason");
        check(image.size() <= EmbeddedImage::kMaxInflatedBytes, "the embedded image exceeds its bound");
        // The header the texture cache reads before it lets a decoder near the image.
        ImageHeader::Info info;
        if (!ImageHeader::read(image.data(), image.size(), &info, &error))
            check(!error.empty(), "a bad image header has no reason");
    }

    g_state = 1;
    setRandomSource(gameRandom);
    auto* emitter = new FuzzedEmitter();
    emitter->read(plist);
    check(emitter->getTotalParticles() >= 0 &&
              emitter->getTotalParticles() <= ParticleSystem::MAX_TOTAL_PARTICLES,
          "the pool is out of bounds");
    // Three seconds in quarter-second steps, then one long frame: every particle stays within the pool.
    for (int step = 0; step < 12; ++step)
        emitter->update(0.25f);
    emitter->update(100.0f);
    check(emitter->getParticleCount() <= emitter->getTotalParticles(), "more particles than the pool");
    emitter->release();
    return 0;
}
