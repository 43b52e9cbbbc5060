#pragma once

#include <QByteArray>
#include <QGenericMatrix>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <qopengl.h>

class QColor;
class QIODevice;
class QMatrix4x4;
class QVector2D;
class QVector3D;
class QVector4D;

namespace ka {

class FragmentShader;
class GeometryShader;
class VertexShader;

/// \brief A linked GLSL program with the system's shader conventions.
///
/// Vertex inputs are bound to their place in the default attribute list (a_vertex 0 ... a_weight 11)
/// and the outputs o_colour and o_normal to 0 and 1, before the one checked link. Uniforms are set
/// by name, at once while the program is current and queued otherwise; samplers get texture units
/// in the order their users first ask; the matrix and camera uniforms are set from the render
/// context before every draw. Made current only through RenderContext::UseProgram.
class ShaderProgram
{
public:
    /// A uniform set while the program was not current, applied by the next Enable.
    struct PendingUniform
    {
        QByteArray name;
        qint32 location = -1;
        quint32 words[16] = {};
        qint32 kind = 1; ///< 0 signed integer, 1 float, 2 unsigned integer
        qint32 count = 1; ///< 1 to 4 components, 9 a 3 x 3 matrix, 16 a 4 x 4 matrix
    };

    /// Link steps.
    enum LinkFlags : uint
    {
        AttachVertex = 1,
        AttachFragment = 2,
        AttachGeometry = 4,
        CollectAutomatic = 8,
        BindAttributes = 0x10,
        BindOutputs = 0x20,
        LinkAll = 0x3f,
    };

    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    /// baseName + ".vs", ".fs" and, when that file exists, ".gs".
    static QSharedPointer<ShaderProgram> Create(const QString& baseName);
    /// An empty geometryFile makes a two-stage program.
    static QSharedPointer<ShaderProgram> Create(const QString& vertexFile, const QString& fragmentFile,
                                                const QString& geometryFile);
    static QSharedPointer<ShaderProgram> Create(const QStringList& vertexLines, const QStringList& fragmentLines,
                                                const QStringList& geometryLines);

    void Enable();
    void Disable();

    /// GL_TEXTURE0 + n for the sampler, handed out on first request; 0 when the program lacks it.
    GLenum GetTextureUnit(const QString& samplerName);

    void SetUniform(const char* name, float value);
    void SetUniform(const char* name, const QVector2D& value);
    void SetUniform(const char* name, const QVector3D& value);
    void SetUniform(const char* name, const QVector4D& value);
    void SetUniform(const char* name, const QColor& value);
    void SetUniform(const char* name, Qt::GlobalColor value);
    void SetUniform(const char* name, int value);
    void SetUniform(const char* name, unsigned int value);
    void SetUniform(const char* name, const QGenericMatrix<3, 3, float>& value);
    void SetUniform(const char* name, const QMatrix4x4& value);
    /// Only while the program is current.
    void SetUniformArray(const char* name, const QVector<float>& values);
    bool HasUniform(const char* name) const;

    /// The matrix and camera uniforms the program has, from the current context's matrices.
    void SetAutomaticUniforms();

    /// Positions of comma-separated names in the default attribute list.
    static QVector<uchar> DefaultAttributes(const QString& names);
    /// The default attribute list and output list.
    static const QStringList& DefaultAttributeNames();
    static const QStringList& DefaultOutputNames();

    void SetAttributes(const QString& names);
    void SetOutputs(const QString& names);
    QHash<QString, QVariant>& Properties() { return m_properties; }

    GLuint Name() const { return m_name; }
    bool IsActive() const { return m_active; }
    int PendingUniformCount() const { return m_pending.size(); }

    /// Compiles a stream (byte by byte, carriage returns dropped) or source lines into a new shader.
    static GLuint CompileShader(QIODevice& stream, GLenum type);
    static GLuint CompileShader(const QStringList& lines, GLenum type);

private:
    ShaderProgram() = default;
    void Link(uint flags);
    void Release();
    GLint Location(const char* name) const;
    void Submit(const char* name, const void* words, int kind, int count);
    static void Apply(GLint location, const PendingUniform& u);

    GLuint m_name = 0;
    QSharedPointer<VertexShader> m_vertex;
    QSharedPointer<FragmentShader> m_fragment;
    QSharedPointer<GeometryShader> m_geometry;
    QMap<QString, GLenum> m_samplers;
    QList<PendingUniform> m_pending;
    QVector<QPair<int, int>> m_automatic;
    QStringList m_attributes;
    QStringList m_outputs;
    QHash<QString, QVariant> m_properties;
    bool m_active = false;
    uint m_relink = 0;
};

} // namespace ka
