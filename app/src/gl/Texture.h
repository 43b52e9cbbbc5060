#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QVector>
#include <qopengl.h>

namespace ka {

class FloatImage;

/// \brief One GL texture object (2D, rectangle or cube map) that the drawing code samples and the
/// off-screen passes render into.
///
/// Made by static factories. Sampling parameters set before the first Bind are queued and applied
/// by that bind (or by a frame-buffer attachment); afterwards they act at once on the texture bound
/// to the target on the active unit. The class's own binding work happens on the last texture
/// unit (the work unit), above the units shader programs hand out.
///
/// 8-bit image levels whose sides are multiples of 4 are block-compressed on the CPU (BC4, DXT1,
/// DXT5) where the context lists the S3TC and RGTC extensions, unless flag 32 asks for exact texels.
class Texture
{
public:
    /// Load flags.
    enum LoadFlags
    {
        RedChannel = 1,
        RedGreenChannels = 2,
        NoCompression = 32,
        Rectangle = 64,
    };

    struct PendingParameter
    {
        GLenum name = 0;
        int kind = 0; ///< 0 integer, 1 float
        int count = 1;
        union {
            GLint i[4];
            GLfloat f[4];
        } values = {};
    };

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// An empty texture of a type code (0 to 18) with levels 0 to mipLevels.
    static QSharedPointer<Texture> Make(int width, int height, int type, int mipLevels, int flags);
    static QSharedPointer<Texture> Make(const QSize& size, int type, int mipLevels, int flags);
    static QSharedPointer<Texture> MakeFromImage(const QImage& image, int flags);
    static QSharedPointer<Texture> MakeFromFile(const QString& path, int flags);
    /// A cube map cut from a cross image (layout 0 horizontal, 1 vertical, 2 straight strip).
    static QSharedPointer<Texture> MakeCubeFromCross(const QImage& cross, int layout, int flags);
    /// A cube map whose level i comes from cross i.
    static QSharedPointer<Texture> MakeCubeFromCrosses(const QVector<QImage>& crosses, int layout, int flags);
    static QSharedPointer<Texture> MakeFromFloatImage(const FloatImage& image, int flags);

    /// Loads one level of a 2D or rectangle texture; level -1 means 0 and lets another target be
    /// remade as 2D.
    void Load(const QImage& image, int level, int flags);

    void Bind();
    void ApplyPendingParameters();
    /// 0 nearest, 1 linear, 2 trilinear.
    void SetFilter(int mode);
    /// 0 repeat, 1 clamp to edge, 2 clamp to border (with the border colour); others repeat.
    void SetWrap(int mode, const QColor& border = QColor());
    void SetWrapS(int mode, const QColor& border = QColor());
    void SetWrapT(int mode, const QColor& border = QColor());
    void SetAnisotropy(float value);
    /// Mode 1 compares with the function (0 LEQUAL ... 6 ALWAYS, others NEVER); others switch off.
    void SetCompareMode(int mode, int function);
    int GenerateMipmaps(int maxLevel);
    void Resize(int width, int height, const void* pixels, int level);
    /// Reads a level back (2D and cube maps; the layout places cube faces).
    QImage GetImage(int level, int layout);

    GLuint Name() const { return m_name; }
    int Type() const { return m_type; }
    GLenum Target() const { return m_target; }
    GLenum Format() const { return m_format; }
    GLenum InternalFormat() const { return m_internalFormat; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int MipLevels() const { return m_mipLevels; }
    bool IsBound() const { return m_bound; }
    int PendingParameterCount() const { return m_pending.size(); }

    /// GL_TEXTURE0 + units - 1.
    static GLenum WorkUnit();
    /// Whether the contexts support anisotropic filtering (read once per process).
    static bool AnisotropySupported();
    /// Replaces the S3TC, RGTC and anisotropy flags read from the context (1 on, 0 off, -1 read
    /// them again), so tests can run the plain paths on any driver.
    static void OverrideSupport(int s3tc, int rgtc, int anisotropy);

private:
    Texture();
    void Release();
    void LoadCross(const QImage& cross, int layout, int level, int flags);
    void LoadFloat(const FloatImage& image, int flags);
    void ChooseFormat(const QImage& image, int flags);
    void PrepareTarget(GLenum target, int level);
    void BindOnWorkUnit();
    void UnbindFromWorkUnit();
    void Queue(GLenum parameter, GLint value);
    void Queue(GLenum parameter, const QColor& colour);
    void Queue(GLenum parameter, GLfloat value);
    void Submit(const PendingParameter& p);
    void ApplyList();
    void SetDefaultSampling(bool filters, bool linear);
    static void CheckUpload(const QString& message);
    /// Uploads rows (compressed where allowed) to one face or level; returns the compressed format or 0.
    GLenum Upload(GLenum target, int level, int width, int height, const QByteArray& rows, int flags);

    GLuint m_name = 0;
    int m_type = 0;
    GLenum m_target = GL_TEXTURE_2D;
    GLenum m_format = 0;
    GLenum m_internalFormat = 0;
    int m_width = 0;
    int m_height = 0;
    QList<PendingParameter> m_pending;
    int m_mipLevels = 0;
    bool m_bound = false;
};

} // namespace ka
