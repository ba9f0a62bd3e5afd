#pragma once

#include "engine/scene/Node.h"

namespace cocos2d {

/// A full-window node that groups game content; draws nothing itself.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer();
};

}  // namespace cocos2d
