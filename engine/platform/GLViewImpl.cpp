#include "engine/platform/GLViewImpl.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/platform/GL.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/QuietStderr.h"
#include "engine/platform/WindowSystemSize.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/scene/Director.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
/// In sanitizer builds, keeps every library the GL driver brought in loaded until the process ends. The
/// driver unloads them when the context goes; the leak check at exit could then neither name the
/// driver's own allocations (to match them against the suppressions of the system's libraries) nor
/// walk the thread-local storage of the unloaded ones safely.
void pinGLDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && name[0] == '/') dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void pinGLDriver() {}
#endif

}  // namespace

namespace cocos2d {

namespace {

// The engine's mouse buttons: 0 left, 1 right, 2 middle, then the extra buttons.
int engineButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return sdlButton - 1;
    }
}

EventKeyboard::KeyCode engineKey(SDL_Keycode key) {
    using Key = EventKeyboard::KeyCode;
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::KEY_A) + (key - SDLK_a));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::KEY_F1) + (key - SDLK_F1));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::KEY_0) + (key - SDLK_0));
    switch (key) {
        case SDLK_ESCAPE:
            return Key::KEY_ESCAPE;
        case SDLK_RETURN:
            return Key::KEY_ENTER;
        case SDLK_KP_ENTER:
            return Key::KEY_KP_ENTER;
        case SDLK_SPACE:
            return Key::KEY_SPACE;
        case SDLK_LALT:
            return Key::KEY_LEFT_ALT;
        case SDLK_RALT:
            return Key::KEY_RIGHT_ALT;
        case SDLK_LCTRL:
            return Key::KEY_LEFT_CTRL;
        case SDLK_RCTRL:
            return Key::KEY_RIGHT_CTRL;
        case SDLK_LSHIFT:
            return Key::KEY_LEFT_SHIFT;
        case SDLK_RSHIFT:
            return Key::KEY_RIGHT_SHIFT;
        default:
            return Key::KEY_NONE;
    }
}

GLViewImpl::SizeProbe g_sizeProbe = nullptr;

Size askWindowSystem(SDL_Window* window) {
    return g_sizeProbe ? g_sizeProbe(window) : windowSystemSize(window);
}

void dispatch(Event* event) {
    if (Director* director = Director::peekInstance()) director->getEventDispatcher()->dispatchEvent(event);
}

}  // namespace

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor,
                                       bool resizable) {
    auto* view = new GLViewImpl();
    if (!view->initWithRect(viewName, rect, frameZoomFactor, resizable)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool GLViewImpl::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable) {
    _viewName = viewName;
    _designSize = rect.size;
    _zoomFactor = frameZoomFactor > 0.0f ? frameZoomFactor : 1.0f;
    _resizable = resizable;
    if (_designSize.width <= 0.0f || _designSize.height <= 0.0f) {
        std::fprintf(stderr, "GLViewImpl: the window size %gx%g is not positive\n",
                     static_cast<double>(_designSize.width), static_cast<double>(_designSize.height));
        return false;
    }

    bool started = false;
    {
        // The window systems SDL tries and does not find (Wayland without its runtime folder) write
        // their own lines; what matters is in SDL_GetError.
        const QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!started) {
        std::fprintf(stderr, "GLViewImpl: SDL video cannot start: %s\n", SDL_GetError());
        return false;
    }
    _videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    _offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    const bool asked = SDL_getenv("SDL_VIDEODRIVER") || SDL_GetHint(SDL_HINT_VIDEODRIVER);
    _noDisplay = !asked && driver && (_offscreen || std::strcmp(driver, "dummy") == 0);
    _headless = GLPlatform::kHeadlessDummyVideo && driver && std::strcmp(driver, "dummy") == 0;

#ifdef __EMSCRIPTEN__
    // WebGL 1.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    Uint32 flags = (_headless ? 0 : SDL_WINDOW_OPENGL) | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    const int width = static_cast<int>(_designSize.width * _zoomFactor + 0.5f);
    const int height = static_cast<int>(_designSize.height * _zoomFactor + 0.5f);
    _window = SDL_CreateWindow(viewName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!_window) {
        std::fprintf(stderr, "GLViewImpl: the window cannot be created: %s\n", SDL_GetError());
        return false;
    }
    SDL_AddEventWatch(&GLViewImpl::watchEvent, this);
    _watching = true;
    if (_headless) {
        // Nothing is drawn: the GL entry points linked in answer without drawing.
        GLContext::setHeadless(true);
        _maxViewport = Size(16384.0f, 16384.0f);
        GL::invalidateStateCache();
        return true;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        std::fprintf(stderr, "GLViewImpl: no OpenGL 2.1 context: %s\n", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)) != 0) {
        std::fprintf(stderr, "GLViewImpl: the OpenGL context cannot be made current: %s\n", SDL_GetError());
        return false;
    }
    pinGLDriver();
#ifndef __EMSCRIPTEN__
    if (epoxy_gl_version() < 21) {
        std::fprintf(stderr, "GLViewImpl: OpenGL 2.1 is needed, the context offers %d.%d\n",
                     epoxy_gl_version() / 10, epoxy_gl_version() % 10);
        return false;
    }
#endif
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    _maxViewport = Size(static_cast<float>(maxViewport[0]), static_cast<float>(maxViewport[1]));
    // Vsync where the display offers it; the Application sleeps out the rest of the interval anyway.
    SDL_GL_SetSwapInterval(1);
    GL::invalidateStateCache();
    return true;
}

GLViewImpl::~GLViewImpl() {
    for (auto& entry : _touches)
        entry.second->release();
    _touches.clear();
    pinGLDriver();  // again: the driver loads parts of itself (its shader compiler) only when first used
    if (_headless) GLContext::setHeadless(false);
    if (_watching) SDL_DelEventWatch(&GLViewImpl::watchEvent, this);
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLViewImpl::end() {}

int GLViewImpl::watchEvent(void* view, SDL_Event* event) {
    auto* self = static_cast<GLViewImpl*>(view);
    switch (event->type) {
        case SDL_WINDOWEVENT:
            if (!self->_window || event->window.windowID != SDL_GetWindowID(self->_window)) break;
            switch (event->window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    self->_drawableStale = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_DISPLAYEVENT:
            self->_drawableStale = true;
            break;
        default:
            break;
    }
    return 1;  // SDL ignores what a watch returns
}

Size GLViewImpl::getDrawableSize() {
    // Cleared before asking: a change told while asking is asked again next time.
    if (!_drawableStale.exchange(false)) return _drawable;
    int w = 0, h = 0;
    if (_window && _headless)
        SDL_GetWindowSize(_window, &w, &h);
    else if (_window)
        SDL_GL_GetDrawableSize(_window, &w, &h);
    // The window system's own size wins where SDL's can be wrong (see WindowSystemSize).
    const Size real = askWindowSystem(_window);
    _drawable =
        real.width > 0.0f && real.height > 0.0f ? real : Size(static_cast<float>(w), static_cast<float>(h));
    return _drawable;
}

bool GLViewImpl::setIcon(const std::string& path) {
    if (!_window) return false;
    SDL_Surface* icon = IMG_Load(path.c_str());
    if (!icon) {
        std::fprintf(stderr, "GLViewImpl: the window icon %s does not load: %s\n", path.c_str(),
                     IMG_GetError());
        return false;
    }
    SDL_SetWindowIcon(_window, icon);
    SDL_FreeSurface(icon);
    return true;
}

void GLViewImpl::setWindowSystemProbe(SizeProbe probe) {
    g_sizeProbe = probe;
}

Size GLViewImpl::getWindowSize() const {
    int w = 0, h = 0;
    if (_window) SDL_GetWindowSize(_window, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

bool GLViewImpl::setFullScreen(bool fullScreen) {
    if (!_window) return false;
    // Whatever comes of it, the next frame asks for the size again (the window system's events follow).
    _drawableStale = true;
    if (!fullScreen) {
        // Always back to the window, whatever SDL believed of the full screen.
        if (SDL_SetWindowFullscreen(_window, 0) != 0)
            std::fprintf(stderr, "GLViewImpl: leaving full screen: %s\n", SDL_GetError());
        if (_windowedWidth > 0 && _windowedHeight > 0)
            SDL_SetWindowSize(_window, _windowedWidth, _windowedHeight);
        _fullScreen = false;
        return true;
    }
    if (_fullScreen) return true;
    SDL_GetWindowSize(_window, &_windowedWidth, &_windowedHeight);
    if (SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "GLViewImpl: cannot go full screen: %s\n", SDL_GetError());
        return false;
    }
    // SDL waits a moment for the window manager; if the window is not as large as its screen then, the
    // request was not carried out: back to the window it was, which the view fits as before.
    SDL_Rect screen;
    const Size real = askWindowSystem(_window);
    const int display = SDL_GetWindowDisplayIndex(_window);
    if (real.width > 0.0f && display >= 0 && SDL_GetDisplayBounds(display, &screen) == 0 &&
        (static_cast<int>(real.width) < screen.w || static_cast<int>(real.height) < screen.h)) {
        std::fprintf(stderr,
                     "GLViewImpl: the window system did not make the window full screen (%dx%d of %dx%d): it "
                     "stays a window\n",
                     static_cast<int>(real.width), static_cast<int>(real.height), screen.w, screen.h);
        SDL_SetWindowFullscreen(_window, 0);
        SDL_SetWindowSize(_window, _windowedWidth, _windowedHeight);
        return false;
    }
    _fullScreen = true;
    return true;
}

bool GLViewImpl::isFullScreen() const {
    return _window && _fullScreen;
}

void GLViewImpl::beginFrame() {
    if (!_context) return;
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    const Size drawable = getDrawableSize();
    // Black borders: clear the whole drawable, then draw into the centred viewport.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(drawable.width), static_cast<GLsizei>(drawable.height));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const Rect vp = viewportFor(drawable);
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
}

void GLViewImpl::swapBuffers() {
    if (!_window || !_context) return;
    SDL_GL_SwapWindow(_window);
    // The offscreen driver's swap shows nothing and so never waits, as a window's swap does for the frame
    // before: without a wait, frames drawn faster than the software rasteriser finishes them pile up in
    // the GL driver (1.9 GB after 30,000 frames of a four-player game). One frame in flight, as on screen.
    if (_offscreen) glFinish();
}

void GLViewImpl::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handleEvent(event);
}

void GLViewImpl::handleEvent(const SDL_Event& event) {
    const Uint32 ownID = _window ? SDL_GetWindowID(_window) : 0;
    switch (event.type) {
        case SDL_QUIT:
            _shouldClose = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != ownID) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    _shouldClose = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    _minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    _minimized = false;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events as well; skip SDL's mouse copies of them.
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            _mouseDown = down;
            EventMouse mouse(down ? EventMouse::MouseEventType::MOUSE_DOWN
                                  : EventMouse::MouseEventType::MOUSE_UP);
            const Vec2 p = windowToPoints(static_cast<float>(event.button.x),
                                          static_cast<float>(event.button.y), getWindowSize());
            mouse.setCursorPosition(p.x, p.y);
            mouse.setMouseButton(engineButton(event.button.button));
            dispatch(&mouse);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            EventMouse mouse(EventMouse::MouseEventType::MOUSE_MOVE);
            const Vec2 p = windowToPoints(static_cast<float>(event.motion.x),
                                          static_cast<float>(event.motion.y), getWindowSize());
            mouse.setCursorPosition(p.x, p.y);
            if (event.motion.state & SDL_BUTTON_LMASK)
                mouse.setMouseButton(0);
            else if (event.motion.state & SDL_BUTTON_RMASK)
                mouse.setMouseButton(1);
            else if (event.motion.state & SDL_BUTTON_MMASK)
                mouse.setMouseButton(2);
            dispatch(&mouse);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            EventMouse mouse(EventMouse::MouseEventType::MOUSE_SCROLL);
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            const Vec2 p = windowToPoints(static_cast<float>(x), static_cast<float>(y), getWindowSize());
            mouse.setCursorPosition(p.x, p.y);
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            mouse.setScrollData(flip * event.wheel.preciseX, flip * event.wheel.preciseY);
            dispatch(&mouse);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(event);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Keys reach the window with the keyboard focus (0: none in particular, as from a test).
            if (event.key.repeat || (event.key.windowID != 0 && event.key.windowID != ownID)) break;
            const EventKeyboard::KeyCode key = engineKey(event.key.keysym.sym);
            if (key == EventKeyboard::KeyCode::KEY_NONE) break;
            EventKeyboard keyboard(key, event.type == SDL_KEYDOWN, (event.key.keysym.mod & KMOD_ALT) != 0);
            dispatch(&keyboard);
            break;
        }
        default:
            // Game controller and joystick events belong to the pad layer, which reads the
            // controllers itself; the rest are not used.
            break;
    }
}

void GLViewImpl::handleFinger(const SDL_Event& event) {
    const Size window = getWindowSize();
    // Finger positions are fractions of the window.
    const Vec2 p = windowToPoints(event.tfinger.x * window.width, event.tfinger.y * window.height, window);
    const long long finger = static_cast<long long>(event.tfinger.fingerId);
    auto it = _touches.find(finger);

    if (event.type == SDL_FINGERDOWN) {
        if (it != _touches.end()) {
            // A lost finger-up: end the old touch before the new one begins.
            it->second->release();
            _touches.erase(it);
        }
        // Touch ids are the smallest not in use, like finger slots.
        auto inUse = [this](int id) {
            for (auto& entry : _touches)
                if (entry.second->getID() == id) return true;
            return false;
        };
        int id = 0;
        while (inUse(id))
            ++id;
        auto* touch = new Touch(id, p);
        _touches[finger] = touch;
        EventTouch began(EventTouch::EventCode::BEGAN, {touch});
        dispatch(&began);
        return;
    }

    if (it == _touches.end()) return;  // motion or release of a finger that never went down here
    Touch* touch = it->second;
    touch->moveTo(p);
    if (event.type == SDL_FINGERMOTION) {
        EventTouch moved(EventTouch::EventCode::MOVED, {touch});
        dispatch(&moved);
        return;
    }
    _touches.erase(it);
    EventTouch ended(EventTouch::EventCode::ENDED, {touch});
    dispatch(&ended);
    touch->release();
}

}  // namespace cocos2d
