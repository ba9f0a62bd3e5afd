// The render queue: command order, quad batching (checked by draw calls and by the pixels drawn), and
// the GL state a custom command finds and leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/BlendFunc.h"
#include "engine/platform/GL.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "tests/engine/renderer/QuadFixtures.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;
using rendertest::solidTexture;
using rendertest::squareQuad;

namespace {

// Queues small quads and custom commands on the Director's renderer, runs render() once they are
// all queued, and compares draw calls, vertex counts and pixels read back from the offscreen frame
// with expected values. The fixture owns the queued commands, because the renderer is handed raw
// pointers that must stay valid until render(). Later tests watch the GL layer itself: they swap
// libepoxy's function pointers for counting functions, copy the counter into locals after each
// step, and put the real pointers back before the test ends. Those pointers are global, so a hook
// left in place would reach the following tests.
constexpr float kQuadSize = 10.0f;

class RendererTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override {
        OffscreenViewTest::SetUp();
        renderer = Director::getInstance()->getRenderer();
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        ASSERT_NE(program, nullptr);
        red = solidTexture(Color4B::RED);
        green = solidTexture(Color4B::GREEN);
        // The target is cleared and the statistics reset last, so exact counts and black gaps in a
        // test come from its own commands.
        view->beginFrame();
        renderer->clearScreen();
        renderer->clearDrawStats();
    }
    void TearDown() override {
        glDeleteTextures(1, &red);
        glDeleteTextures(1, &green);
        OffscreenViewTest::TearDown();
    }

    // Queues a quad command of one quad at (x, y) in points.
    void queueQuad(GLuint texture, float x, float y, const BlendFunc& blend = BlendFunc::ALPHA_PREMULTIPLIED,
                   float globalZ = 0.0f) {
        // Held through unique_ptr, so the address given to the renderer stays the same when the
        // vector grows.
        commands.emplace_back(new QuadCommand());
        // Commands share the one member quad at the origin; only the model-view translation puts
        // each in its place.
        commands.back()->init(globalZ, texture, program, blend, &quad, 1, Mat4::createTranslation(x, y));
        renderer->addCommand(commands.back().get());
    }
    // The function runs inside render(), not here, so whatever it captures by reference must live
    // until then.
    void queueCustom(std::function<void()> func, float globalZ = 0.0f) {
        customs.emplace_back(new CustomCommand());
        customs.back()->init(globalZ);
        customs.back()->func = std::move(func);
        renderer->addCommand(customs.back().get());
    }

    Renderer* renderer = nullptr;
    GLProgram* program = nullptr;
    // Zero until SetUp reaches solidTexture(). If the program assertion fails first, TearDown
    // still runs, and glDeleteTextures ignores the name 0.
    GLuint red = 0, green = 0;
    V3F_C4B_T2F_Quad quad = squareQuad(kQuadSize, Color4B::WHITE);
    std::vector<std::unique_ptr<QuadCommand>> commands;
    std::vector<std::unique_ptr<CustomCommand>> customs;
};

TEST_F(RendererTest, CommandsRunInGlobalZOrderThenInOrderOfQueuing) {
    std::string order;
    // Sorted by z with ties in queuing order: -1 gives commands 1 and 5, 0 gives 2 and 4, 1 gives
    // 0 and 3, hence "152403".
    const float z[] = {1, -1, 0, 1, 0, -1};
    for (int i = 0; i < 6; ++i)
        queueCustom([&order, i] { order += std::to_string(i); }, z[i]);
    renderer->render();
    EXPECT_EQ(order, "152403");
    order.clear();
    renderer->render();
    EXPECT_EQ(order, "") << "the queue is emptied by render()";
}

// Materials: 'R' red texture, 'G' green texture, 'a' red texture with additive blending, '|' a custom
// command. Each quad goes to its own place so every one can be checked on screen.
struct BatchCase {
    // One character per command, in queuing order; the index also fixes the quad's place on
    // screen.
    const char* sequence;
    // One per unbroken run of a material: "RRGGR" has the runs RR, GG and R, so 3. Custom commands
    // add nothing themselves, but they split a run.
    int drawCalls;
};

// Takes the parameter through WithParamInterface rather than TestWithParam, because the fixture
// already brings the gtest Test base with it.
class BatchingTest : public RendererTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchingTest, ConsecutiveQuadsOfOneMaterialShareADrawCall) {
    const std::string seq = GetParam().sequence;
    int quads = 0;
    for (size_t i = 0; i < seq.size(); ++i) {
        // Quad i covers x from 20 + 20i to 30 + 20i, which leaves a gap of 10 points before the
        // next one.
        const float x = 20.0f + 20.0f * static_cast<float>(i), y = 40.0f;
        switch (seq[i]) {
            case 'R':
                queueQuad(red, x, y);
                break;
            case 'G':
                queueQuad(green, x, y);
                break;
            case 'a':
                queueQuad(red, x, y, BlendFunc::ADDITIVE);
                break;
            case '|':
                queueCustom([] {});
                // Skips the quad count but not the index: a custom command leaves its place on
                // screen empty and adds no vertices.
                continue;
        }
        ++quads;
    }
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), GetParam().drawCalls) << seq;
    // Batching must change the number of calls, not the geometry: "RRaa" takes two calls and still
    // draws 24 vertices.
    EXPECT_EQ(renderer->getDrawnVertices(), 6 * quads) << seq << ": six vertices per quad";

    // Every quad is drawn where its own model-view put it, with its own texture.
    for (size_t i = 0; i < seq.size(); ++i) {
        if (seq[i] == '|') continue;
        // The centre of the quad: quad 1 covers 40 to 50 and is read at 45. Ten further on, at 55,
        // lies the middle of the gap.
        const int x = 25 + 20 * static_cast<int>(i), y = 45;
        // 'a' is expected to be plain red as well, since adding red to a black background gives
        // red.
        const Color4B expected = seq[i] == 'G' ? Color4B::GREEN : Color4B::RED;
        const Color4B got = testsupport::readPixel(x, y);
        EXPECT_EQ(got.r, expected.r) << seq << " quad " << i;
        EXPECT_EQ(got.g, expected.g) << seq << " quad " << i;
        EXPECT_EQ(got.b, expected.b) << seq << " quad " << i;
        // The gap between two quads stays clear.
        EXPECT_EQ(testsupport::readPixel(x + 10, y).r, 0) << seq << " right of quad " << i;
    }
}

// "RRaa" shows that the blend function is part of the material, as the texture is the same
// throughout. "|R|" shows that custom commands at either end are not counted as draw calls.
INSTANTIATE_TEST_SUITE_P(
    Sequences, BatchingTest,
    ::testing::Values(BatchCase{"RRRRR", 1}, BatchCase{"RGRGR", 5}, BatchCase{"RRGGR", 3},
                      BatchCase{"RR|RR", 2}, BatchCase{"RRaa", 2}, BatchCase{"|R|", 1},
                      BatchCase{"GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG", 1}));

// In queuing order the textures alternate and would need four calls. Sorting by global z gives
// red, red, green, green, which is two.
TEST_F(RendererTest, GlobalZOrderRegroupsQuadsBeforeBatching) {
    queueQuad(red, 20, 40, BlendFunc::ALPHA_PREMULTIPLIED, 0.0f);
    queueQuad(green, 40, 40, BlendFunc::ALPHA_PREMULTIPLIED, 1.0f);
    queueQuad(red, 60, 40, BlendFunc::ALPHA_PREMULTIPLIED, 0.0f);
    // The second green one lies on the first red one's place, above it by global z.
    queueQuad(green, 20, 40, BlendFunc::ALPHA_PREMULTIPLIED, 1.0f);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    // Both a red and a green quad cover this pixel; green can only win if its batch came second.
    EXPECT_EQ(testsupport::readPixel(25, 45).g, 255) << "higher global z is drawn later, on top";
    EXPECT_EQ(testsupport::readPixel(65, 45).r, 255);
}

TEST_F(RendererTest, CustomCommandsFindNoBufferBoundAndMayChangeStateFreely) {
    // Start at -1, so a custom command that never ran cannot pass for one that found binding 0.
    GLint arrayBuffer = -1, elementBuffer = -1;
    GLProgram* colour = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(colour, nullptr);
    queueQuad(red, 20, 40);
    queueCustom([&] {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        // Draw a blue square from a client-side array, as the physics drawing does, then leave
        // behind state the next batch must not rely on.
        colour->use();
        // With this model-view the square's vertices are plain points, so its centre is the pixel
        // (105, 45) read below.
        colour->setUniformsForBuiltins(Mat4());
        colour->setUniformLocationWith4f(colour->getUniformLocation("u_color"), 0, 0, 1, 1);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        const GLfloat square[] = {100, 40, 110, 40, 110, 50, 100, 50};
        // With no array buffer bound, GL keeps only the address of `square` and reads it during
        // glDrawArrays, so the draw must come before the array goes out of scope.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, square);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        // These calls go straight to GL, past the state cache. The red quad queued next needs all
        // four: a program, its texture, the colour array and blending.
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glDisable(GL_BLEND);
    });
    queueQuad(red, 40, 40);
    renderer->render();

    EXPECT_EQ(arrayBuffer, 0) << "client-side arrays need GL_ARRAY_BUFFER unbound";
    EXPECT_EQ(elementBuffer, 0);
    EXPECT_EQ(testsupport::readPixel(105, 45).b, 255) << "the custom command drew";
    // The centre of the second red quad. Full red without blue shows that neither the colour
    // program nor the unbound texture was carried over.
    const Color4B after = testsupport::readPixel(45, 45);
    EXPECT_EQ(after.r, 255) << "the batch after the custom command re-binds what it needs";
    EXPECT_EQ(after.b, 0);
}

// Counts calls reaching GL through libepoxy's dispatch pointer for glUniform4f.
int g_uniform4fCalls = 0;
// Must hold the real function before the hook is installed, because the hook calls through it.
decltype(epoxy_glUniform4f) g_realUniform4f = nullptr;
void countingUniform4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d);
// Counts the call and still forwards it, so the program really receives the value that the test
// reads back at the end.
void countingUniform4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
    ++g_uniform4fCalls;
    g_realUniform4f(location, a, b, c, d);
    epoxy_glUniform4f = countingUniform4f;  // the first real call may re-resolve the pointer
}

TEST_F(RendererTest, TheColourUniformSetterSkipsValuesTheProgramAlreadyHolds) {
    GLProgram* colour = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(colour, nullptr);
    // A second program with a `u_color` of its own, to tell values kept per program from values
    // kept once for all programs.
    GLProgram* other = GLProgram::createWithByteArrays(
        "#version 120\nattribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n",
        "#version 120\nuniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n");
    ASSERT_NE(other, nullptr);
    // Paired with the release() below, so the program stays alive for as long as the test uses it.
    other->retain();
    const GLint location = colour->getUniformLocation("u_color");
    const GLint otherLocation = other->getUniformLocation("u_color");
    ASSERT_GE(location, 0);

    // One real call first, so that libepoxy has resolved its pointer before it is hooked.
    colour->use();
    // Calls GL directly instead of using the setter, so the program's record of kept values does
    // not see it.
    glUniform4f(location, 0, 0, 0, 0);
    g_realUniform4f = epoxy_glUniform4f;
    epoxy_glUniform4f = countingUniform4f;
    g_uniform4fCalls = 0;
    colour->use();
    // The running count is 1 after this call, still 1 after the repeat, 2 once alpha changes, 3
    // when the other program gets the colour, and still 3 back in the first program.
    colour->setUniformLocationWith4f(location, 1, 0, 0, 1);
    colour->setUniformLocationWith4f(location, 1, 0, 0, 1);
    const int afterRepeat = g_uniform4fCalls;
    // Only alpha differs, so a comparison that left out the last component would wrongly skip this
    // call.
    colour->setUniformLocationWith4f(location, 1, 0, 0, 0.5f);
    const int afterChange = g_uniform4fCalls;
    other->use();
    // Same value as the call before, but this program has never received it; skipping it would
    // leave its uniform unset.
    other->setUniformLocationWith4f(otherLocation, 1, 0, 0, 0.5f);
    const int afterOtherProgram = g_uniform4fCalls;
    colour->use();
    colour->setUniformLocationWith4f(location, 1, 0, 0, 0.5f);
    const int afterBack = g_uniform4fCalls;
    epoxy_glUniform4f = g_realUniform4f;

    EXPECT_EQ(afterRepeat, 1) << "the same colour twice reaches GL once";
    EXPECT_EQ(afterChange, 2) << "a changed colour reaches GL";
    EXPECT_EQ(afterOtherProgram, 3) << "each program keeps its own values";
    EXPECT_EQ(afterBack, 3) << "switching programs does not forget what a program holds";
    other->release();

    // And the value really is in the program.
    GLfloat held[4] = {0, 0, 0, 0};
    // Asks GL rather than the setter's record: a skipped call is only right if the program already
    // holds the last colour, with alpha 0.5.
    glGetUniformfv(colour->getProgram(), location, held);
    EXPECT_FLOAT_EQ(held[3], 0.5f);
}

// Uniform calls recorded and kept from GL: the locations below are not the program's.
int g_fakeUniformCalls = 0;
void recordUniform4f(GLint, GLfloat, GLfloat, GLfloat, GLfloat);
// Forwards nothing, because a real glUniform call with a location the program does not have raises
// GL_INVALID_OPERATION.
void recordUniform4f(GLint, GLfloat, GLfloat, GLfloat, GLfloat) {
    ++g_fakeUniformCalls;
}
void recordUniformMatrix4fv(GLint, GLsizei, GLboolean, const GLfloat*);
// Counts calls, not matrices: sending two matrices in one call adds 1.
void recordUniformMatrix4fv(GLint, GLsizei, GLboolean, const GLfloat*) {
    ++g_fakeUniformCalls;
}

TEST_F(RendererTest, UniformsPastTheKeptOnesAndValuesLargerThanAMatrixAlwaysReachGL) {
    GLProgram* colour = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(colour, nullptr);
    colour->use();
    const auto real4f = epoxy_glUniform4f;
    const auto realMatrix = epoxy_glUniformMatrix4fv;
    epoxy_glUniform4f = recordUniform4f;
    epoxy_glUniformMatrix4fv = recordUniformMatrix4fv;

    // Twelve locations, each given the same value twice: the first ones set are kept and skip the
    // repeat; the ones past the fixed storage go to GL every time.
    std::vector<int> calls;
    for (GLint location = 100; location < 112; ++location) {
        g_fakeUniformCalls = 0;
        // Every location gets the same value, so the first call must get through each time: values
        // are kept per location. A count of 1 means the repeat was skipped, 2 that nothing was
        // kept.
        colour->setUniformLocationWith4f(location, 0.25f, 0.5f, 0.75f, 1.0f);
        colour->setUniformLocationWith4f(location, 0.25f, 0.5f, 0.75f, 1.0f);
        calls.push_back(g_fakeUniformCalls);
    }
    int kept = 0;
    for (int n : calls) {
        EXPECT_TRUE(n == 1 || n == 2);
        kept += n == 1;
    }
    // The bounds accept 4 to 11 kept uniforms, so the size of the storage can change within that
    // range without breaking the test.
    EXPECT_GE(kept, 4) << "a program keeps the values of a few uniforms";
    EXPECT_LT(kept, 12) << "the storage is fixed";
    // The counts may only rise along the locations, as in 1, 1, ..., 2, 2; a 1 after a 2 would
    // mean a later uniform had pushed out an earlier one.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(calls[i - 1], calls[i]) << "the first uniforms set are the kept ones";

    // Two matrices do not fit: they go to GL, and the one matrix kept for that location is forgotten.
    const Mat4 one, two[2];
    g_fakeUniformCalls = 0;
    // Location 100 last held a four-float colour, so the first matrix is sent and only its repeat
    // is skipped.
    colour->setUniformLocationWithMatrix4fv(100, one.m, 1);
    colour->setUniformLocationWithMatrix4fv(100, one.m, 1);
    EXPECT_EQ(g_fakeUniformCalls, 1);
    // A count of 2 reads on from two[0] into two[1], which follows it directly in the array. Both
    // calls reach GL, taking the count from 1 to 3.
    colour->setUniformLocationWithMatrix4fv(100, two[0].m, 2);
    colour->setUniformLocationWithMatrix4fv(100, two[0].m, 2);
    EXPECT_EQ(g_fakeUniformCalls, 3);
    // `one` has the same contents as when it was kept, so an outdated record would match it and
    // wrongly skip this call.
    colour->setUniformLocationWithMatrix4fv(100, one.m, 1);
    EXPECT_EQ(g_fakeUniformCalls, 4) << "after two matrices the one matrix is sent again";
    epoxy_glUniform4f = real4f;
    epoxy_glUniformMatrix4fv = realMatrix;
}

// Shared by the enable and disable hooks, so the test sees the total number of array changes.
int g_attribCalls = 0;
decltype(epoxy_glEnableVertexAttribArray) g_realEnable = nullptr;
decltype(epoxy_glDisableVertexAttribArray) g_realDisable = nullptr;
void countingEnable(GLuint index);
void countingDisable(GLuint index);
// Forwards to the saved function, then hooks the pointer again in case that call replaced it, as
// countingUniform4f does.
void countingEnable(GLuint index) {
    ++g_attribCalls;
    g_realEnable(index);
    epoxy_glEnableVertexAttribArray = countingEnable;
}
void countingDisable(GLuint index) {
    ++g_attribCalls;
    g_realDisable(index);
    epoxy_glDisableVertexAttribArray = countingDisable;
}

TEST_F(RendererTest, VertexAttribArraysChangeOnlyWhereTheFlagsDiffer) {
    // Fixes the starting point at position alone, before the hooks are in, so this call is not
    // counted.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    g_realEnable = epoxy_glEnableVertexAttribArray;
    g_realDisable = epoxy_glDisableVertexAttribArray;
    epoxy_glEnableVertexAttribArray = countingEnable;
    epoxy_glDisableVertexAttribArray = countingDisable;

    g_attribCalls = 0;
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    const int same = g_attribCalls;
    // Adds colour and texture coordinates to position: two enables.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const int twoMore = g_attribCalls;
    // Drops colour only: one disable, which brings the total to 3.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    const int oneLess = g_attribCalls;
    epoxy_glEnableVertexAttribArray = g_realEnable;
    epoxy_glDisableVertexAttribArray = g_realDisable;

    EXPECT_EQ(same, 0);
    EXPECT_EQ(twoMore, 2);
    EXPECT_EQ(oneLess, 3);
    EXPECT_EQ(GL::enabledVertexAttribs(),
              static_cast<uint32_t>(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD));
    // Read from GL itself, since the flags checked above are only the cache's own record.
    GLint colourEnabled = -1, texEnabled = -1;
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_COLOR, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &colourEnabled);
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &texEnabled);
    EXPECT_EQ(colourEnabled, GL_FALSE);
    EXPECT_EQ(texEnabled, GL_TRUE);
}

TEST_F(RendererTest, BrokenShaderSourceGivesNoProgram) {
    // Capturing must begin before the program is built and end before the checks, so that failure
    // messages are printed as usual.
    testing::internal::CaptureStderr();
    // Only the vertex source is broken, so the message has to name that stage.
    GLProgram* broken = GLProgram::createWithByteArrays("#version 120\nvoid main() { nonsense }\n",
                                                        "#version 120\nvoid main() {}\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(broken, nullptr);
    EXPECT_NE(err.find("vertex shader"), std::string::npos) << err;
    // Exactly one newline is allowed, however many lines the driver's own compile log has.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
}

}  // namespace
