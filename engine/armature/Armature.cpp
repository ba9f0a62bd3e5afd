/*
 * Builds bones and their display sprites from shared armature data, and puts off posing them until
 * they are needed. update() only advances the animation, while two flags remember whether the pose
 * or the displays are out of date. catchUp() settles the pose first and the displays second, since
 * placing the bones marks the displays stale; visit() calls it before drawing. World transforms
 * are worked out from parent to child, and placeDisplays() turns them into sprite placement,
 * order, blending and colour.
 */
#include "engine/armature/Armature.h"

#include <cstdio>

#include "engine/armature/ArmatureAnimation.h"
#include "engine/armature/ArmatureData.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/armature/Bone.h"
#include "engine/armature/BoneDisplay.h"
#include "engine/base/FrameProfile.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"

namespace cocos2d {

Armature::Armature() = default;

Armature::~Armature() {
    // Null when init() failed before making the animation.
    if (_animation) _animation->release();
}

Armature* Armature::create(const std::string& name) {
    auto* armature = new Armature();
    if (!armature->init(name)) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

bool Armature::init(const std::string& name) {
    if (!Node::init()) return false;
    // Held for the armature's whole life, as each Bone is given a pointer into this data.
    // _sharedData is declared before _bones, so the bones are destroyed first.
    _sharedData = ArmatureDataManager::getInstance()->findArmatureData(name);
    if (!_sharedData) {
        std::fprintf(stderr, "armature '%s' is not defined by any loaded armature file\n", name.c_str());
        return false;
    }
    _data = _sharedData.get();
    _name = name;

    TextureCache* textures = Director::getInstance()->getTextureCache();
    _bones.reserve(_data->bones.size());
    for (const BoneData& boneData : _data->bones) {
        auto bone = std::make_unique<Bone>(&boneData, boneData.parent);
        bone->setOwner(this);
        std::vector<BoneDisplay*> displays;
        for (const DisplayData& display : boneData.displays) {
            if (display.imagePath.empty()) {
                // A display without an image still takes a slot, so that the display indices in
                // poses keep matching the data; later loops skip the null.
                displays.push_back(nullptr);
                continue;
            }
            BoneDisplay* sprite = nullptr;
            if (!display.atlasPath.empty()) {
                // The cache was emptied if the Director was made anew since the file was added.
                SpriteFrameCache* frames = SpriteFrameCache::getInstance();
                for (const AtlasRef& atlas : _data->atlases)
                    if (atlas.plist == display.atlasPath)
                        frames->addSpriteFramesWithFile(atlas.plist, atlas.image);
                sprite = BoneDisplay::create(frames->getSpriteFrame(display.atlasPath, display.name),
                                             display.anchor);
            } else {
                // The cache names the image on standard error when it cannot load it.
                Texture2D* texture = textures ? textures->addImage(display.imagePath) : nullptr;
                sprite = texture ? BoneDisplay::create(texture, display.anchor) : nullptr;
            }
            if (!sprite) {
                std::fprintf(stderr, "armature '%s': the display '%s' of bone '%s' cannot be shown\n",
                             name.c_str(), FileUtils::printable(display.name).c_str(),
                             FileUtils::printable(boneData.name).c_str());
                return false;
            }
            // Being a child of the node keeps the sprite alive; the bone only gets plain pointers.
            addChild(sprite, boneData.z);
            displays.push_back(sprite);
        }
        bone->setDisplays(std::move(displays));
        BonePose rest;
        // Until an animation sets another pose, the bone shows the display its data names.
        rest.displayIndex = boneData.displayIndex;
        bone->setPose(rest);
        _bones.push_back(std::move(bone));
    }
    _animation = new ArmatureAnimation(this);
    // Places the bones in their rest pose without an animation having run, and marks the displays
    // for the first catch-up.
    updateBones();
    return true;
}

Bone* Armature::getBone(const std::string& boneName) const {
    // Among bones that share a name, the first in parents-first order is found. The armature keeps
    // ownership of the bone.
    for (const auto& bone : _bones)
        if (bone->getName() == boneName) return bone.get();
    return nullptr;
}

Bone* Armature::getBoneAt(size_t index) const {
    return index < _bones.size() ? _bones[index].get() : nullptr;
}

// Bones are stored parents first, so one pass sees every parent placed before its children.
void Armature::updateBones() {
    // The file's points shown at 1 / content scale.
    Affine2D root;
    // With a content scale of 2 the root scales by 0.5, so a point at (100, 40) in the file is
    // shown at (50, 20).
    root.a = root.d = 1.0f / _data->contentScale;
    for (size_t i = 0; i < _bones.size(); ++i) {
        Bone& bone = *_bones[i];
        const BoneData& data = bone.getBoneData();
        const Affine2D local = Affine2D::fromBone(data.bind.combinedWith(bone.getPose().transform));
        const int parent = bone.getParentIndex();
        // Only a parentless bone takes the root scale; the others get it through their parent's
        // transform. Applied again at a child, a content scale of 2 would shrink it to a quarter
        // instead of a half.
        bone.setWorldTransform(parent >= 0 ? _bones[parent]->getWorldTransform() * local : root * local);
    }
    _displaysStale = true;
}

void Armature::placeBones(const Affine2D* worlds) {
    // The given transforms are taken as final, root scale included, and the poses are not
    // consulted. The array's length is not checked, so it must cover all the bones.
    for (size_t i = 0; i < _bones.size(); ++i)
        _bones[i]->setWorldTransform(worlds[i]);
    _displaysStale = true;
}

// Each flag is cleared before its work, so the bone reads inside that work do not start it again.
void Armature::catchUpPose() {
    if (!_poseStale) return;
    _poseStale = false;
    if (_animation) _animation->applyPose();
}

void Armature::catchUp() {
    catchUpPose();
    if (!_displaysStale) return;
    _displaysStale = false;
    placeDisplays();
}

void Armature::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden armature returns with its flags still set, so any number of changes made meanwhile
    // costs one catch-up when it is drawn again.
    if (!isVisible()) return;
    // Has to precede Node::visit(), which goes through the sprites by the visibility and z order
    // that placeDisplays() sets.
    catchUp();
    Node::visit(renderer, parentTransform, parentFlags);
}

void Armature::placeDisplays() {
    for (size_t i = 0; i < _bones.size(); ++i) {
        Bone& bone = *_bones[i];
        const BoneData& data = bone.getBoneData();
        const BlendFunc& blend = bone.getPose().hasBlend ? bone.getPose().blend : data.blend;

        // An index of -1 equals no slot number, so the loop then hides all of the bone's displays.
        const int shown = bone.getDisplayIndex();
        for (size_t d = 0; d < bone.getDisplayCount(); ++d) {
            BoneDisplay* display = bone.getDisplay(static_cast<int>(d));
            if (!display) continue;
            const bool visible = static_cast<int>(d) == shown;
            display->setVisible(visible);
            // A hidden display keeps its old placement, order and blend function; they are set
            // anew in the pass that shows it.
            if (!visible) continue;
            display->setPlacement(bone.getWorldTransform() * bone.getSkinPlacement(d));
            // The pose's z is an offset to the bone's own: 5 in the data and -2 in the pose give
            // 3.
            display->setLocalZOrder(data.z + bone.getPose().z);
            if (display->getBlendFunc() != blend) display->setBlendFunc(blend);
        }
    }
    updateDisplayColors();
}

// Sprites do not inherit their parent's colour: each display gets the armature's colour and opacity
// times its bone's frame colour.
void Armature::updateDisplayColors() {
    for (const auto& bone : _bones) {
        const int shown = bone->getDisplayIndex();
        BoneDisplay* display = bone->getDisplay(shown);
        // Null where the bone shows nothing, such as a slot without an image.
        if (!display) continue;
        const Color4B& c = bone->getPose().color;
        // The products are worked out as int, so 255 * 255 does not overflow, and dividing by 255
        // brings them back into a byte: 200 with 128 gives 25600 / 255 = 100, rounded down.
        const Color3B color(static_cast<GLubyte>(_color.r * c.r / 255),
                            static_cast<GLubyte>(_color.g * c.g / 255),
                            static_cast<GLubyte>(_color.b * c.b / 255));
        const auto opacity = static_cast<GLubyte>(_opacity * c.a / 255);
        if (display->getColor() != color) display->setColor(color);
        if (display->getOpacity() != opacity) display->setOpacity(opacity);
    }
}

void Armature::setColor(const Color3B& color) {
    Node::setColor(color);
    // The sprites get their colour at the next catch-up, from the value Node has just stored, so
    // several changes before a draw cost one pass.
    _displaysStale = true;
}

void Armature::setOpacity(GLubyte opacity) {
    Node::setOpacity(opacity);
    _displaysStale = true;
}

void Armature::update(float dt) {
    const FrameProfile::Scope timed(FrameProfile::Armatures);
    // The bones are not posed here: the animation reports through poseChanged() that it moved, and
    // the next catch-up applies the pose.
    if (_animation) _animation->update(dt);
}

void Armature::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    // Node::onExit pauses the scheduled update; it resumes when the armature enters a scene again.
    Node::onExit();
}

}  // namespace cocos2d
