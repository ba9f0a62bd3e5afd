#pragma once

namespace cocos2d {

/// Which GL context is current, for the GL objects that must be freed in the context that made them.
///
/// Scope: SDL's current context; or, while a view without any context is open (the browser build's
/// simulator under node, see GLPlatform::kHeadlessDummyVideo), one stand-in that the GL entry points of
/// that program accept, so textures and label pages are made and freed there as in a window.
class GLContext {
public:
    /// The current context, or null when there is none.
    static void* current();
    /// Set by a view without a context while it is open.
    static void setHeadless(bool headless);
};

}  // namespace cocos2d
