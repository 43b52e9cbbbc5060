#include "formats/exporter/ExporterUtils.h"

#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/Intersection.h"
#include "model/FaceArray.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "model/SegmentHit.h"

#include <QCoreApplication>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr int kBakeGlassOpacityChannel = 6;
constexpr int kBakeLiquidOpacityChannel = 11;
constexpr int kBakeTransmissionChannel = 10;

QImage FilledBakeImage(int size, const QColor& colour)
{
    if (size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage SquareBakeImage(const QImage& image, int size)
{
    if (image.isNull() || size <= 0)
        return image;
    QImage square = image.width() != size || image.height() != size
                        ? image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        : image;
    return square.format() == QImage::Format_ARGB32 ? square : square.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void ExporterUtils::BakeFlatMaterialImages(int size, const Material& material, QImage& colour, QImage& opacity,
                                           bool opacityInAlpha)
{
    opacity = FilledBakeImage(size, QColor(255, 255, 255, 255));
    const int kind = material.Template();
    if (kind != Material::Glass && kind != Material::Liquid) {
        colour = FilledBakeImage(size, material.Source(Material::Diffuse).colour);
        return;
    }
    const float value = material.Source(kind == Material::Glass ? kBakeGlassOpacityChannel : kBakeLiquidOpacityChannel).value;
    const QColor tint = material.Source(kind == Material::Glass ? Material::Specular : kBakeTransmissionChannel).colour;
    const int q = qBound(0, int(value * 255.0f), 255);
    if (opacityInAlpha) {
        colour = FilledBakeImage(size, QColor(tint.red(), tint.green(), tint.blue(), q));
    } else {
        opacity = FilledBakeImage(size, QColor(q, q, q, 255));
        colour = FilledBakeImage(size, QColor(tint.red(), tint.green(), tint.blue(), 255));
    }
}

void ExporterUtils::BakeTexturedMaterialImages(int size, const Material& material, QImage& colour, QImage& opacity,
                                               bool opacityInAlpha)
{
    const Material::ColourSource& diffuse = material.Source(Material::Diffuse);
    const Material::ColourSource& opacitySource = material.Source(Material::Opacity);
    colour = diffuse.texturevector.isEmpty() ? QImage() : diffuse.texturevector.first();
    opacity = opacitySource.texturevector.isEmpty() ? QImage() : opacitySource.texturevector.first();
    colour = colour.isNull() ? FilledBakeImage(size, diffuse.colour) : SquareBakeImage(colour, size);
    // A material that is only partly opaque but has no opacity picture gets a white one; the
    // written colour keeps its own alpha then.
    if (opacity.isNull() && opacitySource.value != 1.0f)
        opacity = FilledBakeImage(size, QColor(255, 255, 255, 255));
    else
        opacity = SquareBakeImage(opacity, size);
    if (!opacityInAlpha || opacity.isNull() || colour.isNull() || opacity.size() != colour.size())
        return;
    for (int y = 0; y < colour.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(colour.scanLine(y));
        const QRgb* alpha = reinterpret_cast<const QRgb*>(opacity.constScanLine(y));
        for (int x = 0; x < colour.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qRed(alpha[x]));
    }
}

namespace {

QString MergeText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The mesh's channel-0 coordinate of a vertex as (u, v); the origin when it has none.
QVector2D MergeUv(const Mesh& mesh, uint vertex)
{
    if (mesh.textureCoords.isEmpty() || vertex >= uint(mesh.textureCoords[0].size()))
        return QVector2D();
    const QVector3D& uv = mesh.textureCoords[0][int(vertex)];
    return QVector2D(uv.x(), uv.y());
}

const FaceArray& LabelFaces(const Mesh& mesh)
{
    return mesh.facesHD.FaceCount() > 0 ? mesh.facesHD : mesh.faces;
}

// The first node carrying the mesh; -1 when none does.
int OwnerNode(const Model& model, int meshIndex)
{
    for (int n = 0; n < model.nodes.size(); ++n)
        if (model.nodes[n].meshes.contains(quint32(meshIndex)))
            return n;
    return -1;
}

QRgb* TexelRow(QImage& image, int row)
{
    return image.isNull() || row < 0 || row >= image.height() ? nullptr : reinterpret_cast<QRgb*>(image.scanLine(row));
}

// What one label mesh needs while its texels are painted, read-only so rows may run in parallel.
struct LabelPaintJob
{
    const Model* model = nullptr;
    const Mesh* base = nullptr;
    const Mesh* label = nullptr;
    QMatrix4x4 baseWorld;
    QMatrix4x4 baseNormalWorld;
    int labelId = 0;
    QImage labelColour;
    QImage labelOpacity;
};

// The label's colour and opacity over the base texel, or false when no label sample lies above it.
bool LabelSample(const LabelPaintJob& job, int face, const QVector2D& coordinate, QRgb& colour, QRgb& opacity)
{
    const FaceArray& faces = job.base->faces;
    const uint* corners = faces.Face(face);
    if (!corners)
        return false;
    float w[3];
    Barycentric(coordinate, MergeUv(*job.base, corners[0]), MergeUv(*job.base, corners[1]),
                MergeUv(*job.base, corners[2]), w[0], w[1], w[2]);
    const QVector3D& a = job.base->vertices[int(corners[0])];
    const QVector3D& b = job.base->vertices[int(corners[1])];
    const QVector3D& c = job.base->vertices[int(corners[2])];
    // The ray test works in world space, so the segment is placed where the node puts the face.
    const QVector3D point = job.baseWorld.map(BarycentricPoint(a, b, c, w[0], w[1], w[2]));
    const QVector3D normal = job.baseNormalWorld.mapVector(TriangleNormal(a, b, c)).normalized();
    const QList<SegmentHit*> hits =
        job.model->RayIntersectBuilt(point - normal * 0.1f, point + normal * 100.0f, Model::NoOverrides(), 2);
    bool found = false;
    if (hits.size() >= 2) {
        for (const SegmentHit* hit : hits) {
            if (hit->meshId != job.labelId)
                continue;
            const uint* labelCorners = LabelFaces(*job.label).Face(hit->faceIndex);
            if (!labelCorners)
                break;
            // A back hit lists its weights from the face's third corner to its first.
            const bool back = hit->side == 2;
            QVector2D st;
            for (int k = 0; k < 3; ++k)
                st += MergeUv(*job.label, labelCorners[k]) * hit->weights[back ? 2 - k : k];
            const int lw = job.labelColour.width();
            const int lh = job.labelColour.height();
            const int column = int(st.x() * float(lw));
            // Label rows run downwards like the texels: t = 0 is the bottom row, t = 1 the top one.
            // t = 1 exactly is the top edge and still reads the top row.
            const int row = std::max(0, lh - 1 - int(st.y() * float(lh)));
            if (column < 0 || column >= lw || st.y() < 0.0f || st.y() > 1.0f)
                break;
            colour = job.labelColour.pixel(column, row);
            opacity = job.labelOpacity.valid(column, row)
                          ? job.labelOpacity.pixel(column, row)
                          : qRgba(qAlpha(colour), qAlpha(colour), qAlpha(colour), qAlpha(colour));
            found = true;
            break;
        }
    }
    qDeleteAll(hits);
    return found;
}

// Paints one texel row r of the window from the label above it.
void PaintLabelRow(const LabelPaintJob& job, const QVector<int>& firstFaces, const QRect& window, int y, QImage& colour,
                   QImage& opacityImage)
{
    const int width = colour.width();
    const int height = colour.height();
    const int row = height - 1 - y;
    QRgb* colourRow = TexelRow(colour, row);
    if (!colourRow)
        return;
    QRgb* opacityRow = TexelRow(opacityImage, row);
    const int* faces = firstFaces.constData() + (y - window.top()) * window.width();
    for (int x = std::max(0, window.left()); x <= std::min(width - 1, window.right()); ++x) {
        const int face = faces[x - window.left()];
        if (face < 0)
            continue;
        QRgb c = colourRow[x];
        // An opacity picture of another size is read and written only where it has texels.
        QRgb* const opacityTexel = opacityRow && x < opacityImage.width() ? opacityRow + x : nullptr;
        QRgb o = opacityTexel ? *opacityTexel : qRgba(qAlpha(c), qAlpha(c), qAlpha(c), qAlpha(c));
        QRgb l = 0;
        QRgb lo = 0;
        const QVector2D coordinate(float(x) / float(width), float(y) / float(height));
        if (!LabelSample(job, face, coordinate, l, lo))
            continue;
        const float A = float(qRed(lo)) / 255.0f;
        // A clear label texel leaves the base as it was (the blend would only round it off).
        if (A <= 0.0f)
            continue;
        const float B = float(qRed(o)) / 255.0f;
        const int v = qBound(0, int((A * A + (1.0f - A) * B) * 255.0f), 255);
        o = qRgba(v, v, v, v);
        c = l;
        colourRow[x] = c;
        if (opacityTexel)
            *opacityTexel = o;
    }
}

} // namespace

QVector<int> ExporterUtils::FirstContainingFaces(const Mesh& base, const QVector<int>& faces, const QRect& window,
                                                 int width, int height)
{
    QVector<int> first(std::max(0, window.width()) * std::max(0, window.height()), -1);
    if (first.isEmpty() || width <= 0 || height <= 0)
        return first;
    for (int face : faces) {
        const uint* corners = base.faces.Face(face);
        if (!corners || base.faces.FaceVertexCount(face) < 3)
            continue;
        const QVector2D a = MergeUv(base, corners[0]);
        const QVector2D b = MergeUv(base, corners[1]);
        const QVector2D c = MergeUv(base, corners[2]);
        // One texel of slack around the triangle's box; the exact test below decides.
        const float minU = std::min({a.x(), b.x(), c.x()}), maxU = std::max({a.x(), b.x(), c.x()});
        const float minV = std::min({a.y(), b.y(), c.y()}), maxV = std::max({a.y(), b.y(), c.y()});
        if (!std::isfinite(minU) || !std::isfinite(maxU) || !std::isfinite(minV) || !std::isfinite(maxV))
            continue;
        const auto clampTo = [](double value, int lo, int hi) {
            return int(std::max(double(lo), std::min(double(hi), value)));
        };
        const int x0 = clampTo(std::floor(double(minU) * width) - 1, window.left(), window.right() + 1);
        const int x1 = clampTo(std::ceil(double(maxU) * width) + 1, window.left() - 1, window.right());
        const int y0 = clampTo(std::floor(double(minV) * height) - 1, window.top(), window.bottom() + 1);
        const int y1 = clampTo(std::ceil(double(maxV) * height) + 1, window.top() - 1, window.bottom());
        for (int y = y0; y <= y1; ++y) {
            int* line = first.data() + (y - window.top()) * window.width();
            for (int x = x0; x <= x1; ++x) {
                int& slot = line[x - window.left()];
                if (slot < 0 && PointInTriangle2D(QVector2D(float(x) / float(width), float(y) / float(height)), a, b, c))
                    slot = face;
            }
        }
    }
    return first;
}

void ExporterUtils::PrepareModelForLabels(Model& model)
{
    for (int m = 0; m < model.meshes.size(); ++m) {
        const Mesh& mesh = model.meshes[m];
        if (mesh.tangents.size() == mesh.vertices.size() && mesh.bitangents.size() == mesh.vertices.size())
            continue;
        // Tangents are computed per node, so every node carrying the mesh is asked.
        for (int n = 0; n < model.nodes.size(); ++n)
            if (model.nodes[n].meshes.contains(quint32(m)))
                model.ComputeTangents(n, 0);
    }
    const AABoundingBox box = model.BoundingBox();
    for (int n = 0; n < model.nodes.size(); ++n) {
        const QVector<quint32> meshes = model.nodes[n].meshes;
        for (quint32 m : meshes) {
            if (m >= quint32(model.meshes.size()))
                continue;
            if (model.meshes[int(m)].textureCoords.isEmpty()) {
                model.GenerateUVs(n, box, 0);
                model.meshes[int(m)].numUVComponents.append(0);
            }
            const Mesh& mesh = model.meshes[int(m)];
            if (mesh.textureCoords.isEmpty() || mesh.textureCoords[0].size() < mesh.vertices.size())
                model.GenerateUVs(n, box, 0);
        }
    }
    model.RebuildMeshTrees();
}

QVector<int> ExporterUtils::LabelBaseMeshes(const Model& model)
{
    QVector<int> bases;
    for (const Node& node : model.nodes) {
        if (node.baseArtworkIndex < 0 || node.baseArtworkIndex >= model.labels.size() || node.meshes.isEmpty())
            continue;
        if (model.labels[node.baseArtworkIndex].shrinkGuides.isEmpty())
            bases.append(int(node.meshes.first()));
    }
    for (const Label& label : model.labels)
        for (const Node& node : model.nodes)
            if (!node.meshes.isEmpty() && label.validNodes.contains(quint32(node.Id())) &&
                !bases.contains(int(node.meshes.first())))
                bases.append(int(node.meshes.first()));
    return bases;
}

Model ExporterUtils::MergeLabelsIntoBaseMeshes(const Model& source, int textureSize, Progress* progress)
{
    Progress quiet;
    Progress& sink = progress ? *progress : quiet;
    Model model;
    model.CopyFrom(source);
    const QVector<int> bases = LabelBaseMeshes(model);
    const int meshCount = model.meshes.size();
    Progress silent;
    model.ConvertLabelsToMeshes(QSize(textureSize, textureSize), silent);
    model.RebuildMeshTrees();
    for (Node& node : model.nodes)
        node.baseArtworkIndex = -1;
    QVector<int> labelMeshes;
    for (int m = meshCount; m < model.meshes.size(); ++m)
        labelMeshes.append(m);
    if (labelMeshes.isEmpty())
        return model;

    const auto storeTexture = [&model](int materialIndex, int channel, const QImage& image) {
        Material::ColourSource source = model.materials[materialIndex].Source(channel);
        source.SetTexture(image, 0);
        source.textureenabled = true;
        model.materials[materialIndex].SetSource(channel, source);
    };
    // Base meshes sharing a material share its pictures: a later one paints on where the earlier
    // ones left off instead of a fresh flat canvas that would wipe their labels out.
    QHash<int, QPair<QImage, QImage>> painted;
    for (int i = 0; i < bases.size(); ++i) {
        sink.Step(MergeText("Merging Labels to Base Mesh %1").arg(i));
        const int materialIndex = int(model.meshes[bases[i]].materialIndex);
        if (materialIndex < 0 || materialIndex >= model.materials.size())
            continue;
        QImage colour;
        QImage opacity;
        if (painted.contains(materialIndex)) {
            colour = painted[materialIndex].first;
            opacity = painted[materialIndex].second;
        } else {
            BakeFlatMaterialImages(textureSize, model.materials[materialIndex], colour, opacity, false);
        }
        storeTexture(materialIndex, Material::Diffuse, colour);
        if (colour.isNull())
            continue;
        if (!PaintLabelsOntoTexture(colour, opacity, bases[i], labelMeshes, model, &sink)) {
            Model unchanged;
            unchanged.CopyFrom(source);
            return unchanged;
        }
        storeTexture(materialIndex, Material::Diffuse, colour);
        if (!opacity.isNull())
            storeTexture(materialIndex, Material::Opacity, opacity);
        painted.insert(materialIndex, qMakePair(colour, opacity));
    }

    sink.Step(MergeText("Cleaning Up Model"));
    std::sort(labelMeshes.begin(), labelMeshes.end(), std::greater<int>());
    QVector<bool> erase(model.nodes.size(), false);
    for (int x : labelMeshes) {
        model.meshes.removeAt(x);
        for (int j = 0; j < model.nodes.size(); ++j) {
            Node& node = model.nodes[j];
            if (!node.meshes.contains(quint32(x)))
                continue;
            if (node.meshes.size() == 1)
                erase[j] = true;
            else
                node.meshes.removeAll(quint32(x));
        }
    }
    model.EraseNodes(erase);
    model.RebuildMeshTrees();
    return model;
}

bool ExporterUtils::PaintLabelsOntoTexture(QImage& colour, QImage& opacity, int baseMeshIndex,
                                           const QVector<int>& labelMeshes, Model& model, Progress* progress)
{
    Progress quiet;
    Progress& sink = progress ? *progress : quiet;
    int baseNode = -1;
    for (int n = 0; n < model.nodes.size(); ++n)
        if (model.nodes[n].meshes.contains(quint32(baseMeshIndex)))
            baseNode = n;
    if (baseNode < 0 || baseMeshIndex >= model.meshes.size())
        return false;
    model.EnsureMeshTrees();
    const int width = colour.width();
    const int height = colour.height();
    const QHash<int, QMatrix4x4> world = model.WorldTransforms();
    const Mesh& base = model.meshes[baseMeshIndex];
    const int baseId = base.Id();
    const int baseNodeId = model.nodes[baseNode].Id();

    QVector<int> labelIds;
    QVector<QVector<int>> candidates;
    QVector<AABoundingBox> boxes;
    for (int labelMesh : labelMeshes) {
        const Mesh& label = model.meshes[labelMesh];
        labelIds.append(label.Id());
        const int owner = OwnerNode(model, labelMesh);
        const QMatrix4x4 labelWorld = owner >= 0 ? world.value(model.nodes[owner].Id()) : QMatrix4x4();
        const QMatrix4x4 labelNormalWorld(labelWorld.normalMatrix());
        QVector<QVector3D> worldVertices;
        worldVertices.reserve(label.vertices.size());
        for (const QVector3D& v : label.vertices)
            worldVertices.append(labelWorld.map(v));
        AABoundingBox box(worldVertices, 0, -1);
        box.Inflate(0.25f);
        Model::FaceLists lists;
        model.CollectWorldGeometry(box, {baseNodeId}, Model::NoOverrides(), lists, true);
        QVector<int> faces;
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            if (it.key().first == baseId)
                faces += it.value();
        candidates.append(faces);

        QVector<QVector3D> projected;
        for (int v = 0; v < label.vertices.size(); ++v) {
            const QVector3D p = worldVertices[v];
            const QVector3D n = v < label.normals.size() ? labelNormalWorld.mapVector(label.normals[v]).normalized()
                                                         : QVector3D();
            const QList<SegmentHit*> hits = model.RayIntersect(p + n * 0.1f, p - n * 10.0f, Model::NoOverrides(), 1);
            for (const SegmentHit* hit : hits) {
                if (hit->meshId != baseId)
                    continue;
                if (const uint* corners = base.faces.Face(hit->faceIndex)) {
                    QVector2D uv;
                    for (int k = 0; k < 3; ++k)
                        uv += MergeUv(base, corners[k]) * hit->weights[k];
                    projected.append(QVector3D(uv, 0.0f));
                }
                break;
            }
            qDeleteAll(hits);
        }
        boxes.append(AABoundingBox(projected, 0, -1));
    }

    const int n = labelMeshes.size();
    sink.BeginSection(n, QString(), __FILE__, __LINE__);
    // Rows are painted in parallel: each owns its scan lines, so the images must not be shared.
    colour.detach();
    if (!opacity.isNull())
        opacity.detach();
    for (int k = 0; k < n; ++k) {
        sink.Step(MergeText("Merging Label %1 of %2").arg(k + 1).arg(n));
        QVector<int>& faces = candidates[k];
        std::sort(faces.begin(), faces.end());
        const AABoundingBox& box = boxes[k];
        if (!box.valid) {
            sink.Step();
            continue;
        }
        const int x0 = int(float(width) * box.minima.x()) - 1;
        const int y0 = int(float(height) * box.minima.y()) - 1;
        const int x1 = int(float(width) * box.maxima.x()) + 1;
        const int y1 = int(float(height) * box.maxima.y()) + 1;
        const QRect window(QPoint(x0, y0), QPoint(x1, y1));

        LabelPaintJob job;
        job.model = &model;
        job.base = &base;
        job.label = &model.meshes[labelMeshes[k]];
        job.baseWorld = world.value(baseNodeId);
        job.baseNormalWorld = QMatrix4x4(job.baseWorld.normalMatrix());
        job.labelId = labelIds[k];
        const int labelMaterial = int(job.label->materialIndex);
        if (labelMaterial >= 0 && labelMaterial < model.materials.size()) {
            const Material& material = model.materials[labelMaterial];
            const Material::ColourSource& diffuse = material.Source(Material::Diffuse);
            const Material::ColourSource& alpha = material.Source(Material::Opacity);
            if (!diffuse.texturevector.isEmpty())
                job.labelColour = diffuse.texturevector.first().convertToFormat(QImage::Format_ARGB32);
            const bool hasOpacity = (!alpha.texturevector.isEmpty() && !alpha.texturevector.first().isNull()) ||
                                    (!alpha.texturevectorhdr.isEmpty() && !alpha.texturevectorhdr.first().IsNull());
            if (hasOpacity && !alpha.texturevector.isEmpty())
                job.labelOpacity = alpha.texturevector.first().convertToFormat(QImage::Format_ARGB32);
        }

        // Ascending face order keeps the first containing face of each texel.
        const QVector<int> firstFaces = FirstContainingFaces(base, faces, window, width, height);
        constexpr int kBands = 10;
        sink.BeginSection(kBands - 1, QString(), __FILE__, __LINE__);
        const int rows = window.height();
        for (int band = 0; band < kBands; ++band) {
            const int from = y0 + rows * band / kBands;
            const int to = y0 + rows * (band + 1) / kBands;
            tbb::parallel_for(tbb::blocked_range<int>(from, to), [&](const tbb::blocked_range<int>& range) {
                for (int y = range.begin(); y != range.end(); ++y)
                    PaintLabelRow(job, firstFaces, window, y, colour, opacity);
            });
            if (sink.cancelled()) {
                sink.EndSection();
                sink.EndSection();
                return false;
            }
            if (band + 1 < kBands)
                sink.Step(MergeText("Label %1 of %2 is %3 percent complete").arg(k + 1).arg(n).arg((band + 1) * 10));
        }
        sink.EndSection();
        sink.Step();
    }
    sink.Step();
    sink.EndSection();
    return true;
}

} // namespace ka
