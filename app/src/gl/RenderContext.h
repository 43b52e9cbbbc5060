#pragma once

#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QRect>
#include <QSharedPointer>
#include <QVector>
#include <QWeakPointer>
#include <qopengl.h>

class QOpenGLContext;
class QOpenGLFunctions_3_2_Core;
class QRectF;
class QVector3D;

namespace ka {

class FrameBuffer;
class GLQuery;
class ShaderProgram;
class Texture;
class VertexArray;

/// \brief The one place where the program sets OpenGL state and draws.
///
/// Only static operations: each finds the state record of the context current on the calling
/// thread (built on first use) and acts on it and on GL. Mode codes are plain integers translated
/// by fixed tables, so no caller passes GL enumerations for them. The record also keeps what the
/// program treats as per-context globals: the matrices the shader programs read, the current
/// program, the frame-buffer stack with each level's viewport, the front-face mode and a
/// full-screen quad.
class RenderContext
{
public:
    /// Matrix type bits (a mask may combine them).
    enum MatrixType
    {
        Projection = 1,
        View = 2,
        Model = 4,
    };

    struct SavedMatrix
    {
        int type = 0;
        QMatrix4x4 matrix;
    };
    using SavedMatrices = QList<SavedMatrix>;

    struct FrameBufferEntry
    {
        QSharedPointer<FrameBuffer> frameBuffer;
        QRect viewport{0, 0, 0, 0};
    };

    /// The per-context record. Copies count as live records; the copy has no full-screen quad.
    struct ContextState
    {
        ContextState();
        ContextState(const ContextState& other);
        ContextState& operator=(const ContextState& other);
        ~ContextState();

        QOpenGLFunctions_3_2_Core* gl = nullptr;
        QMatrix4x4 projection;
        QMatrix4x4 view;
        QMatrix4x4 model;
        QMatrix4x4 textureMatrix0;
        QWeakPointer<ShaderProgram> program;
        QSharedPointer<VertexArray> fullScreenQuad;
        QVector<FrameBufferEntry> frameBuffers;
        int frontFace = 0;
    };

    RenderContext() = delete;

    /// The entry points of the current context (all GL resource classes call GL through them).
    /// Throws when no context is current or it offers no OpenGL 3.2 core functions.
    static QOpenGLFunctions_3_2_Core& GL();
    /// The same, or null without a current context: for releasing GL objects, which may happen
    /// after the context is gone (the name then dies with it).
    static QOpenGLFunctions_3_2_Core* GLIfCurrent();

    // Matrices.
    static void SetMatrix(int type, const QMatrix4x4& m);
    static QMatrix4x4& GetMatrix(int type);
    static SavedMatrices SaveMatrices(int mask);
    static void RestoreMatrices(const SavedMatrices& saved);
    static void SetTextureMatrix(uint index, const QMatrix4x4& m);
    static QMatrix4x4& GetTextureMatrix(uint index);

    // Viewport and frame-buffer stack.
    static void SetViewport(const QRect& r);
    static QRect& GetViewport();
    static void PushFrameBuffer(const QSharedPointer<FrameBuffer>& fb);
    static void PopFrameBuffer();
    static QSharedPointer<FrameBuffer> GetFrameBuffer();
    static void SetDrawBuffer(int n);
    /// An attachment of kNoDrawBuffer leaves that output unwritten.
    static void SetDrawBuffers(int count, const uchar* attachments);
    static constexpr uchar kNoDrawBuffer = 0xff;

    // Clearing the bound frame buffer.
    static void ClearColour(int drawBuffer, const QColor& c);
    static void ClearColour(int drawBuffer, Qt::GlobalColor c);
    static void ClearColour(int drawBuffer, const QVector3D& rgb);
    static void ClearDepth(float d);
    static void ClearStencil(int s);
    static void ClearDepthStencil(float d, int s);

    // Fixed-function state.
    static void SetDepthTest(int mode);
    static void SetDepthWrite(bool on);
    static void SetCullMode(int mode);
    static void SetFrontFace(int mode);
    static int GetFrontFace();
    static void SetPolygonMode(int mode);
    static void SetPolygonOffset(bool on, float factor, float units);
    static void SetProgramPointSize(bool on);
    static void SetLineWidth(float w);
    static void ClearErrors();

    // Blending.
    static void SetBlendMode(int mode);
    static void SetBlendFunc(int src, int dst);
    static void SetBlendFuncSeparate(int srcRgb, int dstRgb, int srcAlpha, int dstAlpha);
    static void SetBlendEquation(int eq);
    static void SetBlendEquationSeparate(int rgb, int alpha);
    static GLenum BlendFactor(int code);
    static GLenum BlendEquation(int code);

    // Stencil.
    static void SetStencilFunc(int mode, int ref, uint mask);
    static void SetStencilOp(int stencilFail, int depthFail, int depthPass);
    static GLenum StencilOp(int code);

    // Programs and textures.
    static void UseProgram(const QSharedPointer<ShaderProgram>& p);
    static QSharedPointer<ShaderProgram> GetProgram();
    static void BindTexture(const QSharedPointer<Texture>& t, GLenum unit);
    static void BindTexture(GLenum target, GLuint name, GLenum unit);
    static void UnbindTexture(GLenum unit);

    // Queries: type codes 1 any samples passed, 2 samples passed, 3 primitives generated,
    // 4 transform-feedback primitives written, 5 time elapsed, any other samples passed.
    static void BeginQuery(const QSharedPointer<GLQuery>& q);
    static void EndQuery(const QSharedPointer<GLQuery>& q);
    static GLenum QueryTarget(int type);

    // Drawing (primitive codes 0 triangles, 1 strip, 2 fan, 3 lines, 4 line loop, 5 line strip,
    // 6 points) and picking.
    static void Draw(int primitive, const QSharedPointer<VertexArray>& va);
    static void Draw(int primitive, const QSharedPointer<VertexArray>& va, int count);
    static void Draw(int primitive, const QSharedPointer<VertexArray>& va, int first, int count);
    static void DrawFullScreenQuad();
    static void ReleaseFullScreenQuad();
    static void Unproject(int x, int y, QVector3D& origin, QVector3D& direction);
    static void UnprojectOrtho(int x, int y, const QRectF& view, QVector3D& origin, QVector3D& direction);
    static void UnprojectPoint(int x, int y, float distance, QVector3D& origin, QVector3D& point);

    /// Drops the record of a context; its frame buffers and quad are released while the caller
    /// keeps a suitable context current. Called by the context tracker.
    static void ReleaseContext(QOpenGLContext* context);
    /// Whether the context has a record, and the number of live records (copies included).
    static bool HasContextState(QOpenGLContext* context);
    static int LiveStateCount();

private:
    static ContextState& State();
    static void DrawArray(int primitive, const QSharedPointer<VertexArray>& va, int first, int count, bool whole);
};

} // namespace ka
