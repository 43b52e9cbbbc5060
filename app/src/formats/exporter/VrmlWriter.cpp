#include "formats/exporter/VrmlWriter.h"

#include "formats/exporter/ExporterUtils.h"
#include "formats/io/SaveFileCommit.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace ka {

namespace {

// Every real number of the file: at most six significant digits, as printf's %g.
QString VrmlNumber(double value)
{
    return QString::asprintf("%g", value);
}

constexpr int kVrmlRefractionChannel = 5;
constexpr int kVrmlTransmissionChannel = 10;

} // namespace

QString VrmlWriter::Indent(int depth)
{
    return depth > 0 ? QString(depth, QLatin1Char('\t')) : QString();
}

QString VrmlWriter::VectorText(float x, float y, float z)
{
    return VrmlNumber(double(x)) + QLatin1Char(' ') + VrmlNumber(double(y)) + QLatin1Char(' ') + VrmlNumber(double(z));
}

QString VrmlWriter::PointText(const QVector3D& point)
{
    return VectorText(point.x(), point.y(), point.z()) + QLatin1Char(',');
}

QString VrmlWriter::TexCoordText(const QVector3D& uv)
{
    return VrmlNumber(double(uv.x())) + QLatin1Char(' ') + VrmlNumber(double(uv.y())) + QLatin1Char(',');
}

QString VrmlWriter::TriangleText(const uint* face)
{
    return QStringLiteral("%1 %2 %3 -1").arg(face[0]).arg(face[1]).arg(face[2]);
}

QString VrmlWriter::ColourText(const QColor& colour)
{
    return VectorText(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
}

bool VrmlWriter::Write(const QString& path, const QString& description, const QVector<Model>& models,
                       bool groupModels, int textureSize, const QVector3D& cameraPosition, float fieldOfViewDegrees)
{
    m_textureCount = 0;
    m_writtenTextures.clear();
    m_path = path;
    m_textureSize = textureSize;
    // Written beside the target and renamed over it only when complete: a full disk leaves the
    // older file, not a truncated one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    int depth = 0;
    out << "#VRML V2.0 utf8\n\n";
    WriteViewpoint(out, depth, cameraPosition, fieldOfViewDegrees, description);
    WriteNavigationInfo(out, depth);
    for (const Model& model : models)
        WriteGroup(out, depth, model, groupModels);
    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return CommitSaveFile(file);
}

void VrmlWriter::WriteViewpoint(QTextStream& out, int&, const QVector3D& cameraPosition, float fieldOfViewDegrees,
                                const QString& description) const
{
    const float radians = float(double(fieldOfViewDegrees) * 0.017453292519943295);
    out << "Viewpoint {\n";
    out << "\tposition " << VectorText(cameraPosition.x(), cameraPosition.y(), cameraPosition.z()) << '\n';
    out << "\tfieldOfView " << VrmlNumber(double(radians)) << '\n';
    out << "\tdescription \"" << description << "\"\n";
    out << "} #Viewpoint\n\n";
}

void VrmlWriter::WriteNavigationInfo(QTextStream& out, int&) const
{
    out << "NavigationInfo {\n";
    out << "\theadlight TRUE\n";
    out << "\ttype [\"EXAMINE\",\"ANY\"]\n";
    out << "} #NavigationInfo\n\n";
}

void VrmlWriter::WriteGroup(QTextStream& out, int& depth, const Model& model, bool groupModels)
{
    depth = 0;
    if (groupModels) {
        out << Indent(0) << "Group {\n";
        out << Indent(1) << "children [ \n";
        depth = 2;
    }
    for (const Mesh& mesh : model.meshes) {
        int shapeDepth = depth;
        WriteShape(out, shapeDepth, model, mesh);
    }
    if (groupModels) {
        out << Indent(1) << "] #children\n";
        out << Indent(0) << "} #Group\n";
        depth = 0;
    }
}

void VrmlWriter::WriteShape(QTextStream& out, int& depth, const Model& model, const Mesh& mesh)
{
    out << Indent(depth) << "Shape { \n";
    WriteAppearance(out, depth, model, mesh);
    WriteGeometry(out, depth, mesh);
    out << Indent(depth) << "} #Shape\n";
}

QString VrmlWriter::SaveTexture(const Material& material)
{
    QImage colour;
    QImage opacity;
    if (material.Source(Material::Diffuse).HasTexture())
        ExporterUtils::BakeTexturedMaterialImages(m_textureSize, material, colour, opacity, true);
    else
        ExporterUtils::BakeFlatMaterialImages(m_textureSize, material, colour, opacity, true);
    if (colour.isNull())
        return QString();
    QByteArray png;
    {
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !colour.save(&buffer, "PNG"))
            return QString();
    }
    // Shapes of the same picture share one file, kept apart from the others by its bytes.
    const QByteArray key = QCryptographicHash::hash(png, QCryptographicHash::Sha256);
    const auto written = m_writtenTextures.constFind(key);
    if (written != m_writtenTextures.cend())
        return written.value();
    const QFileInfo info(m_path);
    // Only the suffix goes: "Box.v1.wrl" and "Box.v2.wrl" must not share their pictures.
    QString base = info.completeBaseName();
    base.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString name = base + QStringLiteral("-mat(%1).png").arg(m_textureCount);
    // Through a temporary file too, so that a failed write keeps an older export's picture.
    QSaveFile file(info.dir().filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
        file.cancelWriting();
        file.commit();
        return QString();
    }
    if (!CommitSaveFile(file))
        return QString();
    ++m_textureCount;
    m_writtenTextures.insert(key, name);
    return name;
}

void VrmlWriter::WriteAppearance(QTextStream& out, int& depth, const Model& model, const Mesh& mesh)
{
    const int index = int(mesh.materialIndex);
    const Material material =
        index >= 0 && index < model.materials.size() ? model.materials[index] : Material(false, false);
    float transparency = 1.0f - material.Source(Material::Opacity).value;
    QColor diffuse = material.Source(Material::Diffuse).colour;
    QColor specular = material.Source(Material::Specular).colour;
    const float shininess = material.Source(kVrmlRefractionChannel).value * 3.0f + 1.0f;
    if (material.Template() == Material::Glass) {
        diffuse = specular;
        transparency = 0.99f;
    } else if (material.Template() == Material::Liquid) {
        diffuse = specular = material.Source(kVrmlTransmissionChannel).colour;
        transparency = 0.85f;
    }
    const int s = depth;
    out << Indent(s + 1) << "appearance  Appearance { \n";
    out << Indent(s + 2) << "material  Material { \n";
    out << Indent(s + 3) << "diffuseColor " << ColourText(diffuse) << " \n";
    out << Indent(s + 3) << "ambientIntensity 1.0\n";
    out << Indent(s + 3) << "specularColor " << ColourText(specular) << " \n";
    out << Indent(s + 3) << "shininess " << VrmlNumber(double(shininess)) << " \n";
    out << Indent(s + 3) << "transparency " << VrmlNumber(double(transparency)) << " \n";
    out << Indent(s + 2) << "} #Material \n";
    const QString texture = SaveTexture(material);
    if (!texture.isEmpty()) {
        out << Indent(s + 2) << "texture  ImageTexture { \n";
        out << Indent(s + 3) << "url \"" << texture << "\" \n";
        out << Indent(s + 3) << "repeatS FALSE\n";
        out << Indent(s + 3) << "repeatT FALSE\n";
        out << Indent(s + 2) << "} #ImageTexture \n";
    }
    out << Indent(s + 1) << "} #Appearance \n";
}

void VrmlWriter::WriteGeometry(QTextStream& out, int& depth, const Mesh& mesh) const
{
    const FaceArray& faces = mesh.facesHD.FaceCount(-1) > 0 ? mesh.facesHD : mesh.faces;
    const int faceCount = faces.FaceCount(-1);
    const int s = depth;
    const auto writeFaces = [&]() {
        for (int f = 0; f < faceCount; ++f) {
            // Only triangles reach the writer; anything shorter would read past its face.
            if (faces.FaceVertexCount(f) >= 3)
                out << Indent(s + 3) << TriangleText(faces.Face(f)) << '\n';
        }
    };
    out << Indent(s + 1) << "geometry  IndexedFaceSet { \n";
    out << Indent(s + 2) << "coord  DEF CoordsName Coordinate { \n";
    out << Indent(s + 3) << "point [ \n";
    for (const QVector3D& vertex : mesh.vertices)
        out << Indent(s + 4) << PointText(vertex) << '\n';
    out << Indent(s + 3) << "] #point \n";
    out << Indent(s + 2) << "} #Coordinate\n";
    out << Indent(s + 2) << "coordIndex [ \n";
    writeFaces();
    out << Indent(s + 2) << " ] #coordIndex \n";
    if (!mesh.textureCoords.isEmpty()) {
        out << Indent(s + 2) << "texCoord TextureCoordinate { \n";
        out << Indent(s + 3) << "point [ \n";
        for (const QVector3D& uv : mesh.textureCoords.first())
            out << Indent(s + 4) << TexCoordText(uv) << '\n';
        out << Indent(s + 3) << "] #point \n";
        out << Indent(s + 2) << "} #TextureCoordinate\n";
        out << Indent(s + 2) << "texCoordIndex [ \n";
        writeFaces();
        out << Indent(s + 2) << " ] #texCoordIndex \n";
    }
    out << Indent(s + 1) << "} #IndexedFaceSet\n";
}

} // namespace ka
