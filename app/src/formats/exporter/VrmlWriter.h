#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <QVector3D>

class QColor;
class QTextStream;

namespace ka {

class Material;
class Mesh;
class Model;

/// \brief Writes models already prepared for 3D printing (triangle meshes in world coordinates) as
/// one VRML 2.0 file, with a PNG beside it for each distinct picture its materials bake into
/// (shapes of the same picture share its file).
///
/// One writer serves one export; each Write is a file of its own. The scene graph is not
/// written: one Shape per mesh, no transforms, no normals.
class VrmlWriter
{
public:
    VrmlWriter() = default;

    /// False when the file cannot be opened for writing (nothing is written then).
    bool Write(const QString& path, const QString& description, const QVector<Model>& models, bool groupModels,
               int textureSize, const QVector3D& cameraPosition, float fieldOfViewDegrees);

    void WriteViewpoint(QTextStream& out, int& depth, const QVector3D& cameraPosition, float fieldOfViewDegrees,
                        const QString& description) const;
    void WriteNavigationInfo(QTextStream& out, int& depth) const;
    void WriteGroup(QTextStream& out, int& depth, const Model& model, bool groupModels);
    void WriteShape(QTextStream& out, int& depth, const Model& model, const Mesh& mesh);
    void WriteAppearance(QTextStream& out, int& depth, const Model& model, const Mesh& mesh);
    void WriteGeometry(QTextStream& out, int& depth, const Mesh& mesh) const;

    static QString Indent(int depth);
    static QString VectorText(float x, float y, float z);
    static QString PointText(const QVector3D& point);
    static QString TexCoordText(const QVector3D& uv);
    static QString TriangleText(const uint* face);
    static QString ColourText(const QColor& colour);

private:
    /// Saves the material's baked colour picture beside the file, once per distinct picture; its
    /// file name, or empty when nothing could be saved.
    QString SaveTexture(const Material& material);

    /// Texture pictures saved so far in the current file.
    qint32 m_textureCount = 0;
    /// By the SHA-256 of its PNG bytes: the file name of each picture saved for the current file.
    QHash<QByteArray, QString> m_writtenTextures;
    QString m_path;
    qint32 m_textureSize = 1024;
};

} // namespace ka
