#include "gl/RenderContext.h"

#include "gl/FrameBuffer.h"
#include "gl/IndexBuffer.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/core/Exception.h"
#include "gl/GLQuery.h"
#include "gl/QGLContextTracker.h"

#include <QCoreApplication>
#include <QHash>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QRectF>
#include <QVector3D>

#include <algorithm>

#ifndef GL_ANY_SAMPLES_PASSED
#define GL_ANY_SAMPLES_PASSED 0x8C2F
#endif
#ifndef GL_TIME_ELAPSED
#define GL_TIME_ELAPSED 0x88BF
#endif

namespace ka {

namespace {

using StateTable = QHash<QOpenGLContext*, RenderContext::ContextState>;

StateTable& RenderStates()
{
    static StateTable table;
    return table;
}

int g_liveStates = 0;

QString RenderContextText(const char* key)
{
    return QCoreApplication::translate("ka::RenderContext", key);
}

GLenum PrimitiveMode(int primitive)
{
    static const GLenum modes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_LINES,
                                   GL_LINE_LOOP, GL_LINE_STRIP,     GL_POINTS};
    return primitive >= 0 && primitive < 7 ? modes[primitive] : GL_TRIANGLES;
}

// A context that reports errors forever (a lost context) must not hang the frame.
void DrainErrors(QOpenGLFunctions_3_2_Core& gl)
{
    for (int i = 0; i < 64 && gl.glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

RenderContext::ContextState::ContextState()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    gl = context ? context->versionFunctions<QOpenGLFunctions_3_2_Core>() : nullptr;
    frameBuffers.append(FrameBufferEntry());
    if (gl)
        gl->glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    if (++g_liveStates == 1)
        QGLContextTracker::Acquire();
    if (context)
        QGLContextTracker::Instance()->Track(context);
}

RenderContext::ContextState::ContextState(const ContextState& other)
    : gl(other.gl),
      projection(other.projection),
      view(other.view),
      model(other.model),
      textureMatrix0(other.textureMatrix0),
      program(other.program),
      frameBuffers(other.frameBuffers),
      frontFace(other.frontFace)
{
    if (++g_liveStates == 1)
        QGLContextTracker::Acquire();
}

RenderContext::ContextState& RenderContext::ContextState::operator=(const ContextState& other)
{
    gl = other.gl;
    projection = other.projection;
    view = other.view;
    model = other.model;
    textureMatrix0 = other.textureMatrix0;
    program = other.program;
    fullScreenQuad.reset();
    frameBuffers = other.frameBuffers;
    frontFace = other.frontFace;
    return *this;
}

RenderContext::ContextState::~ContextState()
{
    if (--g_liveStates == 0)
        QGLContextTracker::Discard();
}

RenderContext::ContextState& RenderContext::State()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        throw Exception(RenderContextText("No OpenGL context is current"), 0);
    StateTable& table = RenderStates();
    auto it = table.find(context);
    if (it == table.end()) {
        it = table.insert(context, ContextState());
        if (!it->gl) {
            table.erase(it);
            throw Exception(RenderContextText("The current OpenGL context offers no OpenGL 3.2 core functions"), 0);
        }
    }
    return it.value();
}

QOpenGLFunctions_3_2_Core* RenderContext::GLIfCurrent()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    const StateTable& table = RenderStates();
    const auto it = table.constFind(context);
    if (it != table.cend())
        return it->gl;
    return context->versionFunctions<QOpenGLFunctions_3_2_Core>();
}

QOpenGLFunctions_3_2_Core& RenderContext::GL()
{
    QOpenGLFunctions_3_2_Core* gl = GLIfCurrent();
    if (!gl)
        throw Exception(RenderContextText("No OpenGL 3.2 context is current"), 0);
    return *gl;
}

void RenderContext::ReleaseContext(QOpenGLContext* context)
{
    StateTable& table = RenderStates();
    auto it = table.find(context);
    if (it == table.end())
        return;
    // Out of the table first, so the releases below never find (or rebuild) the dying record.
    QSharedPointer<VertexArray> quad;
    QVector<FrameBufferEntry> stack;
    quad.swap(it->fullScreenQuad);
    stack.swap(it->frameBuffers);
    table.erase(it);
    quad.reset();
    stack.clear();
}

bool RenderContext::HasContextState(QOpenGLContext* context)
{
    return RenderStates().contains(context);
}

int RenderContext::LiveStateCount()
{
    return g_liveStates;
}

// Matrices.

void RenderContext::SetMatrix(int type, const QMatrix4x4& m)
{
    ContextState& s = State();
    switch (type) {
    case Projection: s.projection = m; break;
    case View: s.view = m; break;
    case Model: s.model = m; break;
    default: break;
    }
}

QMatrix4x4& RenderContext::GetMatrix(int type)
{
    ContextState& s = State();
    switch (type) {
    case Projection: return s.projection;
    case View: return s.view;
    default: return s.model;
    }
}

RenderContext::SavedMatrices RenderContext::SaveMatrices(int mask)
{
    const ContextState& s = State();
    SavedMatrices saved;
    if (mask & Projection)
        saved.append({Projection, s.projection});
    if (mask & View)
        saved.append({View, s.view});
    if (mask & Model)
        saved.append({Model, s.model});
    return saved;
}

void RenderContext::RestoreMatrices(const SavedMatrices& saved)
{
    ContextState& s = State();
    for (const SavedMatrix& entry : saved) {
        if (entry.type & Projection)
            s.projection = entry.matrix;
        if (entry.type & View)
            s.view = entry.matrix;
        if (entry.type & Model)
            s.model = entry.matrix;
    }
}

void RenderContext::SetTextureMatrix(uint, const QMatrix4x4& m)
{
    State().textureMatrix0 = m;
}

QMatrix4x4& RenderContext::GetTextureMatrix(uint)
{
    return State().textureMatrix0;
}

// Viewport and frame-buffer stack.

void RenderContext::SetViewport(const QRect& r)
{
    ContextState& s = State();
    s.frameBuffers.last().viewport = r;
    s.gl->glViewport(r.x(), r.y(), r.width(), r.height());
}

QRect& RenderContext::GetViewport()
{
    return State().frameBuffers.last().viewport;
}

void RenderContext::PushFrameBuffer(const QSharedPointer<FrameBuffer>& fb)
{
    ContextState& s = State();
    const QSharedPointer<FrameBuffer> top = s.frameBuffers.last().frameBuffer;
    if (top == fb)
        return;
    if (top)
        top->Disable();
    FrameBufferEntry entry;
    entry.frameBuffer = fb;
    if (fb) {
        try {
            fb->Enable();
        } catch (...) {
            // The stack is unchanged: GL must show the level that is still on top.
            if (top)
                top->Enable();
            throw;
        }
        entry.viewport = QRect(0, 0, fb->Width(), fb->Height());
        if (fb->Width() != 0 && fb->Height() != 0)
            s.gl->glViewport(0, 0, fb->Width(), fb->Height());
    }
    s.frameBuffers.append(entry);
}

void RenderContext::PopFrameBuffer()
{
    ContextState& s = State();
    if (s.frameBuffers.size() <= 1)
        return;
    const FrameBufferEntry popped = s.frameBuffers.takeLast();
    if (popped.frameBuffer)
        popped.frameBuffer->Disable();
    const FrameBufferEntry& top = s.frameBuffers.last();
    if (top.frameBuffer)
        top.frameBuffer->Enable();
    s.gl->glViewport(top.viewport.x(), top.viewport.y(), top.viewport.width(), top.viewport.height());
}

QSharedPointer<FrameBuffer> RenderContext::GetFrameBuffer()
{
    return State().frameBuffers.last().frameBuffer;
}

void RenderContext::SetDrawBuffer(int n)
{
    const GLenum buffer = GLenum(GL_COLOR_ATTACHMENT0 + n);
    State().gl->glDrawBuffers(1, &buffer);
}

void RenderContext::SetDrawBuffers(int count, const uchar* attachments)
{
    GLenum buffers[10];
    const int n = std::clamp(count, 0, 10);
    for (int i = 0; i < n; ++i)
        buffers[i] = attachments[i] == kNoDrawBuffer ? GLenum(GL_NONE) : GLenum(GL_COLOR_ATTACHMENT0 + attachments[i]);
    State().gl->glDrawBuffers(n, buffers);
}

// Clearing.

void RenderContext::ClearColour(int drawBuffer, const QColor& c)
{
    const GLfloat rgba[] = {GLfloat(c.redF()), GLfloat(c.greenF()), GLfloat(c.blueF()), GLfloat(c.alphaF())};
    State().gl->glClearBufferfv(GL_COLOR, drawBuffer, rgba);
}

void RenderContext::ClearColour(int drawBuffer, Qt::GlobalColor c)
{
    ClearColour(drawBuffer, QColor(c));
}

void RenderContext::ClearColour(int drawBuffer, const QVector3D& rgb)
{
    const GLfloat rgba[] = {rgb.x(), rgb.y(), rgb.z(), 0.0f};
    State().gl->glClearBufferfv(GL_COLOR, drawBuffer, rgba);
}

void RenderContext::ClearDepth(float d)
{
    State().gl->glClearBufferfv(GL_DEPTH, 0, &d);
}

void RenderContext::ClearStencil(int s)
{
    State().gl->glClearBufferiv(GL_STENCIL, 0, &s);
}

void RenderContext::ClearDepthStencil(float d, int s)
{
    State().gl->glClearBufferfi(GL_DEPTH_STENCIL, 0, d, s);
}

// Fixed-function state.

void RenderContext::SetDepthTest(int mode)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    if (mode == 0) {
        gl.glDisable(GL_DEPTH_TEST);
        return;
    }
    static const GLenum functions[] = {GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    if (mode >= 1 && mode <= 6)
        gl.glDepthFunc(functions[mode - 1]);
    gl.glEnable(GL_DEPTH_TEST);
}

void RenderContext::SetDepthWrite(bool on)
{
    State().gl->glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void RenderContext::SetCullMode(int mode)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    if (mode == 0) {
        gl.glDisable(GL_CULL_FACE);
        return;
    }
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
}

void RenderContext::SetFrontFace(int mode)
{
    ContextState& s = State();
    const int normalised = mode == 0 ? 0 : 1;
    if (normalised == s.frontFace)
        return;
    s.frontFace = normalised;
    s.gl->glFrontFace(normalised == 0 ? GL_CCW : GL_CW);
}

int RenderContext::GetFrontFace()
{
    return State().frontFace;
}

void RenderContext::SetPolygonMode(int mode)
{
    static const GLenum modes[] = {GL_FILL, GL_LINE, GL_POINT};
    if (mode >= 0 && mode <= 2)
        State().gl->glPolygonMode(GL_FRONT_AND_BACK, modes[mode]);
}

void RenderContext::SetPolygonOffset(bool on, float factor, float units)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    for (GLenum cap : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT}) {
        if (on)
            gl.glEnable(cap);
        else
            gl.glDisable(cap);
    }
    if (on)
        gl.glPolygonOffset(factor, units);
}

void RenderContext::SetProgramPointSize(bool on)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    if (on)
        gl.glEnable(GL_PROGRAM_POINT_SIZE);
    else
        gl.glDisable(GL_PROGRAM_POINT_SIZE);
}

void RenderContext::SetLineWidth(float w)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    gl.glLineWidth(w);
    DrainErrors(gl);
}

void RenderContext::ClearErrors()
{
    DrainErrors(*State().gl);
}

// Blending.

GLenum RenderContext::BlendFactor(int code)
{
    static const GLenum factors[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                                     GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    return code >= 0 && code <= 9 ? factors[code] : GL_ZERO;
}

GLenum RenderContext::BlendEquation(int code)
{
    switch (code) {
    case 1: return GL_FUNC_SUBTRACT;
    case 2: return GL_FUNC_REVERSE_SUBTRACT;
    case 3: return GL_MIN;
    case 4: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

void RenderContext::SetBlendMode(int mode)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    if (mode == 0) {
        gl.glDisable(GL_BLEND);
        return;
    }
    gl.glEnable(GL_BLEND);
    switch (mode) {
    case 1:
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 2:
        // Front-to-back: colour += source x destination alpha; destination alpha keeps what light
        // still passes, multiplied by 1 - source alpha.
        gl.glBlendEquation(GL_FUNC_ADD);
        gl.glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 3:
        gl.glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    default:
        break;
    }
}

void RenderContext::SetBlendFunc(int src, int dst)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(BlendFactor(src), BlendFactor(dst));
}

void RenderContext::SetBlendFuncSeparate(int srcRgb, int dstRgb, int srcAlpha, int dstAlpha)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(BlendFactor(srcRgb), BlendFactor(dstRgb), BlendFactor(srcAlpha), BlendFactor(dstAlpha));
}

void RenderContext::SetBlendEquation(int eq)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    gl.glEnable(GL_BLEND);
    gl.glBlendEquation(BlendEquation(eq));
}

void RenderContext::SetBlendEquationSeparate(int rgb, int alpha)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    gl.glEnable(GL_BLEND);
    gl.glBlendEquationSeparate(BlendEquation(rgb), BlendEquation(alpha));
}

// Stencil.

void RenderContext::SetStencilFunc(int mode, int ref, uint mask)
{
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    if (mode == 0) {
        gl.glDisable(GL_STENCIL_TEST);
        return;
    }
    static const GLenum functions[] = {GL_NEVER,   GL_LESS,   GL_LEQUAL,   GL_GREATER,
                                       GL_GEQUAL,  GL_EQUAL,  GL_NOTEQUAL, GL_ALWAYS};
    const GLenum func = mode >= 1 && mode <= 8 ? functions[mode - 1] : GL_NEVER;
    gl.glStencilFunc(func, ref, mask);
    gl.glEnable(GL_STENCIL_TEST);
}

GLenum RenderContext::StencilOp(int code)
{
    static const GLenum ops[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
    return code >= 0 && code <= 7 ? ops[code] : GL_KEEP;
}

void RenderContext::SetStencilOp(int stencilFail, int depthFail, int depthPass)
{
    State().gl->glStencilOp(StencilOp(stencilFail), StencilOp(depthFail), StencilOp(depthPass));
}

// Programs and textures.

void RenderContext::UseProgram(const QSharedPointer<ShaderProgram>& p)
{
    ContextState& s = State();
    const QSharedPointer<ShaderProgram> current = s.program.toStrongRef();
    if (current == p)
        return;
    if (current && current->IsActive())
        current->Disable();
    s.program.clear();
    if (p) {
        p->Enable();
        s.program = p;
    }
}

QSharedPointer<ShaderProgram> RenderContext::GetProgram()
{
    return State().program.toStrongRef();
}

void RenderContext::BindTexture(const QSharedPointer<Texture>& t, GLenum unit)
{
    if (unit < GL_TEXTURE0)
        return;
    if (!t) {
        // A texture that was never made leaves the unit empty rather than bound to something else.
        UnbindTexture(unit);
        return;
    }
    State().gl->glActiveTexture(unit);
    t->Bind();
}

void RenderContext::BindTexture(GLenum target, GLuint name, GLenum unit)
{
    if (unit < GL_TEXTURE0)
        return;
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    gl.glActiveTexture(unit);
    gl.glBindTexture(target, name);
}

void RenderContext::UnbindTexture(GLenum unit)
{
    if (unit < GL_TEXTURE0)
        return;
    QOpenGLFunctions_3_2_Core& gl = *State().gl;
    gl.glActiveTexture(unit);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Queries.

GLenum RenderContext::QueryTarget(int type)
{
    switch (type) {
    case 1: return GL_ANY_SAMPLES_PASSED;
    case 2: return GL_SAMPLES_PASSED;
    case 3: return GL_PRIMITIVES_GENERATED;
    case 4: return GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN;
    case 5: return GL_TIME_ELAPSED;
    default: return GL_SAMPLES_PASSED;
    }
}

void RenderContext::BeginQuery(const QSharedPointer<GLQuery>& q)
{
    if (!q)
        throw Exception(RenderContextText("Unable to begin query with an empty query object"), 2);
    State().gl->glBeginQuery(q->Target(), q->Name());
}

void RenderContext::EndQuery(const QSharedPointer<GLQuery>& q)
{
    if (!q)
        throw Exception(RenderContextText("Unable to end query with an empty query object"), 2);
    State().gl->glEndQuery(q->Target());
}

// Drawing.

void RenderContext::DrawArray(int primitive, const QSharedPointer<VertexArray>& va, int first, int count, bool whole)
{
    ContextState& s = State();
    const QSharedPointer<ShaderProgram> program = s.program.toStrongRef();
    if (!program)
        throw Exception(RenderContextText("Unable to draw without shader program defined"), 0);
    const QSharedPointer<IndexBuffer> ib = va ? va->ActiveIndexBufferObject() : QSharedPointer<IndexBuffer>();
    if (!va || !va->HasVertexBuffer() || (whole && !ib && !va->Bindings().first().buffer))
        throw Exception(RenderContextText("Unable to draw with empty vertexarray defined"), 1);
    program->SetAutomaticUniforms();
    va->Bind();
    const GLenum mode = PrimitiveMode(primitive);
    if (ib) {
        const GLsizei n = whole ? GLsizei(ib->Count()) : GLsizei(count);
        s.gl->glDrawElements(mode, n, ib->Use32() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    } else {
        const GLsizei n = whole ? GLsizei(va->Bindings().first().buffer->VertexCount()) : GLsizei(count);
        s.gl->glDrawArrays(mode, whole ? 0 : first, n);
    }
    va->Unbind();
}

void RenderContext::Draw(int primitive, const QSharedPointer<VertexArray>& va)
{
    DrawArray(primitive, va, 0, 0, true);
}

void RenderContext::Draw(int primitive, const QSharedPointer<VertexArray>& va, int count)
{
    DrawArray(primitive, va, 0, count, false);
}

void RenderContext::Draw(int primitive, const QSharedPointer<VertexArray>& va, int first, int count)
{
    DrawArray(primitive, va, first, count, false);
}

void RenderContext::DrawFullScreenQuad()
{
    ContextState& s = State();
    const QSharedPointer<ShaderProgram> program = s.program.toStrongRef();
    // Without a program the automatic uniforms would be set through nothing.
    if (!program)
        throw Exception(RenderContextText("Unable to draw without shader program defined"), 0);
    if (!s.fullScreenQuad) {
        const QSharedPointer<VertexBuffer> vb = VertexBuffer::Make("2f", 4, 0);
        const QSharedPointer<VertexArray> va =
            VertexArray::Create(vb, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex")));
        vb->Lock(0, 0, VertexBuffer::ToEnd);
        vb->Add(-1.0f, -1.0f);
        vb->Add(1.0f, -1.0f);
        vb->Add(-1.0f, 1.0f);
        vb->Add(1.0f, 1.0f);
        vb->Unlock();
        s.fullScreenQuad = va;
    }
    program->SetAutomaticUniforms();
    s.fullScreenQuad->Bind();
    s.gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    s.fullScreenQuad->Unbind();
}

void RenderContext::ReleaseFullScreenQuad()
{
    State().fullScreenQuad.reset();
}

// Picking.

void RenderContext::Unproject(int x, int y, QVector3D& origin, QVector3D& direction)
{
    const ContextState& s = State();
    const QMatrix4x4 inverse = (s.projection * s.view).inverted();
    const QRect& vp = s.frameBuffers.last().viewport;
    const float left = float(vp.x());
    const float top = float(vp.y());
    const float right = left + float(vp.width()) - 1.0f;
    const float bottom = top + float(vp.height()) - 1.0f;
    const float ndcX = right > left ? 2.0f * (float(x) - left) / (right - left) - 1.0f : 0.0f;
    const float ndcY = bottom > top ? 2.0f * (bottom - float(y)) / (bottom - top) - 1.0f : 0.0f;
    const QVector4D p = inverse * QVector4D(ndcX, ndcY, -1.0f, 1.0f);
    const QVector3D nearPoint = qFuzzyIsNull(p.w()) ? p.toVector3D() : p.toVector3D() / p.w();
    origin = s.view.inverted().column(3).toVector3D();
    direction = (nearPoint - origin).normalized();
}

void RenderContext::UnprojectOrtho(int x, int y, const QRectF& view, QVector3D& origin, QVector3D& direction)
{
    const ContextState& s = State();
    const QRect& vp = s.frameBuffers.last().viewport;
    const float w = float(std::max(vp.width(), 1));
    const float h = float(std::max(vp.height(), 1));
    const float px = float(view.x() + x / w * view.width());
    const float py = float(view.y() + y / h * view.height());
    const QMatrix4x4 inverse = s.view.inverted();
    origin = inverse.map(QVector3D(px, py, 0.0f));
    direction = QMatrix4x4(inverse.normalMatrix()).map(QVector3D(0.0f, 0.0f, -1.0f));
}

void RenderContext::UnprojectPoint(int x, int y, float distance, QVector3D& origin, QVector3D& point)
{
    QVector3D direction;
    Unproject(x, y, origin, direction);
    point = origin + distance * direction;
}

} // namespace ka
