#pragma once

#include <functional>

#include "engine/renderer/RenderCommand.h"

namespace cocos2d {

/// A render command that runs a function of its owner when the renderer reaches it.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::CUSTOM_COMMAND) {}

    /// Sets the command's global z-order for this frame.
    void init(float globalZOrder) { _globalOrder = globalZOrder; }

    /// Run by the renderer; may be empty.
    std::function<void()> func;

    void execute() const {
        if (func) func();
    }
};

}  // namespace cocos2d
