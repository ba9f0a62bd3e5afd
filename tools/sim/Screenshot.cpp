/*
 * Saves the current frame as a PNG: reads the pixels back from OpenGL, copies them upside down
 * into an SDL surface and writes that out.
 */
#include "tools/sim/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <vector>

#include "engine/platform/GL.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

bool writeScreenshot(const std::string& path, std::string* error) {
    cocos2d::GLView* view = cocos2d::Director::getInstance()->getOpenGLView();
    if (!view) {
        *error = "no view to take a screenshot of";
        return false;
    }
    const cocos2d::Size drawable = view->getDrawableSize();
    const int w = static_cast<int>(drawable.width);
    const int h = static_cast<int>(drawable.height);
    // Widening before multiplying keeps large frames from overflowing int.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // Packs rows without padding, as the w * 4 step below assumes; an alignment of 8 would stretch
    // a 3-pixel row from 12 to 16 bytes. The setting stays in force afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        *error = std::string("cannot make an image of the frame: ") + SDL_GetError();
        return false;
    }
    // GL rows run bottom to top; the image's top to bottom. The frame is written opaque.
    for (int y = 0; y < h; ++y) {
        // The surface may pad its rows, so its pitch is used here. For h = 720, row 0 is filled
        // from GL row 719.
        auto* row = static_cast<unsigned char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        const unsigned char* source = pixels.data() + static_cast<size_t>(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x) {
            row[4 * x] = source[4 * x];
            row[4 * x + 1] = source[4 * x + 1];
            row[4 * x + 2] = source[4 * x + 2];
            row[4 * x + 3] = 255;
        }
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    // The message is fetched before any further library call can replace it.
    if (!ok) *error = "cannot write " + path + ": " + IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}
