// make_exhaust: writes the engine exhaust's particle file and its texture into the folder named by its
// one argument (normally Resources/):
//   particles/LavaFlow.plist  the emitter, an XML property list as particle editors write it
//   particles/LavaFlow.png    32 x 32 round white glow, opaque in the middle and fading to nothing at
//                             the rim; the particles' colours tint it
//
// The look: a hot, glowing exhaust in radius mode. The game shows the emitter at node scale 0.84 (one
// 24-point part is 1 m), 14.4 points behind an engine's centre, on its -y side, and switches it between
// 100 particles a second and none. At angle 90 a radius-mode particle starts below its emission point;
// its radius grows from about 2 to about 40 emitter units (34 points) over a life of a third of a
// second, so the trail reaches about one and a half parts behind the nozzle and stays within a narrow
// cone. Particles start yellow-white and large and cool to orange-red while they shrink and fade; they
// add up (additive blending), so the dense start of the trail glows brightest.
//
// After writing, the image is loaded back and compared with what was drawn and the property list is
// parsed back and compared key by key; any fault is reported on standard error and the program exits
// non-zero.

#include <SDL.h>
#include <SDL_image.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

const char* const kProgram = "make_exhaust";
constexpr int kSide = 32;

/// Straight-alpha RGBA pixels, first row at the top.
std::vector<uint8_t> drawGlow() {
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    const float centre = kSide / 2.0f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Distance of the pixel's centre from the image's centre, 1 at the rim.
            const float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
            const float r = std::sqrt(dx * dx + dy * dy) / centre;
            // A soft core and a long, smooth fall-off that reaches 0 before the rim.
            const float t = std::min(1.0f, std::max(0.0f, 1.0f - r));
            const float alpha = t * t * (3.0f - 2.0f * t);
            uint8_t* p = &pixels[(y * kSide + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    return pixels;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& pixels) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        std::fprintf(stderr, "%s: cannot make a surface for '%s': %s\n", kProgram, path.c_str(),
                     SDL_GetError());
        return false;
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < kSide; ++y)
        std::copy_n(&pixels[y * kSide * 4], kSide * 4,
                    static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    SDL_UnlockSurface(surface);
    const int rc = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (rc != 0) {
        std::fprintf(stderr, "%s: cannot write '%s': %s\n", kProgram, path.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

bool checkPng(const std::string& path, const std::vector<uint8_t>& pixels) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        std::fprintf(stderr, "%s: '%s' does not load back: %s\n", kProgram, path.c_str(), IMG_GetError());
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba || rgba->w != kSide || rgba->h != kSide) {
        std::fprintf(stderr, "%s: '%s' is not a %dx%d RGBA image\n", kProgram, path.c_str(), kSide, kSide);
        if (rgba) SDL_FreeSurface(rgba);
        return false;
    }
    bool same = true;
    SDL_LockSurface(rgba);
    for (int y = 0; y < kSide && same; ++y)
        same = std::equal(&pixels[y * kSide * 4], &pixels[(y + 1) * kSide * 4],
                          static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    if (!same) {
        std::fprintf(stderr, "%s: '%s' does not hold the pixels that were drawn\n", kProgram, path.c_str());
        return false;
    }
    // The glow's shape: opaque centre, clear corners, half-way fall-off between.
    const int centre = pixels[((kSide / 2) * kSide + kSide / 2) * 4 + 3];
    const int corner = pixels[3];
    const int midway = pixels[((kSide / 2) * kSide + kSide * 3 / 4) * 4 + 3];
    if (centre < 240 || corner != 0 || midway < 60 || midway > 200) {
        std::fprintf(stderr, "%s: '%s' is no round glow (alpha centre %d, midway %d, corner %d)\n", kProgram,
                     path.c_str(), centre, midway, corner);
        return false;
    }
    return true;
}

/// The emitter's keys in the order they are written: name, value, and whether the value is an integer.
struct Entry {
    const char* key;
    double value;
    bool isInteger;
};

std::vector<Entry> emitterKeys() {
    return {
        {"maxParticles", 64, true},
        {"duration", -1, false},
        {"emitterType", 1, true},  // radius
        {"emissionRate", 100, false},
        {"angle", 90, false},
        {"angleVariance", 8, false},
        {"particleLifespan", 0.4, false},
        {"particleLifespanVariance", 0.08, false},
        {"startColorRed", 1.0, false},
        {"startColorGreen", 0.75, false},
        {"startColorBlue", 0.35, false},
        {"startColorAlpha", 0.45, false},
        {"startColorVarianceRed", 0.0, false},
        {"startColorVarianceGreen", 0.05, false},
        {"startColorVarianceBlue", 0.1, false},
        {"startColorVarianceAlpha", 0.0, false},
        {"finishColorRed", 1.0, false},
        {"finishColorGreen", 0.22, false},
        {"finishColorBlue", 0.0, false},
        {"finishColorAlpha", 0.0, false},
        {"finishColorVarianceRed", 0.0, false},
        {"finishColorVarianceGreen", 0.1, false},
        {"finishColorVarianceBlue", 0.02, false},
        {"finishColorVarianceAlpha", 0.0, false},
        {"startParticleSize", 15, false},
        {"startParticleSizeVariance", 3, false},
        {"finishParticleSize", 8, false},
        {"finishParticleSizeVariance", 2, false},
        {"rotationStart", 0, false},
        {"rotationStartVariance", 180, false},
        {"rotationEnd", 0, false},
        {"rotationEndVariance", 180, false},
        {"blendFuncSource", 770, true},     // GL_SRC_ALPHA
        {"blendFuncDestination", 1, true},  // GL_ONE: additive
        {"sourcePositionx", 0, false},
        {"sourcePositiony", 0, false},
        {"sourcePositionVariancex", 2, false},
        {"sourcePositionVariancey", 0, false},
        // Gravity mode, for tools that show the file in that mode; the game uses radius mode.
        {"gravityx", 0, false},
        {"gravityy", 0, false},
        {"speed", 90, false},
        {"speedVariance", 20, false},
        {"radialAcceleration", 0, false},
        {"radialAccelVariance", 0, false},
        {"tangentialAcceleration", 0, false},
        {"tangentialAccelVariance", 0, false},
        // Radius mode: the start radius is the "max", the end radius the "min".
        {"maxRadius", 1, false},
        {"maxRadiusVariance", 1, false},
        {"minRadius", 36, false},
        {"minRadiusVariance", 4, false},
        {"rotatePerSecond", 0, false},
        {"rotatePerSecondVariance", 15, false},
    };
}

const char* const kTextureName = "LavaFlow.png";

std::string numberText(double value, bool isInteger) {
    char text[64];
    if (isInteger)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

bool writePlist(const std::string& path) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(pugi::node_doctype)
        .set_value(
            "plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    pugi::xml_node dict = plist.append_child("dict");
    for (const Entry& e : emitterKeys()) {
        dict.append_child("key").text().set(e.key);
        dict.append_child(e.isInteger ? "integer" : "real")
            .text()
            .set(numberText(e.value, e.isInteger).c_str());
    }
    dict.append_child("key").text().set("textureFileName");
    dict.append_child("string").text().set(kTextureName);
    if (!doc.save_file(path.c_str(), "    ")) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", kProgram, path.c_str());
        return false;
    }
    return true;
}

bool checkPlist(const std::string& path) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) {
        std::fprintf(stderr, "%s: '%s' does not parse back: %s\n", kProgram, path.c_str(),
                     parsed.description());
        return false;
    }
    pugi::xml_node dict = doc.child("plist").child("dict");
    std::vector<std::pair<std::string, std::string>> read;
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key"))
        read.emplace_back(key.child_value(), key.next_sibling().child_value());
    std::vector<Entry> expected = emitterKeys();
    if (read.size() != expected.size() + 1) {
        std::fprintf(stderr, "%s: '%s' holds %zu keys, expected %zu\n", kProgram, path.c_str(), read.size(),
                     expected.size() + 1);
        return false;
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const double value = std::strtod(read[i].second.c_str(), nullptr);
        if (read[i].first != expected[i].key ||
            value != std::strtod(numberText(expected[i].value, expected[i].isInteger).c_str(), nullptr)) {
            std::fprintf(stderr, "%s: '%s': key %zu is %s = %s, expected %s = %g\n", kProgram, path.c_str(),
                         i, read[i].first.c_str(), read[i].second.c_str(), expected[i].key,
                         expected[i].value);
            return false;
        }
    }
    if (read.back().first != "textureFileName" || read.back().second != kTextureName) {
        std::fprintf(stderr, "%s: '%s' does not name its texture %s\n", kProgram, path.c_str(), kTextureName);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER (normally Resources/)\n", kProgram);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "particles";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "%s: cannot use output folder '%s': %s\n", kProgram, folder.string().c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }
    const std::string png = (folder / kTextureName).string();
    const std::string plist = (folder / "LavaFlow.plist").string();
    const std::vector<uint8_t> glow = drawGlow();
    if (!writePng(png, glow) || !checkPng(png, glow) || !writePlist(plist) || !checkPlist(plist)) return 1;
    std::printf("%s: wrote %s and %s\n", kProgram, plist.c_str(), png.c_str());
    return 0;
}
