/*
 * Builds particle files and their images on disk, supplies a repeatable random sequence and drives
 * the scene for the particle tests. A test usually starts from the steady emitter's keys, changes
 * some, turns them into text with plist and writes that into the scratch folder. The generator's
 * state and its draw counter are globals shared by all tests in the process, so SetUp resets them
 * before it installs the generator. Updating and drawing are separate steps, which lets a test
 * look at the same particles both as numbers and as pixels.
 */
#include "ParticleFixture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "engine/base/Mat4.h"
#include "engine/base/Random.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "tests/support/TempFolder.h"

namespace particletest {

ScratchFolder::ScratchFolder() {
    // The slash is added only to a folder that was really made. An empty path is the one sign of
    // failure, and the destructor relies on it.
    const std::string folder = testsupport::makeTempFolder("particles");
    if (!folder.empty()) _path = folder + "/";
}

ScratchFolder::~ScratchFolder() {
    // Without this return a failed construction would go on to a recursive delete with no folder
    // of its own. The error code overload keeps a failed delete from throwing out of the
    // destructor.
    if (_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const {
    const std::string full = _path + name;
    // Binary mode writes compressed data and line ends unchanged. The stream closes when the
    // function returns, so the caller can open the file at once; an existing file of that name is
    // replaced.
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    return full;
}

std::string ScratchFolder::writeWhitePng(const std::string& name, int size) const {
    const std::string full = _path + name;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return full;
    // SDL_FillRect takes a raw pixel value, so the colour is first packed for this surface's
    // format.
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 255));
    IMG_SavePNG(surface, full.c_str());
    SDL_FreeSurface(surface);
    return full;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string gzip(const std::string& bytes) {
    // The zeroed struct leaves the allocator fields null, which makes zlib use its own.
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound has to be asked for after deflateInit2, as it depends on the settings. It makes
    // the buffer large enough for the single deflate call to finish the stream.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The casts to uint8_t keep bytes above 127 from being sign-extended into the other bits.
        // For "Ma" the group is 0x4D6100, which gives T, W, E and then = for the absent third
        // byte.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
        // Sixteen groups of four characters make a line of 64, from 48 input bytes.
        if ((i / 3 + 1) % 16 == 0) out += '\n';
    }
    return out;
}

std::string real(double value) {
    // Nine significant digits are enough to bring any float back exactly; the default of six is
    // not.
    std::ostringstream text;
    text.precision(9);
    text << "<real>" << value << "</real>";
    return text.str();
}

std::string integer(long long value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

// The text goes in unescaped, so it must hold no & or <.
std::string string(const std::string& text) {
    return "<string>" + text + "</string>";
}

std::string plist(const Keys& keys) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    // The map yields the keys in alphabetical order. Values are inserted as they are, so a test
    // can pass a wrong or broken element.
    for (const auto& [key, value] : keys)
        text += "  <key>" + key + "</key>\n  " + value + "\n";
    return text + "</dict>\n</plist>\n";
}

Keys steadyEmitter() {
    Keys keys;
    for (const char* key : {"startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha",
                            "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha"})
        keys[key] = real(1);
    keys["maxParticles"] = integer(50);
    keys["duration"] = real(-1);
    keys["emitterType"] = integer(0);
    keys["particleLifespan"] = real(10);
    keys["startParticleSize"] = real(16);
    keys["finishParticleSize"] = real(16);
    keys["emissionRate"] = real(100);
    keys["blendFuncSource"] = integer(770);       // GL_SRC_ALPHA
    keys["blendFuncDestination"] = integer(771);  // GL_ONE_MINUS_SRC_ALPHA
    return keys;
}

namespace {
uint32_t g_state = 1;
long g_draws = 0;
}  // namespace

int countingRandom() {
    ++g_draws;
    // Unsigned arithmetic wraps at 2^32. The result is bits 16 to 30, so 0 to 32767; from state 1
    // the first state is 2745024 and the first draw 41.
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

long randomDraws() {
    return g_draws;
}

void resetRandom() {
    g_state = 1;
    g_draws = 0;
}

void ParticleTest::SetUp() {
    OffscreenViewTest::SetUp();
    ASSERT_FALSE(folder.path().empty()) << "no scratch folder";
    resetRandom();
    cocos2d::setRandomSource(&countingRandom);
    scene = cocos2d::Scene::create();
    cocos2d::Director::getInstance()->runWithScene(scene);
}

void ParticleTest::TearDown() {
    cocos2d::setRandomSource(nullptr);
    OffscreenViewTest::TearDown();
}

void ParticleTest::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        view->pollEvents();  // as the game does each frame, so SDL's queue does not fill
        cocos2d::Director::getInstance()->runFrame(dt, false);
    }
}

long ParticleTest::drawFrame() {
    cocos2d::Renderer* renderer = cocos2d::Director::getInstance()->getRenderer();
    view->beginFrame();
    renderer->clearScreen();
    // Cleared before the visit, so the counts read after render() belong to this frame alone.
    renderer->clearDrawStats();
    scene->visit(renderer, cocos2d::Mat4(), 0);
    renderer->render();
    return static_cast<long>(renderer->getDrawnBatches());
}

}  // namespace particletest
