// glimmerhull-view: shows a particle file or an armature file as the game would draw it, in a window or
// offscreen into a screenshot, so that an artist can check a file before it goes into the game.
#include <SDL_stdinc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureAnimation.h"
#include "engine/armature/ArmatureData.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/armature/ArmatureFileReader.h"
#include "engine/armature/BoneDisplay.h"
#include "engine/base/PropertyList.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/Environment.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureAtlasReader.h"
#include "tools/sim/Screenshot.h"
#include "tools/view/ViewOptions.h"

using namespace cocos2d;

namespace {

// The time step passed to each drawn or undrawn update in both play modes below, whatever the real
// time a frame took, so a given frame count reaches the same animation time on a slow machine as
// on a fast one.
constexpr float kFrameTime = 1.0f / 60.0f;

// Returns 1 so that a caller returning an exit status can write `return fail(...)`. The functions
// that build nodes ignore the value and return null, which run() turns into the same status.
int fail(const std::string& message) {
    std::fprintf(stderr, "glimmerhull-view: %s\n", FileUtils::printable(message).c_str());
    return 1;
}

// Compares from the last character backwards and lowers the case of `text` alone, so `suffix` has
// to be given in lower case: "Hero.ExportJson" matches ".exportjson", but a suffix of
// ".ExportJson" would match nothing. The length check keeps the reverse walk from running off the
// front of a shorter `text`.
bool endsWith(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char s, char t) { return std::tolower(static_cast<unsigned char>(t)) == s; });
}

/// The armatures the file defines, read as the engine reads them (the manager says nothing of names).
bool readArmatures(const std::string& resource, std::vector<ArmatureData>* out, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!FileUtils::getInstance()->getContents(resource, &bytes)) {
        *error = "cannot read '" + resource + "'";
        return false;
    }
    // The parser leaves its reason in `error`, and the next statement puts the file's name in
    // front of it. A caller can therefore print `error` as it stands.
    if (!ArmatureFileReader::parse(std::string(bytes.begin(), bytes.end()), resource, out, error, nullptr)) {
        *error = "armature file '" + resource + "': " + *error;
        return false;
    }
    // A file that parses but holds no armature counts as a failure, which is what lets
    // makeArmature() take front() without a check.
    if (out->empty()) {
        *error = "armature file '" + resource + "' defines no armature";
        return false;
    }
    return true;
}

void listArmatures(const std::vector<ArmatureData>& armatures) {
    for (const ArmatureData& armature : armatures) {
        std::printf("armature %s: %zu bones, %zu movements\n", armature.name.c_str(), armature.bones.size(),
                    armature.movements.size());
        for (const MovementData& movement : armature.movements)
            std::printf("  %s  %d frames%s, speed %g\n", movement.name.c_str(), movement.duration,
                        movement.loop ? ", loops" : "", static_cast<double>(movement.speed));
    }
}

/// The box in the armature's space that the visible displays cover.
struct Bounds {
    // The box starts inside out, with the minimum above the maximum, so the first corner added
    // sets both sides: a first x of 5 gives minX = maxX = 5. Until then empty() is true, and the
    // box must not be used for a size. The maximum starts at -max() because min() of a float is
    // the smallest positive value, not the most negative one.
    float minX = std::numeric_limits<float>::max(), minY = std::numeric_limits<float>::max();
    float maxX = -std::numeric_limits<float>::max(), maxY = -std::numeric_limits<float>::max();
    bool empty() const { return minX > maxX; }
    // Widens the box by the armature's present pose and keeps what earlier calls found, so calling
    // it once per step of a movement gives the box of the whole movement.
    void add(Armature* armature) {
        // The display sprites are read as children: the armature places them first.
        armature->catchUp();
        for (Node* child : armature->getChildren()) {
            auto* display = dynamic_cast<BoneDisplay*>(child);
            // Children that are not displays, and displays that are hidden or fully transparent,
            // would enlarge the box with nothing to see there and make the zoom too small.
            if (!display || !display->isVisible() || display->getOpacity() == 0) continue;
            const Mat4& m = display->getNodeToParentTransform();
            const V3F_C4B_T2F_Quad& q = display->getQuad();
            for (const V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
                // Applies the display's matrix, stored column by column, to a corner: m[12] and
                // m[13] are the translation. With m[0] = 2, m[4] = 0 and m[12] = 10, a corner at x
                // = 3 lands at 16. The matrix leads to the parent, so the armature's own scale and
                // position do not enter the box.
                const float x = m.m[0] * v->vertices.x + m.m[4] * v->vertices.y + m.m[12];
                const float y = m.m[1] * v->vertices.x + m.m[5] * v->vertices.y + m.m[13];
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
};

/// Sets up the armature of the file and plays its movement; null after saying why.
Node* makeArmature(const ViewOptions& options, const std::string& resource, const Size& window) {
    // The file is read here for its names and movements, and again by the data manager below, from
    // which Armature::create() builds by name. `chosen` points into this vector, so the vector
    // must stay unchanged while `chosen` is in use.
    std::vector<ArmatureData> armatures;
    std::string error;
    if (!readArmatures(resource, &armatures, &error)) {
        fail(error);
        return nullptr;
    }
    ArmatureDataManager::getInstance()->setMissingDisplaysAllowed(options.allowMissing);
    if (!ArmatureDataManager::getInstance()->addArmatureFileInfo(resource)) return nullptr;  // it said why
    const ArmatureData* chosen = &armatures.front();
    if (!options.armature.empty()) {
        auto it = std::find_if(armatures.begin(), armatures.end(),
                               [&](const ArmatureData& a) { return a.name == options.armature; });
        if (it == armatures.end()) {
            fail("the file has no armature '" + options.armature + "' (--list shows what it has)");
            return nullptr;
        }
        chosen = &*it;
    }
    Armature* armature = Armature::create(chosen->name);
    if (!armature) return nullptr;  // it said why
    // An armature without movements gets -1: nothing is played, and the box is measured from its
    // initial pose alone.
    int movement = chosen->movements.empty() ? -1 : 0;
    if (!options.animation.empty()) {
        movement = chosen->findMovement(options.animation);
        if (movement < 0) {
            fail("armature '" + chosen->name + "' has no movement '" + options.animation +
                 "' (--list shows what it has)");
            return nullptr;
        }
    }

    // The zoom that fits every pose of the movement into the window, found by playing it through.
    Bounds bounds;
    bounds.add(armature);
    if (movement >= 0) {
        armature->getAnimation()->playWithIndex(movement, 0, 0);
        const MovementData& data = chosen->movements[static_cast<size_t>(movement)];
        // One update per frame of the movement plus one for its end: a duration of 30 takes 31
        // updates. The cap of 600 bounds the work for a very long movement, whose later poses then
        // do not count towards the zoom.
        const int steps = std::min(600, data.duration + 1);
        for (int i = 0; i < steps; ++i) {
            // The step is stretched by the inverse of the speed, so the updates can be counted in
            // movement frames: a speed of 0.5 gives steps of 1/30 s, a speed of 2 steps of 1/120
            // s.
            armature->getAnimation()->update(1.0f / (60.0f * data.speed));
            bounds.add(armature);
        }
        // Measuring has left the movement at a late pose, so it is started again, with -1 leaving
        // the blend time and looping to the file's own values.
        armature->getAnimation()->playWithIndex(movement, -1, -1);
    }
    float scale = 1.0f;
    Vec2 centre(0, 0);
    if (options.fit && !bounds.empty()) {
        // A side of at least 1 keeps a flat or single-point box from causing a division by zero or
        // a huge zoom.
        const float w = std::max(1.0f, bounds.maxX - bounds.minX),
                    h = std::max(1.0f, bounds.maxY - bounds.minY);
        // The tighter direction decides, with 15% of the window left free. A 400 x 200 box in a
        // 960 x 640 window gives min(816 / 400, 544 / 200) = 2.04.
        scale = std::min(window.width * 0.85f / w, window.height * 0.85f / h);
        centre = Vec2((bounds.minX + bounds.maxX) * 0.5f, (bounds.minY + bounds.maxY) * 0.5f);
    }
    armature->setScale(scale);
    // Puts the middle of the box, not the armature's origin, in the middle of the window. With a
    // box centre at x = 100 and a scale of 2.04, the armature stands at 480 - 204 = 276. Without
    // fitting, the centre is (0, 0) and the origin itself is in the middle.
    armature->setPosition(window.width * 0.5f - centre.x * scale, window.height * 0.5f - centre.y * scale);
    return armature;
}

void listParticles(const std::string& resource, ParticleSystemQuad* system) {
    std::printf("particle file %s: %s mode, %d particles, %s rate, life %g (+-%g) s, duration %g s\n",
                resource.c_str(),
                system->getEmitterMode() == ParticleSystem::Mode::RADIUS ? "radius" : "gravity",
                system->getTotalParticles(), std::to_string(system->getEmissionRate()).c_str(),
                static_cast<double>(system->getLife()), static_cast<double>(system->getLifeVar()),
                static_cast<double>(system->getDuration()));
}

/// Whether the property list at `resource` is a texture atlas (it has a "frames" dictionary).
bool isAtlas(const std::string& resource) {
    std::vector<unsigned char> bytes;
    PropertyList plist;
    if (!FileUtils::getInstance()->getContents(resource, &bytes) ||
        !plist.parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), nullptr))
        return false;
    const PropertyList::Value* frames = plist.root().find("frames");
    return frames && frames->isDict();
}

/// Every frame of the atlas as a sprite, in rows that fill the window; null after saying why. With
/// `list`, prints the frames instead (and returns null).
Node* makeAtlas(const std::string& resource, const Size& window, bool list, bool* listed) {
    std::vector<unsigned char> bytes;
    AtlasData atlas;
    std::string error;
    FileUtils::getInstance()->getContents(resource, &bytes);
    if (!TextureAtlasReader::parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), resource,
                                   &atlas, &error)) {
        fail("texture atlas '" + resource + "': " + error);
        return nullptr;
    }
    if (!SpriteFrameCache::getInstance()->addSpriteFramesWithFile(resource)) return nullptr;  // it said why
    if (list) {
        std::printf("texture atlas %s: format %d, image %s, %zu frames\n", resource.c_str(), atlas.format,
                    atlas.imagePath.c_str(), atlas.frames.size());
        for (const AtlasFrameData& f : atlas.frames)
            std::printf("  %s  %g x %g at %g,%g%s, original %g x %g, offset %g,%g\n", f.name.c_str(),
                        f.rect.size.width, f.rect.size.height, f.rect.origin.x, f.rect.origin.y,
                        f.rotated ? " turned" : "", f.originalSize.width, f.originalSize.height, f.offset.x,
                        f.offset.y);
        *listed = true;
        return nullptr;
    }
    // A grid of equal cells, as square as the window allows, each frame zoomed to fit its cell.
    const size_t count = std::max<size_t>(1, atlas.frames.size());
    // Ten frames in a 960 x 640 window give sqrt(15) = 3.87, so 4 columns, and (10 + 3) / 4 = 3
    // rows, with cells of 240 x 213.3.
    const auto columns =
        static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(count) * window.width / window.height)));
    const size_t rows = (count + columns - 1) / columns;
    const float cellW = window.width / static_cast<float>(columns),
                cellH = window.height / static_cast<float>(rows);
    Node* sheet = Node::create();
    for (size_t i = 0; i < atlas.frames.size(); ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrame(
            SpriteFrameCache::getInstance()->getSpriteFrame(resource, atlas.frames[i].name));
        // The position comes from `i`, so a frame without a sprite leaves its cell blank and the
        // others keep their places.
        if (!sprite) continue;
        const Size& size = sprite->getContentSize();
        // Shrinks a large frame to 90% of its cell but does not enlarge a small one: 480 x 100 in
        // a 240 x 213.3 cell is scaled by 0.45.
        sprite->setScale(std::min(1.0f, 0.9f * std::min(cellW / size.width, cellH / size.height)));
        // y grows upwards, so rows are counted down from the window's top. With 4 columns and 3
        // rows, frame 5 is in column 1 of row 1, at (360, 320).
        sprite->setPosition(cellW * (static_cast<float>(i % columns) + 0.5f),
                            window.height - cellH * (static_cast<float>(i / columns) + 0.5f));
        sheet->addChild(sprite);
    }
    return sheet;
}

int run(const ViewOptions& options) {
    // The file's folder is the resource folder of the run: what the file names stays inside it.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(options.file, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) return fail("no file '" + options.file + "'");
    const std::string resource = path.filename().u8string();
    FileUtils::getInstance()->setSearchPaths({path.parent_path().u8string()});

    const bool armatureFile = endsWith(resource, ".exportjson") || endsWith(resource, ".json");
    if (!armatureFile && !endsWith(resource, ".plist"))
        return fail(
            "'" + options.file +
            "' is neither a particle file or texture atlas (.plist) nor an armature file (.ExportJson)");
    // Listing armatures needs just the parsed data, so it ends before any view is opened. Listing
    // an atlas or a particle file goes through the engine's loaders and comes after the view is
    // set up.
    if (options.list && armatureFile) {
        std::vector<ArmatureData> armatures;
        std::string error;
        if (!readArmatures(resource, &armatures, &error)) return fail(error);
        listArmatures(armatures);
        return 0;
    }

    const bool offscreen = !options.screenshotFile.empty() || options.list;
    // The preference has to be stated before the view is created on the next line.
    if (offscreen) Environment::preferHeadlessVideo();
    GLViewImpl* view = GLViewImpl::createWithRect(
        "glimmerhull-view: " + resource,
        Rect(0, 0, static_cast<float>(options.width), static_cast<float>(options.height)), 1.0f, true);
    if (!view) return fail("no GL view can be opened");
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    const Size window(static_cast<float>(options.width), static_cast<float>(options.height));

    Scene* scene = Scene::create();
    const unsigned char* bg = options.background;
    // A single opaque pixel is stretched to the window: scaled by 960 and 640, it covers 960 x
    // 640. Its z-order of -1 puts it behind the asset, which is added at the default order.
    const unsigned char pixel[4] = {bg[0], bg[1], bg[2], 255};
    if (Texture2D* plain = Texture2D::createWithRGBA(pixel, 1, 1)) {
        Sprite* backdrop = Sprite::createWithTexture(plain);
        backdrop->setScaleX(window.width);
        backdrop->setScaleY(window.height);
        backdrop->setPosition(window.width * 0.5f, window.height * 0.5f);
        scene->addChild(backdrop, -1);
    }

    Node* shown = nullptr;
    if (armatureFile) {
        shown = makeArmature(options, resource, window);
    } else if (isAtlas(resource)) {
        bool listed = false;
        shown = makeAtlas(resource, window, options.list, &listed);
        if (listed) return 0;
    } else {
        ParticleSystemQuad* system = ParticleSystemQuad::create(resource);
        if (system && options.list) {
            listParticles(resource, system);
            return 0;
        }
        if (system) system->setPosition(window.width * 0.5f, window.height * 0.5f);
        shown = system;
    }
    if (!shown) return 1;  // the engine has said why
    scene->addChild(shown);
    director->runWithScene(scene);

    if (offscreen) {
        // Just the last update is drawn, since the screenshot shows no other: with 60 frames, the
        // first 59 advance the animation without rendering.
        for (int i = 0; i < options.frames; ++i)
            director->runFrame(kFrameTime, i + 1 == options.frames);
        // With no updates asked for, there would be no picture to save, so one frame is drawn
        // without letting time pass.
        if (options.frames == 0) director->runFrame(0.0f, true);
        std::string error;
        if (!writeScreenshot(options.screenshotFile, &error)) return fail(error);
        return 0;
    }
    // In a window: play at 60 frames a second until it is closed (or for the frames asked).
    auto next = std::chrono::steady_clock::now();
    // A negative count plays until the window is closed. Events are polled before the close check,
    // so a close request ends the loop before another frame is run.
    for (int i = 0; options.frames < 0 || i < options.frames; ++i) {
        view->pollEvents();
        if (view->windowShouldClose()) break;
        director->runFrame(kFrameTime, true);
        // The deadline advances from the previous deadline, not from the present time, so small
        // oversleeps do not add up. After a slow frame the sleeps return at once until the loop
        // has caught up.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ViewOptions options;
    std::string error;
    // Help is handled before parse() and just as the sole argument; it goes to standard output
    // with status 0, while a bad command line prints the usage to standard error with status 2.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(ViewOptions::usage(), stdout);
        return 0;
    }
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "glimmerhull-view: %s\n%s", error.c_str(), ViewOptions::usage());
        return 2;
    }
    // run() reports failure through its return value instead of exiting, so the engine's
    // singletons are destroyed after a failed run as well.
    const int status = run(options);
    Director::destroyInstance();
    ArmatureDataManager::destroyInstance();
    return status;
}
