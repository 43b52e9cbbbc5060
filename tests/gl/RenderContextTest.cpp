/*
 * Checks RenderContext against real GL: its calls are made with small integer codes, and the
 * result is read back from GL state, from the cached record or from drawn pixels. The record
 * belongs to the current context and is built at first use, so a test starts from known defaults.
 * Several tests first plant a different value directly through gl(), to tell a call that sets
 * state from one that leaves it alone. The drawing tests bind a target, set viewport and program,
 * draw, and read the pixels back.
 */
#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/core/Exception.h"

#include "support/FlatColourShader.h"
#include "support/GLTestFixture.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QRectF>
#include <QVector3D>

#include <stdexcept>

namespace {

using ka::RenderContext;

class RenderContextTest : public ka::testing::GLTestFixture
{
protected:

    // Each call builds a separate program, which lets a test tell two of them apart. The caller
    // has to keep the pointer for as long as it draws.
    QSharedPointer<ka::ShaderProgram> FlatProgram()
    {
        return ka::ShaderProgram::Create(ka::testing::FlatColourVertexLines(), ka::testing::FlatColourFragmentLines(),
                                         {});
    }

    static QSharedPointer<ka::VertexBuffer> Positions(const QVector<QVector3D>& points)
    {
        // The buffer is sized for exactly these points, and they are written between Lock and
        // Unlock, in the order the draw calls later count them.
        const auto vb = ka::VertexBuffer::Make("3f", points.size(), 0);
        vb->Lock(0, 0, ka::VertexBuffer::ToEnd);
        for (const QVector3D& p : points)
            vb->Add(p);
        vb->Unlock();
        return vb;
    }

    static QSharedPointer<ka::VertexArray> Array(const QVector<QVector3D>& points)
    {
        return ka::VertexArray::Create(Positions(points), ka::ShaderProgram::DefaultAttributes("a_vertex"));
    }

    // Returns the code of the exception that Draw throws, or -1 if it draws. The message is
    // written only on a throw, so after a successful draw it still holds the text of an earlier
    // call.
    static int CodeOfDraw(const QSharedPointer<ka::VertexArray>& va, QString* message)
    {
        try {
            RenderContext::Draw(0, va);
        } catch (const ka::Exception& e) {
            *message = e.Message();
            return e.Code();
        }
        return -1;
    }
};

TEST_F(RenderContextTest, FirstUseBuildsAFreshRecord)
{
    // Asking for the state must not create it; the GetMatrix call on the next line does.
    EXPECT_FALSE(RenderContext::HasContextState(context()));
    EXPECT_TRUE(RenderContext::GetMatrix(RenderContext::Projection).isIdentity());
    EXPECT_TRUE(RenderContext::HasContextState(context()));
    EXPECT_TRUE(RenderContext::GetMatrix(RenderContext::View).isIdentity());
    EXPECT_TRUE(RenderContext::GetMatrix(RenderContext::Model).isIdentity());
    EXPECT_EQ(RenderContext::GetViewport(), QRect(0, 0, 0, 0));
    EXPECT_TRUE(RenderContext::GetFrameBuffer().isNull());
    EXPECT_EQ(RenderContext::GetFrontFace(), 0);
    // GL's own default for this hint is GL_DONT_CARE, so GL_FASTEST shows that building the record
    // also sends state to GL.
    EXPECT_EQ(GetInteger(GL_LINE_SMOOTH_HINT), GL_FASTEST);
}

TEST_F(RenderContextTest, ModeCodesReachGL)
{
    // Planted because GL starts with GL_LESS: after mode 7 the test must be on with GL_GEQUAL in
    // force.
    gl()->glDepthFunc(GL_GEQUAL);
    RenderContext::SetDepthTest(7);
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_GEQUAL);
    EXPECT_TRUE(gl()->glIsEnabled(GL_DEPTH_TEST));
    RenderContext::SetDepthTest(3);
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    // Mode 0 switches the test off but leaves the comparison from mode 3 in place.
    RenderContext::SetDepthTest(0);
    EXPECT_FALSE(gl()->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);

    // GL_MAX is planted so that the mode has to bring the equation back to GL_FUNC_ADD; under
    // GL_MAX the factors would have no effect.
    gl()->glBlendEquation(GL_MAX);
    RenderContext::SetBlendMode(2);
    EXPECT_TRUE(gl()->glIsEnabled(GL_BLEND));
    EXPECT_EQ(GetInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_DST_ALPHA);
    EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), GL_ONE);
    // Colour and alpha use separate factors. The source adds nothing to alpha and scales down what
    // is there: a target alpha of 0.8 under a source alpha of 0.25 becomes 0.8 x 0.75 = 0.6.
    EXPECT_EQ(GetInteger(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(GetInteger(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    // Factor code 10 lies past the last one in use, 9, and falls back to GL_ZERO, as -1 does in
    // LookupTables.
    RenderContext::SetBlendFunc(10, 1);
    EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_ZERO);
    EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), GL_ONE);
    RenderContext::SetBlendMode(0);
    EXPECT_FALSE(gl()->glIsEnabled(GL_BLEND));

    // A nonzero code also enables the stencil test, and code 0 disables it, so callers need no
    // separate switch.
    RenderContext::SetStencilFunc(9, 3, 0xff);
    EXPECT_EQ(GetInteger(GL_STENCIL_FUNC), GL_NEVER);
    EXPECT_EQ(GetInteger(GL_STENCIL_REF), 3);
    EXPECT_TRUE(gl()->glIsEnabled(GL_STENCIL_TEST));
    RenderContext::SetStencilFunc(0, 0, 0);
    EXPECT_FALSE(gl()->glIsEnabled(GL_STENCIL_TEST));

    RenderContext::SetFrontFace(5);
    EXPECT_EQ(GetInteger(GL_FRONT_FACE), GL_CW);
    // The mode is stored as 1 although 5 was passed, and the cache check below compares with that
    // stored value.
    EXPECT_EQ(RenderContext::GetFrontFace(), 1);
    // Cached: a call with an equal mode sends nothing, so a change made behind its back stays.
    gl()->glFrontFace(GL_CCW);
    RenderContext::SetFrontFace(1);
    EXPECT_EQ(GetInteger(GL_FRONT_FACE), GL_CCW);

    RenderContext::SetCullMode(1);
    EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_FRONT);
    RenderContext::SetCullMode(2);
    EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_BACK);

    // A forward-compatible core context rejects widths above 1 with GL_INVALID_VALUE, so a wide
    // request must not leave an error behind.
    RenderContext::SetLineWidth(25.0f);
    EXPECT_EQ(gl()->glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderContextTest, LookupTables)
{
    struct Case
    {
        // A function pointer lets one loop check four lookups. Codes outside a table must still
        // give a valid enum: factor -1 gives GL_ZERO, equation 9 GL_FUNC_ADD and stencil operation
        // 8 GL_KEEP.
        GLenum (*lookup)(int);
        int code;
        GLenum expected;
    };
    const Case cases[] = {
        {RenderContext::BlendFactor, 0, GL_ZERO},
        {RenderContext::BlendFactor, 6, GL_SRC_ALPHA},
        {RenderContext::BlendFactor, 9, GL_ONE_MINUS_DST_ALPHA},
        {RenderContext::BlendFactor, -1, GL_ZERO},
        {RenderContext::BlendEquation, 1, GL_FUNC_SUBTRACT},
        {RenderContext::BlendEquation, 2, GL_FUNC_REVERSE_SUBTRACT},
        {RenderContext::BlendEquation, 3, GL_MIN},
        {RenderContext::BlendEquation, 4, GL_MAX},
        {RenderContext::BlendEquation, 9, GL_FUNC_ADD},
        {RenderContext::StencilOp, 2, GL_REPLACE},
        {RenderContext::StencilOp, 7, GL_INVERT},
        {RenderContext::StencilOp, 8, GL_KEEP},
        {RenderContext::QueryTarget, 1, 0x8C2F},
        {RenderContext::QueryTarget, 3, GL_PRIMITIVES_GENERATED},
        {RenderContext::QueryTarget, 5, 0x88BF},
        {RenderContext::QueryTarget, 0, GL_SAMPLES_PASSED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(c.code), c.expected) << "code " << c.code;
}

TEST_F(RenderContextTest, MatricesSaveAndRestoreByMask)
{
    QMatrix4x4 p;
    p.perspective(40.0f, 1.0f, 1.0f, 100.0f);
    QMatrix4x4 v;
    v.translate(0, 0, -5);
    QMatrix4x4 m;
    m.rotate(30.0f, 0, 1, 0);
    RenderContext::SetMatrix(RenderContext::Projection, p);
    RenderContext::SetMatrix(RenderContext::View, v);
    RenderContext::SetMatrix(RenderContext::Model, m);
    // 3 is no single matrix type: writing to it leaves the model matrix alone, and reading it
    // gives the model matrix.
    RenderContext::SetMatrix(3, QMatrix4x4());
    EXPECT_EQ(RenderContext::GetMatrix(3), m);

    // The types are bits, 1 for projection, 2 for view and 4 for model, so 5 saves projection and
    // model, in that order.
    const RenderContext::SavedMatrices saved = RenderContext::SaveMatrices(5);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].type, RenderContext::Projection);
    EXPECT_EQ(saved[1].type, RenderContext::Model);
    QMatrix4x4 other;
    other.scale(3.0f);
    for (int type : {1, 2, 4})
        RenderContext::SetMatrix(type, other);
    RenderContext::RestoreMatrices(saved);
    EXPECT_EQ(RenderContext::GetMatrix(RenderContext::Projection), p);
    // The view matrix was not in the mask, so it keeps the value set after the save.
    EXPECT_EQ(RenderContext::GetMatrix(RenderContext::View), other);
    EXPECT_EQ(RenderContext::GetMatrix(RenderContext::Model), m);
}

TEST_F(RenderContextTest, ScopesUnwindToTheCallersState)
{
    // Both programs are held here for the whole test, so the end of the scope only puts the first
    // back in use and destroys neither.
    const auto first = FlatProgram();
    const auto second = FlatProgram();
    RenderContext::UseProgram(first);
    QMatrix4x4 model;
    model.translate(1, 2, 3);
    RenderContext::SetMatrix(RenderContext::Model, model);
    try {
        ka::ProgramScope programScope(second);
        ka::MatrixScope matrixScope(RenderContext::Model | RenderContext::View);
        EXPECT_EQ(RenderContext::GetProgram(), second);
        RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
        // Leaving by an exception runs the destructors of both scopes, which is the only thing
        // that restores the program and the model matrix here.
        throw std::runtime_error("pass failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(RenderContext::GetProgram(), first);
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(second->IsActive());
    // The cached program and GL's own binding are checked separately, since restoring one without
    // the other would make later draws use the wrong program.
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), GLint(first->Name()));
    EXPECT_EQ(RenderContext::GetMatrix(RenderContext::Model), model);
    RenderContext::UseProgram({});
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);
}

TEST_F(RenderContextTest, TextureUnitsBelowTheFirstAreIgnoredAndEmptyTexturesUnbind)
{
    GLuint name = 0;
    gl()->glGenTextures(1, &name);
    // The unit is given as a GL enum, GL_TEXTURE0 + 2, and not as the index 2.
    RenderContext::BindTexture(GL_TEXTURE_2D, name, GL_TEXTURE0 + 2);
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0 + 2);
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), GLint(name));
    // 0 lies below GL_TEXTURE0, so both calls must return without changing the active unit or its
    // binding.
    RenderContext::BindTexture(GL_TEXTURE_2D, name, 0);
    RenderContext::BindTexture(QSharedPointer<ka::Texture>(), 0);
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0 + 2);
    // With a valid unit, an empty texture pointer clears the 2D binding there, which also leaves
    // the name unbound before it is deleted.
    RenderContext::BindTexture(QSharedPointer<ka::Texture>(), GL_TEXTURE0 + 2);
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), 0);
    gl()->glDeleteTextures(1, &name);
}

TEST_F(RenderContextTest, DrawRefusesMissingProgramAndEmptyArrays)
{
    // A target is bound and the array is valid, so the missing program is the one reason left for
    // the first refusal.
    BindTarget(8, 8);
    const auto va = Array({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    QString message;
    EXPECT_EQ(CodeOfDraw(va, &message), 0);
    EXPECT_EQ(message, QStringLiteral("Unable to draw without shader program defined"));
    {
        // Lives only in this block. RenderContext does not keep the program alive, so the last
        // draw of the test finds none.
        const auto program = FlatProgram();
        RenderContext::UseProgram(program);
        EXPECT_EQ(CodeOfDraw({}, &message), 1);
        EXPECT_EQ(message, QStringLiteral("Unable to draw with empty vertexarray defined"));
        // An array object without any buffers is refused with the same code as a null pointer.
        EXPECT_EQ(CodeOfDraw(ka::VertexArray::Create(), &message), 1);
    }
    // The program went away while current: drawing refuses it like no program.
    EXPECT_EQ(CodeOfDraw(va, &message), 0);
}

TEST_F(RenderContextTest, TriangleShowsTheUniformColourSetBeforeUse)
{
    BindTarget(32, 32);
    RenderContext::SetViewport(QRect(0, 0, 32, 32));
    RenderContext::ClearColour(0, QColor(0, 0, 255));
    const auto program = FlatProgram();
    // Both values are set before the program is in use, so they have to be kept until then, and
    // the later one must win.
    program->SetUniform("u_colour", QColor(255, 0, 0));
    program->SetUniform("u_colour", QColor(255, 128, 0));
    RenderContext::UseProgram(program);
    // With a fresh record the matrices are identity, so these are clip coordinates: in a 32-pixel
    // target the base runs from column 8 to 24, which covers the centre and misses the corners.
    RenderContext::Draw(0, Array({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}));
    const QImage image = ReadPixels(32, 32);
    EXPECT_EQ(image.pixelColor(16, 16), QColor(255, 128, 0));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(31, 31), QColor(0, 0, 255));
}

// One picture of every primitive path: 16- and 32-bit indexed triangles, a strip from an offset
// range, lines and points.
TEST_F(RenderContextTest, IndexedStripLinesAndPointsMatchTheGolden)
{
    BindTarget(64, 64);
    RenderContext::SetViewport(QRect(0, 0, 64, 64));
    RenderContext::ClearColour(0, Qt::black);
    QMatrix4x4 projection;
    // One unit is one pixel with y upwards, so the coordinates below can be read as positions in
    // the 64 x 64 target.
    projection.ortho(0, 64, 0, 64, -1, 1);
    RenderContext::SetMatrix(RenderContext::Projection, projection);
    const auto program = FlatProgram();
    RenderContext::UseProgram(program);

    const auto corners = Positions({{2, 2, 0}, {30, 2, 0}, {2, 30, 0}, {30, 30, 0}});
    const ushort shorts[] = {0, 1, 2};
    const auto ib16 = ka::IndexBuffer::Create(false, shorts, 3, false);
    program->SetUniform("u_colour", QColor(255, 0, 0));
    RenderContext::Draw(0, ka::VertexArray::Create(corners, ka::ShaderProgram::DefaultAttributes("a_vertex"), ib16, 0));

    // With the red triangle (corners 0, 1, 2) this one (1, 3, 2) completes a square from 2 to 30,
    // the two meeting along the diagonal.
    const quint32 ints[] = {1, 3, 2};
    const auto ib32 = ka::IndexBuffer::Create(true, ints, 3, false);
    program->SetUniform("u_colour", QColor(0, 255, 0));
    const auto va32 = ka::VertexArray::Create(corners, ka::ShaderProgram::DefaultAttributes("a_vertex"), ib32, 0);
    // Indexed drawing ignores first.
    RenderContext::Draw(0, va32, 2, 3);

    program->SetUniform("u_colour", QColor(0, 0, 255));
    // The first point lies outside the picture and is there to be skipped: drawing starts at 1 and
    // takes 4 points. If the offset were ignored, the strip would stretch towards (99, 99).
    const auto strip = Array({{99, 99, 0}, {34, 2, 0}, {62, 2, 0}, {34, 20, 0}, {62, 30, 0}});
    RenderContext::Draw(1, strip, 1, 4);

    program->SetUniform("u_colour", QColor(255, 255, 0));
    // Mode 3 takes the points in pairs, giving one horizontal and one vertical line. The half
    // coordinates put them on pixel centres, so which row or column they fill is not left to
    // rounding.
    RenderContext::Draw(3, Array({{2.5f, 40.5f, 0}, {60.5f, 40.5f, 0}, {10.5f, 34.5f, 0}, {10.5f, 62.5f, 0}}));

    program->SetUniform("u_colour", QColor(255, 255, 255));
    RenderContext::Draw(6, Array({{20.5f, 50.5f, 0}, {30.5f, 55.5f, 0}, {40.5f, 60.5f, 0}, {50.5f, 45.5f, 0}}));

    EXPECT_EQ(gl()->glGetError(), GLenum(GL_NO_ERROR));
    const QImage image = ReadPixels(64, 64);
    EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("gl"), QStringLiteral("primitives"), 2, 4));
}

TEST_F(RenderContextTest, FullScreenQuadCoversTheViewport)
{
    BindTarget(16, 16);
    RenderContext::ClearColour(0, Qt::black);
    // Set after the clear and smaller than the target, so a quad that ignored the viewport would
    // colour more than 8 x 8 = 64 of the 256 pixels.
    RenderContext::SetViewport(QRect(4, 4, 8, 8));
    const auto program = FlatProgram();
    program->SetUniform("u_colour", QColor(0, 255, 0));
    RenderContext::UseProgram(program);
    RenderContext::DrawFullScreenQuad();
    // The second draw covers the case where the quad already exists; the draw after
    // ReleaseFullScreenQuad covers building it again.
    RenderContext::DrawFullScreenQuad();
    const QImage image = ReadPixels(16, 16);
    int green = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            green += image.pixelColor(x, y) == QColor(0, 255, 0) ? 1 : 0;
    EXPECT_EQ(green, 64);
    RenderContext::ReleaseFullScreenQuad();
    RenderContext::DrawFullScreenQuad();
    EXPECT_EQ(gl()->glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderContextTest, UnprojectCentreLooksAlongTheCameraAxis)
{
    // The odd size gives a true middle pixel: 50 columns lie on either side of column 50 and 25
    // rows on either side of row 25.
    RenderContext::SetViewport(QRect(0, 0, 101, 51));
    QMatrix4x4 projection;
    projection.perspective(45.0f, 2.0f, 1.0f, 100.0f);
    QMatrix4x4 view;
    view.lookAt(QVector3D(0, 0, 10), QVector3D(), QVector3D(0, 1, 0));
    RenderContext::SetMatrix(RenderContext::Projection, projection);
    RenderContext::SetMatrix(RenderContext::View, view);
    QVector3D origin;
    QVector3D direction;
    RenderContext::Unproject(50, 25, origin, direction);
    // The ray starts at the eye, which lookAt placed at z 10, and runs towards the origin, hence
    // the direction of -1 in z.
    EXPECT_NEAR(origin.z(), 10.0f, 1e-4f);
    EXPECT_NEAR(direction.z(), -1.0f, 1e-4f);
    RenderContext::Unproject(0, 25, origin, direction);
    // Half the view angle is 22.5 degrees, so with an aspect of 2 the left edge lies 0.83 sideways
    // for each unit forward. Normalised that is about -0.64, well past the bound.
    EXPECT_LT(direction.x(), -0.3f);
    QVector3D point;
    // The distance is measured along the ray from the eye: 10 - 4 = 6.
    RenderContext::UnprojectPoint(50, 25, 4.0f, origin, point);
    EXPECT_NEAR(point.z(), 6.0f, 1e-4f);
    // An orthographic ray starts at the pixel's place in the given rectangle, whose left edge is
    // -2, and keeps the camera's direction instead of fanning out.
    RenderContext::UnprojectOrtho(0, 0, QRectF(-2, -1, 4, 2), origin, direction);
    EXPECT_NEAR(origin.x(), -2.0f, 1e-4f);
    EXPECT_NEAR(direction.z(), -1.0f, 1e-4f);
}

} // namespace
