#include "formats/StlReader.h"

#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/GridCells.h"
#include "geometry/primitives/NestedGridIndex.h"
#include "model/Model.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr float kStlCellSize = 5.0f;
constexpr float kStlWeldReach = 0.001f;
constexpr float kStlWeldDistanceSquared = 1.0000001e-6f;
constexpr double kStlWeldAngleDegrees = 45.0;

QString StlTr(const char* text)
{
    return QCoreApplication::translate("ka::StlReader", text);
}

QStringList StlPieces(const QByteArray& line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString::fromLatin1(line).split(blanks, Qt::SkipEmptyParts);
}

bool StlCoincide(const QVector3D& a, const QVector3D& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

} // namespace

StlReader::StlReader(const QString& path, bool weld) : m_path(path), m_weld(weld)
{
    Read(weld);
}

quint64 StlReader::EncodeCellKey(int x, int y, int z)
{
    return PackGridCellKey(x, y, z);
}

void StlReader::DecodeCellKey(quint64 key, int* x, int* y, int* z)
{
    UnpackGridCellKey(key, x, y, z);
}

QVector3D StlReader::ReadVector(QIODevice& device)
{
    char bytes[12];
    if (device.read(bytes, 12) != 12)
        return QVector3D();
    float values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = qFromLittleEndian<float>(bytes + 4 * i);
    return QVector3D(values[0], values[1], values[2]);
}

int StlReader::DetectFormat()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 15)
        return NotRecognised;
    if (file.read(6) == QByteArrayLiteral("solid ")) {
        QByteArray first = file.readLine();
        const int nul = first.indexOf('\0');
        if (nul >= 0)
            first.truncate(nul);
        m_name = QString::fromLatin1(first).simplified();
        const QStringList second = StlPieces(file.readLine(1024));
        if (!second.isEmpty() && second.first() == QLatin1String("facet"))
            return AsciiFormat;
    }
    if (file.size() < 84 || !file.seek(80))
        return NotRecognised;
    char count[4];
    if (file.read(count, 4) != 4)
        return NotRecognised;
    // 64-bit arithmetic: a huge count must not wrap to the size of a small file.
    const qint64 expected = 84 + 50 * qint64(qFromLittleEndian<quint32>(count));
    return file.size() == expected ? BinaryFormat : NotRecognised;
}

bool StlReader::Read(bool weld)
{
    m_weld = weld;
    m_format = DetectFormat();
    const QString invalid = StlTr("STL File Read returned error: STL file is an invalid format.");
    if (m_format == NotRecognised) {
        m_error = invalid;
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = invalid;
        return false;
    }
    if (m_format == AsciiFormat) {
        ReadAscii(file);
    } else if (!ReadBinary(file)) {
        m_error = invalid;
        return false;
    }
    if (m_solidVertices.isEmpty()) {
        m_error = StlTr("The STL file %1 holds no triangles.").arg(QFileInfo(m_path).fileName());
        return false;
    }
    if (weld) {
        for (int s = 0; s < m_solidVertices.size(); ++s) {
            m_vertices = m_solidVertices[s];
            m_normals = m_solidNormals[s];
            m_indices = m_solidIndices[s];
            Weld();
            m_solidVertices[s] = m_vertices;
            m_solidNormals[s] = m_normals;
            m_solidIndices[s] = m_indices;
        }
    }
    return true;
}

void StlReader::AppendTriangle(const QVector3D& normal, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    if (StlCoincide(a, b) || StlCoincide(b, c) || StlCoincide(a, c))
        return;
    QVector3D n = normal;
    if (n.isNull())
        n = QVector3D::normal(a, b, c);
    m_vertices << a << b << c;
    m_normals << n << n << n;
}

void StlReader::StoreSolid(const QString& name)
{
    // Triangles are whole (three corners, three normals) by construction here.
    if (m_vertices.isEmpty() || m_vertices.size() != m_normals.size())
        return;
    m_indices.resize(m_vertices.size());
    for (int i = 0; i < m_indices.size(); ++i)
        m_indices[i] = quint32(i);
    m_solidVertices.append(m_vertices);
    m_solidNormals.append(m_normals);
    m_solidIndices.append(m_indices);
    m_solidNames.append(name);
    if (m_solidNames.size() == 1)
        m_name = name;
}

void StlReader::ReadAscii(QIODevice& file)
{
    // The facet's normal and corners are gathered and kept only when the facet has three corners.
    QVector3D facetNormal;
    QVector<QVector3D> corners;
    QString solidName;
    bool open = false;
    const auto closeFacet = [&] {
        if (corners.size() == 3)
            AppendTriangle(facetNormal, corners[0], corners[1], corners[2]);
        corners.clear();
    };
    while (!file.atEnd()) {
        const QStringList pieces = StlPieces(file.readLine());
        if (pieces.isEmpty())
            continue;
        const QString& word = pieces.first();
        if (word == QLatin1String("facet") && pieces.size() == 5 && pieces[1] == QLatin1String("normal")) {
            closeFacet();
            facetNormal = QVector3D(pieces[2].toFloat(), pieces[3].toFloat(), pieces[4].toFloat());
        } else if (word == QLatin1String("vertex") && pieces.size() == 4) {
            corners.append(QVector3D(pieces[1].toFloat(), pieces[2].toFloat(), pieces[3].toFloat()));
        } else if (word == QLatin1String("endfacet")) {
            closeFacet();
        } else if (word == QLatin1String("solid")) {
            // Nameless "solid" and "endsolid" lines, common in the wild, open and close solids too.
            closeFacet();
            solidName = pieces.size() > 1 ? pieces[1] : QString();
            m_vertices.clear();
            m_normals.clear();
            open = true;
        } else if (word == QLatin1String("endsolid")) {
            closeFacet();
            StoreSolid(open ? solidName : (pieces.size() > 1 ? pieces[1] : QString()));
            m_vertices.clear();
            m_normals.clear();
            open = false;
        }
    }
    closeFacet();
    if (open)
        StoreSolid(solidName);
}

bool StlReader::ReadBinary(QIODevice& file)
{
    if (!file.seek(80))
        return false;
    char countBytes[4];
    if (file.read(countBytes, 4) != 4)
        return false;
    const quint32 count = qFromLittleEndian<quint32>(countBytes);
    m_vertices.clear();
    m_normals.clear();
    // The facets are read in pieces of 1 MB rather than a vector at a time (the file's length was
    // checked against its count, so the lists reserved are no larger than the file allows).
    m_vertices.reserve(int(std::min<quint64>(count, quint64(file.size()) / 50) * 3));
    m_normals.reserve(m_vertices.capacity());
    constexpr qint64 kFacet = 50, kPiece = 20000;
    QByteArray piece;
    for (quint32 t = 0; t < count;) {
        const qint64 facets = std::min<qint64>(kPiece, qint64(count) - t);
        piece = file.read(facets * kFacet);
        for (qint64 f = 0; f < facets; ++f, ++t) {
            QVector3D v[4];
            for (int k = 0; k < 4; ++k) {
                const qint64 at = f * kFacet + 12 * k;
                if (at + 12 > piece.size())
                    continue; // a vector that cannot be read in full stays zero
                float values[3];
                for (int i = 0; i < 3; ++i)
                    values[i] = qFromLittleEndian<float>(piece.constData() + at + 4 * i);
                v[k] = QVector3D(values[0], values[1], values[2]);
            }
            AppendTriangle(v[0], v[1], v[2], v[3]);
        }
    }
    StoreSolid(m_name);
    return true;
}

int StlReader::FindWeldPartner(const QVector3D& vertex, const QVector3D& normal, const NestedGridIndex& grid,
                               const QVector<QVector3D>& welded, const QVector<QVector3D>& firstNormals) const
{
    const QVector3D low = vertex - QVector3D(kStlWeldReach, kStlWeldReach, kStlWeldReach);
    const QVector3D high = vertex + QVector3D(kStlWeldReach, kStlWeldReach, kStlWeldReach);
    // Signed cell ranges: a box across the grid origin spans cells -1 and 0.
    const std::array<int, 3> from{grid.Cell(low.x(), 0), grid.Cell(low.y(), 1), grid.Cell(low.z(), 2)};
    const std::array<int, 3> to{grid.Cell(high.x(), 0), grid.Cell(high.y(), 1), grid.Cell(high.z(), 2)};
    return grid.FirstMatch(vertex, from, to, [&](int k) {
        if ((vertex - welded[k]).lengthSquared() >= kStlWeldDistanceSquared)
            return false;
        const double dot = std::clamp(double(QVector3D::dotProduct(normal, firstNormals[k])), -1.0, 1.0);
        return std::acos(dot) * 57.29577951308232 < kStlWeldAngleDegrees;
    });
}

void StlReader::Weld()
{
    m_indices.clear();
    const AABoundingBox box(m_vertices, 0, -1);
    const QVector3D origin = box.valid ? (box.minima + box.maxima) * 0.5f : QVector3D();
    // Partners lie within the square root of the squared tolerance.
    NestedGridIndex grid(origin, kStlCellSize, std::sqrt(double(kStlWeldDistanceSquared)));
    QVector<QVector3D> welded;
    QVector<QVector3D> firstNormals;
    QVector<QVector<QVector3D>> normalLists;
    for (int i = 0; i < m_vertices.size(); ++i) {
        const QVector3D& v = m_vertices[i];
        const QVector3D& n = m_normals[i];
        const int partner = FindWeldPartner(v, n, grid, welded, firstNormals);
        if (partner >= 0) {
            m_indices.append(quint32(partner));
            normalLists[partner].append(n);
            continue;
        }
        const int index = welded.size();
        welded.append(v);
        firstNormals.append(n);
        normalLists.append({n});
        grid.Add(index, v);
        m_indices.append(quint32(index));
    }
    QVector<QVector3D> normals(welded.size());
    for (int k = 0; k < welded.size(); ++k) {
        const QVector<QVector3D>& list = normalLists[k];
        if (list.size() == 1) {
            normals[k] = list.first();
            continue;
        }
        QVector<QVector3D> distinct;
        for (const QVector3D& n : list) {
            if (std::none_of(distinct.cbegin(), distinct.cend(), [&n](const QVector3D& d) { return StlCoincide(d, n); }))
                distinct.append(n);
        }
        QVector3D sum;
        for (const QVector3D& n : distinct)
            sum += n;
        normals[k] = sum.normalized();
    }
    m_vertices = welded;
    m_normals = normals;
}

std::unique_ptr<Model> StlReader::ToModel() const
{
    for (const QVector<quint32>& indices : m_solidIndices) {
        if (indices.size() % 3 != 0)
            return nullptr;
    }
    auto model = std::make_unique<Model>();
    model->metadata.filename = m_path;
    model->metadata.name = m_name;
    Node root;
    root.name = m_name;
    model->nodes.append(root);
    for (int s = 0; s < m_solidVertices.size(); ++s) {
        Mesh mesh(0);
        mesh.name = m_solidNames.value(s);
        mesh.vertices = m_solidVertices[s];
        mesh.normals = m_solidNormals[s];
        mesh.primitiveTypes = 4;
        mesh.materialIndex = 0;
        mesh.faces.SetTriangles(m_solidIndices[s].constData(), m_solidIndices[s].size() / 3);
        model->meshes.append(mesh);
        Node node;
        node.name = m_solidNames.value(s);
        node.parent = 0;
        node.meshes = {quint32(s)};
        model->nodes.append(node);
        model->nodes[0].children.append(quint32(s + 1));
    }
    model->rootNode = 0;
    Material material;
    Material::ColourSource white = material.Source(0);
    white.SetColour(QColor(255, 255, 255, 255));
    material.SetSource(0, white);
    Material::ColourSource specular = material.Source(1);
    specular.SetColour(QColor(255, 255, 255, 255));
    material.SetSource(1, specular);
    Material::ColourSource shininess = material.Source(3);
    shininess.SetValue(0.5f);
    material.SetSource(3, shininess);
    model->materials.append(material);

    const AABoundingBox box = model->BoundingBox();
    for (int s = 0; s < model->meshes.size(); ++s) {
        Mesh& mesh = model->meshes[s];
        if (mesh.textureCoords.isEmpty()) {
            model->GenerateUVs(s + 1, box, 0);
            model->meshes[s].numUVComponents.append(0);
        }
        const Mesh& current = model->meshes[s];
        if (current.tangents.size() != current.vertices.size() || current.bitangents.size() != current.vertices.size())
            model->ComputeTangents(s + 1, 0);
    }
    return model; // its search trees are built on the first query
}

} // namespace ka
