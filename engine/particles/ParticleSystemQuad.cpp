#include "engine/particles/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "engine/base/PropertyList.h"
#include "engine/particles/EmbeddedImage.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace cocos2d {

namespace {

constexpr float kRadiansPerDegree = 0.017453292519943295f;

GLubyte toByte(float v) {
    return static_cast<GLubyte>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f));
}

/// A particle file already parsed, with the bytes it was parsed from: a file written anew (as tools and
/// tests do, at any speed and on file systems of any time resolution) is parsed again.
struct ParsedFile {
    std::vector<unsigned char> bytes;
    std::shared_ptr<const PropertyList> plist;
};

/// By the full path the file was read from. Only files that parsed are kept.
std::map<std::string, ParsedFile>& parsedFiles() {
    static std::map<std::string, ParsedFile> files;
    return files;
}

}  // namespace

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* system = new ParticleSystemQuad();
    if (!system->initWithFile(plistFile)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool ParticleSystemQuad::initWithFile(const std::string& plistFile) {
    _plistFile = plistFile;
    auto fail = [&plistFile](const std::string& why) {
        std::fprintf(stderr, "ParticleSystemQuad: cannot load particle file \"%s\": %s\n",
                     FileUtils::printable(plistFile).c_str(), FileUtils::printable(why).c_str());
        return false;
    };
    if (!Node::init()) return fail("the node cannot be set up");

    // An engine part made in play reuses what the first read of its file parsed: the file is read (the
    // system keeps it in memory) and compared, the parsing is what costs.
    std::vector<unsigned char> bytes;
    if (!FileUtils::getInstance()->getContents(plistFile, &bytes))
        return fail("no such file in the resource folders");
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    std::shared_ptr<const PropertyList> shared;
    auto found = parsedFiles().find(path);
    if (found != parsedFiles().end() && found->second.bytes == bytes) shared = found->second.plist;
    std::string error;
    if (!shared) {
        auto fresh = std::make_shared<PropertyList>();
        if (!fresh->parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &error))
            return fail(error);
        shared = fresh;
        if (!path.empty()) parsedFiles()[path] = ParsedFile{std::move(bytes), shared};
    }
    const PropertyList& plist = *shared;

    Texture2D* texture = loadTexture(plist, &error);
    if (!texture) return fail(error);
    texture->retain();
    _texture = texture;

    initWithProperties(plist);
    _quads.assign(static_cast<size_t>(_totalParticles), V3F_C4B_T2F_Quad());
    return true;
}

// The image file named by textureFileName, looked for next to the particle file and then as a resource
// path of its own; failing that, the image embedded as textureImageData, filed in the cache under the
// path the image file would have had. A name that is absolute or climbs out of the resource folder is
// refused before anything is looked up.
Texture2D* ParticleSystemQuad::loadTexture(const PropertyList& plist, std::string* error) const {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache) {
        *error = "no texture cache to load its texture into";
        return nullptr;
    }
    const std::string name = plist.getString("textureFileName");
    const std::string data = plist.getString("textureImageData");
    FileUtils* files = FileUtils::getInstance();
    std::string besideFile;
    if (!name.empty()) {
        std::string why;
        besideFile = files->resolveRelative(_plistFile, name, &why);
        if (besideFile.empty()) {
            *error = "textureFileName \"" + name + "\" is refused: " + why;
            return nullptr;
        }
        // As a resource path of its own it may not climb anywhere; then only the first place counts.
        const std::string ownPath = files->resolveRelative(std::string(), name, &why);
        for (const std::string& path : {besideFile, ownPath}) {
            if (path.empty() || !files->isFileExist(path)) continue;
            if (Texture2D* texture = cache->addImage(path)) return texture;
            *error = "its texture \"" + path + "\" cannot be decoded";
            return nullptr;
        }
    }
    if (data.find_first_not_of(" \t\r\n") == std::string::npos) {
        *error = name.empty()
                     ? "it names no texture (textureFileName or textureImageData)"
                     : "its texture \"" + name + "\" is not found and no textureImageData is embedded";
        return nullptr;
    }
    std::vector<unsigned char> image;
    if (!EmbeddedImage::unpack(data, &image, error)) {
        *error = "textureImageData: " + *error;
        return nullptr;
    }
    const std::string key = name.empty() ? _plistFile + "#textureImageData" : besideFile;
    Texture2D* texture = cache->addImageFromMemory(key, image.data(), image.size());
    if (!texture) *error = "textureImageData holds no image that can be decoded";
    return texture;
}

// One quad per live particle, in the parent's space (each particle through the frame it was emitted in),
// drawn with the parent's transform: one QuadCommand, so one draw call. Nothing is queued when no
// particle lives.
void ParticleSystemQuad::draw(Renderer* renderer, const Mat4&, uint32_t) {
    if (_particleCount <= 0 || !_texture || !renderer) return;
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    if (!program) return;

    // With a source factor of one the pipeline expects premultiplied colours: fading alpha must fade
    // the colour as well.
    const bool premultiply = _blendFunc.src == GL_ONE;
    const float tintR = _color.r / 255.0f, tintG = _color.g / 255.0f, tintB = _color.b / 255.0f;
    const float opacity = _opacity / 255.0f;
    const float u0 = _texture->getU0(), v0 = _texture->getV0(), u1 = _texture->getU1(),
                v1 = _texture->getV1();

    if (_quads.size() < static_cast<size_t>(_particleCount))
        _quads.resize(static_cast<size_t>(_particleCount));
    for (int i = 0; i < _particleCount; ++i) {
        const Particle& p = _particles[static_cast<size_t>(i)];
        V3F_C4B_T2F_Quad& quad = _quads[static_cast<size_t>(i)];

        const float a = std::min(1.0f, std::max(0.0f, p.color.a)) * opacity;
        float r = std::min(1.0f, std::max(0.0f, p.color.r)) * tintR;
        float g = std::min(1.0f, std::max(0.0f, p.color.g)) * tintG;
        float b = std::min(1.0f, std::max(0.0f, p.color.b)) * tintB;
        if (premultiply) {
            r *= a;
            g *= a;
            b *= a;
        }
        const Color4B color(toByte(r), toByte(g), toByte(b), toByte(a));

        const Frame frame = frameOf(p);
        // Corners about the particle's centre, turned by its spin (degrees clockwise).
        const float half = p.size * 0.5f;
        const float radians = -p.rotation * kRadiansPerDegree;
        const float c = std::cos(radians), s = std::sin(radians);
        auto corner = [&](float x, float y) {
            const Vec2 local(p.pos.x + x * c - y * s, p.pos.y + x * s + y * c);
            const Vec2 placed = frame.apply(local);
            V3F_C4B_T2F v;
            v.vertices.x = placed.x;
            v.vertices.y = placed.y;
            v.vertices.z = 0.0f;
            v.colors = color;
            return v;
        };
        quad.tl = corner(-half, half);
        quad.bl = corner(-half, -half);
        quad.tr = corner(half, half);
        quad.br = corner(half, -half);
        quad.tl.texCoords = Tex2F{u0, v0};
        quad.bl.texCoords = Tex2F{u0, v1};
        quad.tr.texCoords = Tex2F{u1, v0};
        quad.br.texCoords = Tex2F{u1, v1};
    }

    _command.init(_globalZOrder, _texture->getName(), program, _blendFunc, _quads.data(), _particleCount,
                  _parentTransform);
    renderer->addCommand(&_command);
}

}  // namespace cocos2d
