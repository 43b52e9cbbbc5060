/*
 * Checks frame buffers, their attachments and the tile projections used to render a picture in
 * parts. Attachments made on a frame buffer that is not enabled wait in a queue, and pushing it on
 * the RenderContext stack carries them out, sets the draw buffers and viewport, and fails if the
 * result is incomplete. RenderTile runs the whole path once for a given viewport and returns the
 * picture, so that tiles can be compared with the full image. The stack and the GL state are
 * shared, so pushes are paired with pops or held by a scope.
 */
#include "gl/FrameBuffer.h"
#include "gl/RenderBuffer.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"
#include "model/core/Exception.h"

#include "support/FlatColourShader.h"
#include "support/CaughtException.h"
#include "support/GLTestFixture.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QOpenGLFunctions_3_2_Core>

#include <cmath>
#include <cstring>

namespace {

using ka::FrameBuffer;
using ka::RenderContext;
using ka::Texture;

class FrameBufferTest : public ka::testing::GLTestFixture
{
};

TEST_F(FrameBufferTest, AttachmentsCollectAndSizeTheBuffer)
{
    const auto fb = FrameBuffer::Create();
    const auto a = Texture::Make(512, 256, 2, 1, 0);
    const auto b = Texture::Make(64, 64, 2, 0, 0);
    // The arguments after the texture are the attachment point and the mipmap level. Level 1 of a
    // 512 x 256 texture is 256 x 128, and that becomes the buffer's size.
    fb->AttachTexture(a, 0, 1);
    EXPECT_EQ(fb->Width(), 256);
    EXPECT_EQ(fb->Height(), 128);
    // Repeating the same attachment adds nothing to the queue, and a different texture at the same
    // point replaces the waiting one, so the count stays at 1 in both cases.
    fb->AttachTexture(a, 0, 1);
    EXPECT_EQ(fb->PendingCount(), 1);
    EXPECT_EQ(fb->GetTexture(0, 1), a);
    EXPECT_TRUE(fb->GetTexture(0, 0).isNull());
    fb->AttachTexture(b, 0, 0);
    EXPECT_EQ(fb->PendingCount(), 1);
    EXPECT_EQ(fb->GetTexture(0, 0), b);
    EXPECT_TRUE(fb->HasColourAttachment());

    // Queued sampling parameters are applied when the attachment is made.
    b->SetFilter(0);
    ASSERT_EQ(b->PendingParameterCount(), 2);
    // The push makes the waiting attachment, which also applies the two parameters queued on b.
    // The texture must not stay bound afterwards.
    RenderContext::PushFrameBuffer(fb);
    EXPECT_EQ(b->PendingParameterCount(), 0);
    EXPECT_FALSE(b->IsBound());
    GLint filter = 0;
    // Asks GL itself for the filter, as the empty queue alone does not show that the value
    // arrived, and then leaves no texture bound.
    gl()->glBindTexture(GL_TEXTURE_2D, b->Name());
    gl()->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    gl()->glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(filter, GL_NEAREST);
    RenderContext::PopFrameBuffer();

    const ka::Exception point = ka::testing::CaughtException([&] { fb->AttachTexture(b, 8, 0); });
    EXPECT_EQ(point.Code(), 1);
    EXPECT_TRUE(point.Message().startsWith(QStringLiteral("Attachment point unsupported 8")));
    fb->Release();
    const ka::Exception released = ka::testing::CaughtException([&] { fb->AttachTexture(b, 0, 0); });
    EXPECT_EQ(released.Code(), 2);
    EXPECT_TRUE(released.Message().startsWith(QStringLiteral("Unable to attach as buffer destroyed")));
}

TEST_F(FrameBufferTest, DrawBuffersFollowTheColourAttachments)
{
    const auto depthOnly = FrameBuffer::Create();
    depthOnly->AttachTexture(Texture::Make(32, 32, 8, 0, 0), 5, 0);
    RenderContext::PushFrameBuffer(depthOnly);
    // Without a colour attachment both buffers must be GL_NONE, since GL 3.2 treats a frame buffer
    // as incomplete when a draw or read buffer names an empty attachment point.
    EXPECT_EQ(GetInteger(GL_DRAW_BUFFER0), GL_NONE);
    EXPECT_EQ(GetInteger(GL_READ_BUFFER), GL_NONE);
    EXPECT_EQ(RenderContext::GetViewport(), QRect(0, 0, 32, 32));
    RenderContext::PopFrameBuffer();

    const auto two = FrameBuffer::Create();
    // Attached as 2 and then 0 to show that the draw buffers follow the order of the points, not
    // of the calls. Fragment output 1 therefore goes to attachment 2, with no gap for the missing
    // point 1.
    two->AttachTexture(Texture::Make(16, 16, 2, 0, 0), 2, 0);
    two->AttachTexture(Texture::Make(16, 16, 2, 0, 0), 0, 0);
    RenderContext::PushFrameBuffer(two);
    EXPECT_EQ(two->DrawBuffers(), (QVector<GLenum>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2}));
    EXPECT_EQ(GetInteger(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(GetInteger(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT2);
    // Attaching while enabled makes the attachment at once.
    two->AttachRenderBuffer(ka::RenderBuffer::Create(16, 16, 6, 4), 7);
    EXPECT_EQ(two->PendingCount(), 0);
    // The textures here are not multisampled and GL wants one sample count across all attachments,
    // so the buffer gets 0 samples while the requested 4 stays on record.
    EXPECT_EQ(two->GetRenderBuffer(7)->Samples(), 0);
    EXPECT_EQ(two->GetRenderBuffer(7)->RequestedSamples(), 4);
    RenderContext::PopFrameBuffer();
}

TEST_F(FrameBufferTest, StackRestoresTheBaseLevelAndRebindsAfterAFailedEnable)
{
    RenderContext::SetViewport(QRect(1, 2, 30, 20));
    const auto a = FrameBuffer::Create();
    a->AttachTexture(Texture::Make(64, 32, 2, 0, 0), 0, 0);
    RenderContext::PushFrameBuffer(a);
    // Pushing the buffer that is already on top adds no level to undo: the single pop below
    // empties the stack and brings back the base viewport.
    RenderContext::PushFrameBuffer(a);
    EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), GLint(a->Name()));
    EXPECT_EQ(GetInteger(GL_VIEWPORT), 0);
    RenderContext::PopFrameBuffer();
    EXPECT_TRUE(RenderContext::GetFrameBuffer().isNull());
    GLint viewport[4] = {};
    gl()->glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(QRect(viewport[0], viewport[1], viewport[2], viewport[3]), QRect(1, 2, 30, 20));

    // An incomplete frame buffer leaves the level below bound, and the stack as it was.
    const auto broken = FrameBuffer::Create();
    // The same texture format serves as a depth attachment at point 5 in the test above; at colour
    // point 0 it makes the buffer incomplete.
    broken->AttachTexture(Texture::Make(16, 16, 8, 0, 0), 0, 0);
    // Enabled before the failing push so that there is a level to return to. The binding is read
    // from GL as well, because the stack could be right while GL still had the broken buffer
    // bound.
    ka::FrameBufferScope scope(a);
    const ka::Exception incomplete = ka::testing::CaughtException([&] { RenderContext::PushFrameBuffer(broken); });
    EXPECT_EQ(incomplete.Code(), 0);
    EXPECT_TRUE(incomplete.Message().startsWith(QStringLiteral("Framebuffer incomplete, unable to enable.")));
    EXPECT_EQ(RenderContext::GetFrameBuffer(), a);
    EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), GLint(a->Name()));
}

TEST_F(FrameBufferTest, RenderBufferSizeLimit)
{
    const int limit = ka::RenderBuffer::MaxSize();
    const ka::Exception tooBig = ka::testing::CaughtException([&] { ka::RenderBuffer::Create(limit + 1, 4, 1, 0); });
    EXPECT_EQ(tooBig.Code(), 1);
    EXPECT_TRUE(tooBig.Message().startsWith(
        QStringLiteral("Maximum dimension for render buffer %1, user requested %2 x 4").arg(limit).arg(limit + 1)));
    // The limit itself is allowed. A height of 1 keeps the storage small.
    EXPECT_EQ(ka::RenderBuffer::Create(limit, 1, 2, 0)->Width(), limit);
}

// Renders a few overlapping triangles through the tile's projection into a frame buffer.
QImage RenderTile(const ka::Viewport& vp, QOpenGLFunctions_3_2_Core* gl)
{
    const QRect tile = vp.TileRect();
    const auto fb = FrameBuffer::Create();
    fb->AttachTexture(Texture::Make(tile.width(), tile.height(), 2, 0, 0), 0, 0);
    fb->AttachRenderBuffer(ka::RenderBuffer::Create(tile.width(), tile.height(), 6, 0), 7);
    // The scope keeps the buffer enabled until the function returns, so the clears, the draws and
    // the final read all act on it.
    ka::FrameBufferScope scope(fb);
    RenderContext::ClearColour(0, QColor(20, 20, 40));
    RenderContext::ClearDepth(1.0f);
    RenderContext::SetDepthTest(3);
    RenderContext::SetMatrix(RenderContext::Projection, ka::PerspectiveMatrix(50.0f, 1.0f, 50.0f, vp));
    QMatrix4x4 view;
    view.lookAt(QVector3D(0, 0, 6), QVector3D(), QVector3D(0, 1, 0));
    RenderContext::SetMatrix(RenderContext::View, view);
    const auto program =
        ka::ShaderProgram::Create(ka::testing::FlatColourVertexLines(), ka::testing::FlatColourFragmentLines(), {});
    ka::ProgramScope use(program);
    const struct
    {
        QVector3D a, b, c;
        QColor colour;
    } triangles[] = {
        {{-3, -1.5f, 0}, {1, -1, 0}, {-1, 2, 0}, QColor(220, 60, 40)},
        {{-0.5f, -2, -2}, {3.5f, -1, -2}, {1.5f, 2.5f, -2}, QColor(40, 200, 90)},
        {{-2, 0.5f, 1}, {2.5f, 0, 1}, {0, 1.8f, 1}, QColor(60, 90, 230)},
    };
    for (const auto& t : triangles) {
        const auto vb = ka::VertexBuffer::Make("3f", 3, 0);
        vb->Lock(0, 0, ka::VertexBuffer::ToEnd);
        vb->Add(t.a);
        vb->Add(t.b);
        vb->Add(t.c);
        // The vertices are added while the buffer is locked, and it is unlocked before the draw
        // uses it.
        vb->Unlock();
        program->SetUniform("u_colour", t.colour);
        RenderContext::Draw(0, ka::VertexArray::Create(vb, ka::ShaderProgram::DefaultAttributes("a_vertex")));
    }
    // Switches the depth test off again, as this state belongs to the context and not to the frame
    // buffer.
    RenderContext::SetDepthTest(0);
    QImage image(tile.width(), tile.height(), QImage::Format_RGBA8888);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, tile.width(), tile.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL returns the bottom row first and QImage starts at the top, so the picture is flipped.
    // Four bytes per pixel also make the rows of both match at an alignment of 4.
    return image.mirrored();
}

TEST_F(FrameBufferTest, HalfTilesJoinIntoTheFullPicture)
{
    const QRect full(0, 0, 64, 32);
    const QImage whole = RenderTile(ka::Viewport(full, full, QPoint(0, 0), 0), gl());
    EXPECT_TRUE(ka::testing::MatchesGolden(whole, QStringLiteral("gl"), QStringLiteral("tiles"), 1, 0));
    const QImage left = RenderTile(ka::Viewport(full, QRect(0, 0, 32, 32), QPoint(0, 0), 0), gl());
    // The offset of 32 selects the right half of the full area; the tile's own rectangle stays at
    // the origin because each half has its own target.
    const QImage right = RenderTile(ka::Viewport(full, QRect(0, 0, 32, 32), QPoint(32, 0), 0), gl());
    QImage joined(64, 32, QImage::Format_RGBA8888);
    for (int y = 0; y < 32; ++y) {
        std::memcpy(joined.scanLine(y), left.constScanLine(y), 32 * 4);
        // A half row is 32 pixels of 4 bytes, so the right tile starts at byte 128.
        std::memcpy(joined.scanLine(y) + 32 * 4, right.constScanLine(y), 32 * 4);
    }
    int differing = 0;
    // Compares single channel bytes and lets them differ by 1, which leaves room for rounding
    // between the two projections.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64 * 4; ++x)
            differing += std::abs(int(joined.constScanLine(y)[x]) - int(whole.constScanLine(y)[x])) > 1 ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST(ViewportTest, ProjectionsOfTiles)
{
    const QRect full(0, 0, 800, 600);
    const ka::Viewport vp(full, full, QPoint(0, 0), 0);
    const QMatrix4x4 p = ka::PerspectiveMatrix(60.0f, 2.0f, 100.0f, vp);
    QMatrix4x4 expected;
    // Half the height of the view on the near plane: tan 30 degrees x 2 = 1.1547. The half width
    // is that times 800 / 600, about 1.5396, so the angle of 60 degrees is the vertical one.
    const float top = std::tan(30.0f * 3.14159265f / 180.0f) * 2.0f;
    expected.frustum(-top * 800 / 600, top * 800 / 600, -top, top, 2.0f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p.constData()[i], expected.constData()[i], 1e-5f);

    // The left tile's right edge and the right tile's left edge meet at x = 0 on the near plane.
    const QMatrix4x4 left = ka::PerspectiveMatrix(60.0f, 2.0f, 100.0f, ka::Viewport(full, QRect(0, 0, 400, 600), {0, 0}, 0));
    const QMatrix4x4 right = ka::PerspectiveMatrix(60.0f, 2.0f, 100.0f, ka::Viewport(full, QRect(0, 0, 400, 600), {400, 0}, 0));
    // The camera looks along -z, so z = -2 lies on the near plane, and map() includes the division
    // by w.
    EXPECT_NEAR(left.map(QVector3D(0, 0, -2)).x(), 1.0f, 1e-5f);
    EXPECT_NEAR(right.map(QVector3D(0, 0, -2)).x(), -1.0f, 1e-5f);

    // A tile reaching past the full area is clamped to its edge.
    const QMatrix4x4 clamped = ka::TileOrthoMatrix(ka::Viewport(QRect(0, 0, 100, 50), QRect(0, 0, 64, 64), {64, 0}, 0));
    EXPECT_NEAR(clamped.map(QVector3D(100, 0, 0)).x(), 1.0f, 1e-5f);
    EXPECT_NEAR(clamped.map(QVector3D(64, 0, 0)).x(), -1.0f, 1e-5f);
    EXPECT_NEAR(clamped.map(QVector3D(64, 50, 0)).y(), -1.0f, 1e-5f);
    // OrthoMatrix takes left, right, bottom, top, near and far, so the corner (10, 20) maps to (1,
    // 1), with y running upward.
    EXPECT_EQ(ka::OrthoMatrix(0, 10, 0, 20, -1, 1).map(QVector3D(10, 20, 0)), QVector3D(1, 1, 0));
}

} // namespace
