#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector3D>

#include <memory>

class QIODevice;

namespace ka {

class Model;
class NestedGridIndex;

/// \brief Reads a stereolithography file, ASCII or binary, into one triangle list per solid, welds
/// coincident vertices with angle-limited normal smoothing when asked, and builds a model of it:
/// one mesh and one node per solid under a root, a white material, generated texture coordinates.
///
/// It shows nothing: a file it cannot use leaves ErrorText set and no solid, so that the load
/// running on a worker thread hands the text back to the user's thread as a ka::Exception.
/// Memory stays bounded by the file: a binary file must be exactly as long as its count says.
class StlReader
{
public:
    enum Format { NotRecognised = 0, AsciiFormat = 1, BinaryFormat = 2 };

    StlReader() = default;
    /// Reads path at once (see Read).
    StlReader(const QString& path, bool weld);

    /// Detects the format and reads every solid, welding each when weld is set. False, with
    /// ErrorText set, when the format is not recognised, the file cannot be read or it holds no
    /// triangle.
    bool Read(bool weld);
    /// The format of the file at the reader's path; sets the model name from a "solid " first line.
    int DetectFormat();
    /// All solids of an ASCII file; a solid left open at the end of the file is closed there.
    void ReadAscii(QIODevice& file);
    /// The one solid of a binary file; false when its header cannot be read.
    bool ReadBinary(QIODevice& file);
    /// Welds the working lists in place.
    void Weld();
    /// The model of the solids read (no meshes when there were none); null when a solid's index
    /// count is not a multiple of three.
    std::unique_ptr<Model> ToModel() const;

    int FormatFound() const { return m_format; }
    const QString& ErrorText() const { return m_error; }
    const QString& Name() const { return m_name; }
    int SolidCount() const { return m_solidVertices.size(); }
    const QVector<QVector3D>& SolidVertices(int solid) const { return m_solidVertices[solid]; }
    const QVector<QVector3D>& SolidNormals(int solid) const { return m_solidNormals[solid]; }
    const QVector<quint32>& SolidIndices(int solid) const { return m_solidIndices[solid]; }

    /// Three little-endian floats; the zero vector when any cannot be read in full.
    static QVector3D ReadVector(QIODevice& device);
    /// The welding grid's cell key of three cell indices, each kept to 16 bits in the key only.
    static quint64 EncodeCellKey(int x, int y, int z);
    static void DecodeCellKey(quint64 key, int* x, int* y, int* z);

private:
    // Appends the triangle unless two corners coincide; a zero stored normal is replaced by the
    // triangle's own, so that such files weld and shade.
    void AppendTriangle(const QVector3D& normal, const QVector3D& a, const QVector3D& b, const QVector3D& c);
    void StoreSolid(const QString& name);
    int FindWeldPartner(const QVector3D& vertex, const QVector3D& normal, const NestedGridIndex& grid,
                        const QVector<QVector3D>& welded, const QVector<QVector3D>& firstNormals) const;

    QString m_path;
    QVector<QVector3D> m_vertices;
    QVector<QVector3D> m_normals;
    QVector<quint32> m_indices;
    QVector<QVector<QVector3D>> m_solidVertices;
    QVector<QVector<QVector3D>> m_solidNormals;
    QVector<QVector<quint32>> m_solidIndices;
    QString m_name;
    QStringList m_solidNames;
    int m_format = NotRecognised;
    bool m_weld = true;
    QString m_error;
    // The welding grid of the solid being welded: cell key to welded vertex indices.
};

} // namespace ka
