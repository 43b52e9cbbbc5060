/*
 * Keeps a GL frame buffer together with records of what is attached to it. Attach requests made
 * while it is disabled wait in a pending list, and Enable binds the buffer, turns them into GL
 * attachments and checks completeness; requests made while it is enabled take effect at once. The
 * made list mirrors what GL was told and supplies the draw buffer list. Lookups consult both
 * lists, pending first. The code treats name 0 as the context's default frame buffer when binding,
 * and as a destroyed object when attaching.
 */
#include "gl/FrameBuffer.h"

#include "gl/RenderBuffer.h"
#include "gl/RenderContext.h"
#include "gl/Texture.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>

#include <algorithm>

namespace ka {

namespace {

// Qt returns the key itself when there is no translation, so the English text doubles as the
// fallback.
QString FrameBufferText(const char* key)
{
    return QCoreApplication::translate("ka::FrameBuffer", key);
}

// The index is the attachment point number callers pass: 0 to 4 are colour, 5 depth, 6 stencil, 7
// both. The bounds in AttachmentEnum and AttachmentPoint have to follow the length of this table.
const GLenum kAttachmentPoints[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                    GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_DEPTH_ATTACHMENT,
                                    GL_STENCIL_ATTACHMENT, GL_DEPTH_STENCIL_ATTACHMENT};

// The range test works because GL numbers its colour attachments consecutively.
bool IsColourAttachment(GLenum attachment)
{
    return attachment >= GL_COLOR_ATTACHMENT0 && attachment <= GL_COLOR_ATTACHMENT4;
}

GLuint DefaultFrameBuffer()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? context->defaultFramebufferObject() : 0;
}

// A binding of 0 means the context's own frame buffer (a widget's is not 0).
GLuint OrDefault(GLuint name)
{
    return name != 0 ? name : DefaultFrameBuffer();
}

QString IncompleteMessage(GLenum status)
{
    const char* detail;
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        detail = "Framebuffer incomplete, unable to enable. An attachment could not be bound to frame buffer object";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        detail = "Framebuffer incomplete, unable to enable. Attachments are missing! At least one image (texture) must "
                 "be bound to the frame buffer object!";
        break;
    case 0x8CD9:
        detail = "Framebuffer incomplete, unable to enable. The dimensions of the buffers attached to the currently "
                 "used frame buffer object do not match!";
        break;
    case 0x8CDA:
        detail = "Framebuffer incomplete, unable to enable. The formats of the currently used frame buffer object are "
                 "not supported or do not fit together!";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        detail = "Framebuffer incomplete, unable to enable. A Draw buffer is incomplete or undefinied. All draw buffers "
                 "must specify attachment points that have images attached.";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        detail = "Framebuffer incomplete, unable to enable. A Read buffer is incomplete or undefinied. All read buffers "
                 "must specify attachment points that have images attached.";
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED:
        detail = "Framebuffer incomplete, unable to enable. Attempt to use an unsupported format combinaton!";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        detail = "Framebuffer incomplete, unable to enable. All images must have the same number of multisample "
                 "samples.";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS:
        detail = "Framebuffer incomplete, unable to enable. If a layered image is attached to one attachment, then all "
                 "attachments must be layered attachments. The attached layers do not have to have the same number "
                 "of layers, nor do the layers have to come from the same kind of texture.";
        break;
    // This also takes the status 0 that GL returns when the check itself fails.
    default:
        detail = "Framebuffer incomplete, unable to enable. Unknown error while attempting to create frame buffer "
                 "object!";
        break;
    }
    return FrameBufferText(detail);
}

} // namespace

FrameBuffer::Attach_s::~Attach_s() = default;

QSharedPointer<FrameBuffer> FrameBuffer::Create()
{
    // The object is owned before GL is called, so an exception there does not leak it.
    QSharedPointer<FrameBuffer> fb(new FrameBuffer);
    RenderContext::GL().glGenFramebuffers(1, &fb->m_name);
    return fb;
}

FrameBuffer::~FrameBuffer()
{
    Release();
}

// The name is dropped even when no context is current to delete it. Clearing the lists gives up
// this object's shares in the attached textures and buffers, and the zero name makes later attach
// calls throw. Calling it again is harmless.
void FrameBuffer::Release()
{
    if (m_name != 0) {
        if (QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent())
            gl->glDeleteFramebuffers(1, &m_name);
        m_name = 0;
    }
    m_width = 0;
    m_height = 0;
    m_made.clear();
    m_pending.clear();
    m_drawBuffers.clear();
}

GLenum FrameBuffer::AttachmentEnum(int point)
{
    if (point < 0 || point > 7)
        KA_THROW(FrameBufferText("Attachment point unsupported %1").arg(point), 1);
    return kAttachmentPoints[point];
}

int FrameBuffer::AttachmentPoint(GLenum attachment)
{
    for (int i = 0; i < 8; ++i)
        if (kAttachmentPoints[i] == attachment)
            return i;
    KA_THROW(FrameBufferText("Attachment point unsupported %1").arg(attachment), 1);
}

GLenum FrameBuffer::CubeFaceTarget(int face)
{
    // The six face targets are consecutive in GL, so face 3 gives the negative y face. A face
    // outside 0 to 5 gives 0.
    return face >= 0 && face <= 5 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : 0;
}

// Comparing the kinds first is what makes the casts below valid, since the kind tells which
// derived record it is. Textures and buffers are compared by identity, not by contents.
bool FrameBuffer::SameAttachment(const Attach_s& a, const Attach_s& b)
{
    if (a.kind != b.kind || a.attachment != b.attachment)
        return false;
    switch (a.kind) {
    case 0: {
        const auto& x = static_cast<const AttachTexture_s&>(a);
        const auto& y = static_cast<const AttachTexture_s&>(b);
        return x.texture == y.texture && x.mipLevel == y.mipLevel;
    }
    case 1: {
        const auto& x = static_cast<const AttachCubeTexture_s&>(a);
        const auto& y = static_cast<const AttachCubeTexture_s&>(b);
        return x.texture == y.texture && x.face == y.face && x.mipLevel == y.mipLevel;
    }
    default:
        return static_cast<const AttachRenderBuffer_s&>(a).buffer == static_cast<const AttachRenderBuffer_s&>(b).buffer;
    }
}

void FrameBuffer::Request(const QSharedPointer<Attach_s>& owned, int width, int height)
{
    // While enabled, this frame buffer is taken to be the bound one, which Make depends on.
    if (m_enabled) {
        Make(*owned);
    } else {
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending[i]->attachment != owned->attachment)
                continue;
            // The pending list holds at most one record for each attachment: a repeat is dropped
            // here, and a different request replaces the older one and moves to the end.
            if (SameAttachment(*m_pending[i], *owned))
                return;
            m_pending.removeAt(i);
            break;
        }
        m_pending.append(owned);
    }
    // The last request to get this far decides the size, which BlitFrom uses as its rectangle.
    m_width = width;
    m_height = height;
}

void FrameBuffer::AttachTexture(const QSharedPointer<Texture>& texture, int point, int mipLevel)
{
    if (m_name == 0)
        KA_THROW(FrameBufferText("Unable to attach as buffer destroyed"), 2);
    // Owned from the start (here and below): an unsupported attachment point throws.
    auto record = QSharedPointer<AttachTexture_s>::create();
    record->kind = 0;
    record->attachment = AttachmentEnum(point);
    record->texture = texture;
    record->mipLevel = mipLevel;
    // The size is that of the chosen level: a 256 wide texture at level 2 gives 64. A null texture
    // gives 0.
    Request(record, texture ? texture->Width() >> mipLevel : 0, texture ? texture->Height() >> mipLevel : 0);
}

void FrameBuffer::AttachCubeTexture(const QSharedPointer<Texture>& texture, int point, int face, int mipLevel)
{
    if (m_name == 0)
        KA_THROW(FrameBufferText("Unable to attach as buffer destroyed"), 2);
    // The face is stored as a plain index and becomes a GL target only in Make.
    auto record = QSharedPointer<AttachCubeTexture_s>::create();
    record->kind = 1;
    record->attachment = AttachmentEnum(point);
    record->texture = texture;
    record->face = face;
    record->mipLevel = mipLevel;
    Request(record, texture ? texture->Width() >> mipLevel : 0, texture ? texture->Height() >> mipLevel : 0);
}

void FrameBuffer::AttachRenderBuffer(const QSharedPointer<RenderBuffer>& buffer, int point)
{
    if (m_name == 0)
        KA_THROW(FrameBufferText("Unable to attach as buffer destroyed"), 2);
    auto record = QSharedPointer<AttachRenderBuffer_s>::create();
    record->kind = 2;
    record->attachment = AttachmentEnum(point);
    record->buffer = buffer;
    Request(record, buffer ? buffer->Width() : 0, buffer ? buffer->Height() : 0);
}

// Copies by kind so that the fields of the derived record survive. The caller owns the result;
// Make hands it straight to a shared pointer.
FrameBuffer::Attach_s* FrameBuffer::Copy(const Attach_s& record)
{
    switch (record.kind) {
    case 0: return new AttachTexture_s(static_cast<const AttachTexture_s&>(record));
    case 1: return new AttachCubeTexture_s(static_cast<const AttachCubeTexture_s&>(record));
    default: return new AttachRenderBuffer_s(static_cast<const AttachRenderBuffer_s&>(record));
    }
}

// Issues the GL attachment for one record and files a copy under its attachment, replacing the
// earlier one. It acts on whatever is bound to GL_FRAMEBUFFER, so this frame buffer has to be
// bound first.
void FrameBuffer::Make(const Attach_s& record)
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    int existing = -1;
    for (int i = 0; i < m_made.size(); ++i) {
        if (m_made[i]->attachment == record.attachment) {
            existing = i;
            break;
        }
    }
    // An unchanged attachment needs no GL call, except that cube faces are attached again each
    // time.
    if (existing >= 0 && record.kind != 1 && SameAttachment(*m_made[existing], record))
        return;
    switch (record.kind) {
    case 0: {
        const auto& r = static_cast<const AttachTexture_s&>(record);
        if (r.texture) {
            r.texture->ApplyPendingParameters();
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, r.attachment, r.texture->Target(), r.texture->Name(), r.mipLevel);
        }
        break;
    }
    case 1: {
        const auto& r = static_cast<const AttachCubeTexture_s&>(record);
        if (r.texture)
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, r.attachment, CubeFaceTarget(r.face), r.texture->Name(),
                                      r.mipLevel);
        break;
    }
    default: {
        const auto& r = static_cast<const AttachRenderBuffer_s&>(record);
        if (r.buffer)
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, r.attachment, GL_RENDERBUFFER, r.buffer->Name());
        break;
    }
    }
    RenderContext::ClearErrors();
    if (existing >= 0)
        m_made.removeAt(existing);
    m_made.append(QSharedPointer<Attach_s>(Copy(record)));
    // The list is rebuilt from the made records, whose order follows the requests. Sorting
    // restores the point order: attaching point 1 and then point 0 still lists 0 first, so
    // fragment output 0 goes to point 0.
    m_drawBuffers.clear();
    for (const QSharedPointer<Attach_s>& made : qAsConst(m_made))
        if (IsColourAttachment(made->attachment))
            m_drawBuffers.append(made->attachment);
    std::sort(m_drawBuffers.begin(), m_drawBuffers.end());
}

// Binds the frame buffer, applies what is pending, sets the draw buffers and throws if GL finds
// the result incomplete. After Release the name is 0, so this binds the default frame buffer and
// returns without a check.
void FrameBuffer::Enable()
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    m_enabled = true;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, OrDefault(m_name));
    RenderContext::ClearErrors();
    // The list is taken over and emptied before the loop, so no record is applied a second time by
    // a later Enable.
    const QList<QSharedPointer<Attach_s>> pending = m_pending;
    m_pending.clear();
    for (const QSharedPointer<Attach_s>& record : pending)
        Make(*record);
    // With only depth or stencil attached, GL 3.2 would report a draw or read buffer without an
    // image, so both are switched off.
    if (!m_made.isEmpty() && m_drawBuffers.isEmpty()) {
        gl.glDrawBuffer(GL_NONE);
        gl.glReadBuffer(GL_NONE);
    } else if (m_drawBuffers.size() >= 2) {
        // Fragment output i goes to the i-th entry of this list.
        gl.glDrawBuffers(GLsizei(m_drawBuffers.size()), m_drawBuffers.constData());
    }
    // A frame buffer with no attachments would fail the check, so it stays bound and unchecked
    // until something is attached.
    if (m_made.isEmpty())
        return;
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Bound but not on the stack would leave GL and the stack disagreeing: hand the default
        // frame buffer back; the caller's push then restores its own level (the stack is unchanged).
        gl.glBindFramebuffer(GL_FRAMEBUFFER, DefaultFrameBuffer());
        m_enabled = false;
        KA_THROW(IncompleteMessage(status), 0);
    }
    RenderContext::ClearErrors();
}

// Goes back to the context's default frame buffer, not to the one bound before Enable. Later
// attach requests are queued again.
void FrameBuffer::Disable()
{
    RenderContext::GL().glBindFramebuffer(GL_FRAMEBUFFER, DefaultFrameBuffer());
    m_enabled = false;
}

QSharedPointer<Texture> FrameBuffer::GetTexture(int point, int mipLevel) const
{
    const GLenum attachment = AttachmentEnum(point);
    // Pending records come first because they will replace the made ones at the next Enable. If
    // the pending record is for another mip level, the search goes on and may still find the made
    // one.
    for (const auto* list : {&m_pending, &m_made}) {
        for (const QSharedPointer<Attach_s>& r : *list) {
            if (r->attachment != attachment)
                continue;
            if (r->kind == 0 && static_cast<const AttachTexture_s&>(*r).mipLevel == mipLevel)
                return static_cast<const AttachTexture_s&>(*r).texture;
            if (r->kind == 1 && static_cast<const AttachCubeTexture_s&>(*r).mipLevel == mipLevel)
                return static_cast<const AttachCubeTexture_s&>(*r).texture;
        }
    }
    return {};
}

// Searches in the same order as GetTexture; a texture on that point is passed over, and the result
// is null when no render buffer is there.
QSharedPointer<RenderBuffer> FrameBuffer::GetRenderBuffer(int point) const
{
    const GLenum attachment = AttachmentEnum(point);
    for (const auto* list : {&m_pending, &m_made})
        for (const QSharedPointer<Attach_s>& r : *list)
            if (r->attachment == attachment && r->kind == 2)
                return static_cast<const AttachRenderBuffer_s&>(*r).buffer;
    return {};
}

// Pending attachments count too, so the answer can be true before the first Enable.
bool FrameBuffer::HasColourAttachment() const
{
    for (const auto* list : {&m_pending, &m_made})
        for (const QSharedPointer<Attach_s>& r : *list)
            if (IsColourAttachment(r->attachment))
                return true;
    return false;
}

void FrameBuffer::BlitFrom(const QSharedPointer<FrameBuffer>& source)
{
    if (!source)
        return;
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    // Read and draw bindings are separate in GL, so both are saved and put back, which leaves an
    // enabled frame buffer bound as it was.
    GLint read = 0;
    GLint draw = 0;
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, OrDefault(source->m_name));
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, OrDefault(m_name));
    // The image is stretched when the two sizes differ. Linear filtering is allowed because only
    // colour is copied; GL rejects it for depth and stencil.
    gl.glBlitFramebuffer(0, 0, source->m_width, source->m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT,
                         GL_LINEAR);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, OrDefault(GLuint(read)));
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, OrDefault(GLuint(draw)));
}

} // namespace ka
