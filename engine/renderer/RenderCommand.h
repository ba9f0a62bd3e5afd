#pragma once

namespace cocos2d {

/// A unit of drawing queued for the frame; the renderer runs commands in ascending global z-order,
/// ties in order of queuing.
class RenderCommand {
public:
    enum class Type { UNKNOWN, CUSTOM_COMMAND, QUAD_COMMAND };

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }

    virtual ~RenderCommand() = default;

protected:
    explicit RenderCommand(Type type) : _type(type) {}

    Type _type;
    float _globalOrder = 0.0f;
};

}  // namespace cocos2d
