/*
 * Counts draw calls and texture uploads by putting wrappers into epoxy's function-pointer
 * variables. While counting, a call to one of the four entry points lands in its wrapper, which
 * bumps a counter, forwards through the saved pointer and then lets keep() check that the wrapper
 * is still installed. Counters, saved pointers and flag are plain globals without locking, so
 * start(), stop() and the GL calls between them belong on one thread.
 */
#include "support/GLCalls.h"

#include "engine/platform/GL.h"

namespace {

uint64_t g_drawCalls = 0;
uint64_t g_uploads = 0;
bool g_counting = false;
decltype(epoxy_glDrawArrays) g_drawArrays = nullptr;
decltype(epoxy_glDrawElements) g_drawElements = nullptr;
decltype(epoxy_glTexImage2D) g_texImage = nullptr;
decltype(epoxy_glTexSubImage2D) g_texSubImage = nullptr;

/// Epoxy resolves an entry point on its first call and writes the resolved one over the variable: when
/// that happened to the one we saved, take the resolved one and count again.
template <typename F>
void keep(F& entry, F& saved, F counting) {
    if (entry == counting) return;
    saved = entry;
    entry = counting;
}

void EPOXY_CALLSPEC countDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++g_drawCalls;
    g_drawArrays(mode, first, count);
    // Has to follow the forwarded call, because epoxy may overwrite the variable during it;
    // checked earlier, the change would go unseen and the next draw uncounted.
    keep(epoxy_glDrawArrays, g_drawArrays, countDrawArrays);
}

void EPOXY_CALLSPEC countDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++g_drawCalls;
    g_drawElements(mode, count, type, indices);
    keep(epoxy_glDrawElements, g_drawElements, countDrawElements);
}

void EPOXY_CALLSPEC countTexImage(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,
                                  GLint border, GLenum format, GLenum type, const void* pixels) {
    ++g_uploads;
    g_texImage(target, level, internal, w, h, border, format, type, pixels);
    keep(epoxy_glTexImage2D, g_texImage, countTexImage);
}

void EPOXY_CALLSPEC countTexSubImage(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                     GLenum format, GLenum type, const void* pixels) {
    ++g_uploads;
    g_texSubImage(target, level, x, y, w, h, format, type, pixels);
    keep(epoxy_glTexSubImage2D, g_texSubImage, countTexSubImage);
}

}  // namespace

namespace GLCalls {

void start() {
    // Comes before the guard, so a second start() zeroes the figures but leaves the pointers
    // alone. Saving them again would make the wrappers their own targets, and the next draw would
    // recurse without end.
    g_drawCalls = g_uploads = 0;
    if (g_counting) return;
    g_drawArrays = epoxy_glDrawArrays;
    g_drawElements = epoxy_glDrawElements;
    g_texImage = epoxy_glTexImage2D;
    g_texSubImage = epoxy_glTexSubImage2D;
    epoxy_glDrawArrays = countDrawArrays;
    epoxy_glDrawElements = countDrawElements;
    epoxy_glTexImage2D = countTexImage;
    epoxy_glTexSubImage2D = countTexSubImage;
    g_counting = true;
}

void stop() {
    if (!g_counting) return;
    epoxy_glDrawArrays = g_drawArrays;
    epoxy_glDrawElements = g_drawElements;
    epoxy_glTexImage2D = g_texImage;
    epoxy_glTexSubImage2D = g_texSubImage;
    g_counting = false;
}

uint64_t drawCalls() {
    return g_drawCalls;
}

uint64_t uploads() {
    return g_uploads;
}

}  // namespace GLCalls
