#pragma once

#include "engine/scene/Node.h"

namespace cocos2d {

/// The root of what the Director shows: a node the size of the window, anchored at its lower left.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

}  // namespace cocos2d
