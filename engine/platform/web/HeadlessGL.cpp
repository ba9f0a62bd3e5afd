// OpenGL ES 2 entry points that draw nothing, for the simulator under node, which has no page and so no
// WebGL (see GLPlatform::kHeadlessDummyVideo). Linked into that program only: its definitions take the
// place of emscripten's WebGL ones. Objects get fresh names, shaders and programs build, and queries
// give the values the engine checks; nothing is kept, so a screenshot would be empty (the simulator
// refuses one there).
#include <GLES2/gl2.h>

#include <cstring>

namespace {
GLuint g_nextName = 1;

void fillNames(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i)
        names[i] = g_nextName++;
}
}  // namespace

extern "C" {

void glActiveTexture(GLenum) {}
void glAttachShader(GLuint, GLuint) {}
void glBindAttribLocation(GLuint, GLuint, const GLchar*) {}
void glBindBuffer(GLenum, GLuint) {}
void glBindTexture(GLenum, GLuint) {}
void glBlendFunc(GLenum, GLenum) {}
void glBufferData(GLenum, GLsizeiptr, const void*, GLenum) {}
void glClear(GLbitfield) {}
void glClearColor(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glCompileShader(GLuint) {}
GLuint glCreateProgram(void) {
    return g_nextName++;
}
GLuint glCreateShader(GLenum) {
    return g_nextName++;
}
void glDeleteBuffers(GLsizei, const GLuint*) {}
void glDeleteProgram(GLuint) {}
void glDeleteShader(GLuint) {}
void glDeleteTextures(GLsizei, const GLuint*) {}
void glDisable(GLenum) {}
void glDisableVertexAttribArray(GLuint) {}
void glDrawArrays(GLenum, GLint, GLsizei) {}
void glDrawElements(GLenum, GLsizei, GLenum, const void*) {}
void glEnable(GLenum) {}
void glEnableVertexAttribArray(GLuint) {}
void glFinish(void) {}
void glGenBuffers(GLsizei n, GLuint* names) {
    fillNames(n, names);
}
void glGenTextures(GLsizei n, GLuint* names) {
    fillNames(n, names);
}
GLenum glGetError(void) {
    return GL_NO_ERROR;
}
void glGetIntegerv(GLenum name, GLint* data) {
    if (name == GL_MAX_VIEWPORT_DIMS) {
        data[0] = data[1] = 16384;
    } else if (name == GL_MAX_TEXTURE_SIZE) {
        data[0] = 16384;
    } else {
        data[0] = 0;
    }
}
void glGetProgramInfoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log) {
    if (length) *length = 0;
    if (size > 0) log[0] = '\0';
}
void glGetProgramiv(GLuint, GLenum name, GLint* value) {
    *value = name == GL_LINK_STATUS ? GL_TRUE : 0;
}
void glGetShaderInfoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log) {
    if (length) *length = 0;
    if (size > 0) log[0] = '\0';
}
void glGetShaderiv(GLuint, GLenum name, GLint* value) {
    *value = name == GL_COMPILE_STATUS ? GL_TRUE : 0;
}
GLint glGetUniformLocation(GLuint, const GLchar*) {
    return 0;
}
void glLinkProgram(GLuint) {}
void glPixelStorei(GLenum, GLint) {}
void glReadPixels(GLint, GLint, GLsizei width, GLsizei height, GLenum, GLenum, void* pixels) {
    std::memset(pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}
void glShaderSource(GLuint, GLsizei, const GLchar* const*, const GLint*) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) {}
void glUniform1i(GLint, GLint) {}
void glUniform4f(GLint, GLfloat, GLfloat, GLfloat, GLfloat) {}
void glUniformMatrix4fv(GLint, GLsizei, GLboolean, const GLfloat*) {}
void glUseProgram(GLuint) {}
void glVertexAttribPointer(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}

}  // extern "C"
