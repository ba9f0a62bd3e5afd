/*
 * Looks up bones and movements by scanning their names in list order; the first match wins and an
 * unknown name gives -1.
 */
#include "engine/armature/ArmatureData.h"

namespace cocos2d {

int ArmatureData::findBone(const std::string& boneName) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == boneName) return static_cast<int>(i);
    return -1;
}

int ArmatureData::findMovement(const std::string& movementName) const {
    for (size_t i = 0; i < movements.size(); ++i)
        if (movements[i].name == movementName) return static_cast<int>(i);
    return -1;
}

}  // namespace cocos2d
