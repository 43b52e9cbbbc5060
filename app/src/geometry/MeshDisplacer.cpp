#include "geometry/MeshDisplacer.h"

#include "geometry/primitives/Intersection.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

bool DisplacerChanged(float stored, float given)
{
    // Floating-point equality; a NaN on either side always counts as a change.
    return !(stored == given);
}

QVector2D DisplacerUv(const QVector3D& v)
{
    return QVector2D(v.x(), v.y());
}

/// Whether every index of face i names a vertex of the mesh.
bool DisplacerFaceInRange(const Mesh& mesh, const FaceArray& faces, int face)
{
    const uint* f = faces.Face(face);
    const int n = faces.FaceVertexCount(face);
    for (int k = 0; k < n; ++k)
        if (int(f[k]) >= mesh.vertices.size())
            return false;
    return true;
}

} // namespace

MeshDisplacer::MeshDisplacer() : d(new MeshDisplacerData) {}
MeshDisplacer::MeshDisplacer(const MeshDisplacer& other) = default;
MeshDisplacer& MeshDisplacer::operator=(const MeshDisplacer& other) = default;
MeshDisplacer::~MeshDisplacer() = default;

void MeshDisplacer::SetHeight(float height)
{
    const float h = std::isnan(height) ? height : std::clamp(height, -20.0f, 20.0f);
    if (!DisplacerChanged(d->height, h))
        return;
    d->height = h;
    d->dirty |= 1;
}

void MeshDisplacer::SetMeshSmoothness(float smoothness)
{
    const float s = std::isnan(smoothness) ? smoothness : std::clamp(smoothness, 0.0f, 1.0f);
    if (!DisplacerChanged(d->meshSmoothness, s))
        return;
    d->meshSmoothness = s;
    d->dirty |= 2;
}

void MeshDisplacer::SetEdgeSmoothness(float smoothness)
{
    if (!DisplacerChanged(d->edgeSmoothness, smoothness))
        return;
    d->edgeSmoothness = smoothness;
    d->dirty |= 4;
}

void MeshDisplacer::SetInvert(bool invert)
{
    if (d->invert == invert)
        return;
    d->invert = invert;
    d->dirty |= 4;
}

void MeshDisplacer::SetRemeshOnly(bool remeshOnly)
{
    d->remeshOnly = remeshOnly;
}

void MeshDisplacer::SetImage(const QImage& image)
{
    if (!(d->image != image))
        return;
    d->image = image;
    d->dirty |= 4;
}

bool MeshDisplacer::Displace(const Mesh& source, const DisplacementUV* uvSource, bool reverseDirection, Mesh& result,
                             Progress& progress)
{
    if (d->dirty & (1 | 4)) {
        const float blurRadius = d->edgeSmoothness * 32.0f;
        const int radius = std::isfinite(blurRadius) ? int(std::clamp(blurRadius, 0.0f, 1024.0f)) : 0;
        FloatImage field = BlurHeightField(MakeHeightField(d->image, std::fabs(d->height), d->invert), radius);
        d->quadtree = field.IsNull() ? ImageQuadTree() : ImageQuadTree(field);
        d->heightField = field;
    }
    d->dirty = 0;

    const QVector<int> selected = FacesInRegion(source, uvSource);
    if (selected.isEmpty())
        return false;

    progress.BeginSection(2, QString());
    Mesh region = ExtractRegion(source, selected, uvSource);
    IsotropicRemesh(region, progress);
    progress.Step(QString());
    if (progress.cancelled())
        return false;

    const QVector<int> regionFaces = RegionFaces(region);
    Samples samples;
    SampleFaces(region, regionFaces, d->remeshOnly, d->meshSmoothness, samples, progress);
    progress.Step(QString());
    if (progress.cancelled())
        return false;

    if (!d->remeshOnly) {
        const bool negative = (d->height < 0.0f) != reverseDirection;
        DisplaceSamples(region, uvSource, regionFaces, samples.positions, samples.normals, samples.newPointsPerFace,
                        d->heightField, negative);
        TransferNormals(region, regionFaces, samples.positions, samples.normals, samples.triangles,
                        samples.trianglesPerFace);
    }

    Mesh displaced = source;
    RemoveFaces(displaced, selected);
    AppendSamples(region, regionFaces, samples, displaced);
    result = displaced;
    progress.EndSection();
    return true;
}

FloatImage MeshDisplacer::MakeHeightField(const QImage& image, float scale, bool invert)
{
    if (image.isNull())
        return FloatImage();
    // Only 32-bit pixels are read; anything else is converted first so that every height is set.
    const QImage::Format format = image.format();
    const bool wide = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
    const QImage pixels = wide ? image : image.convertToFormat(QImage::Format_ARGB32);
    FloatImage field(pixels.width(), pixels.height(), 1, FloatImage::Tags::Height);
    if (field.IsNull())
        return field;
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        float* out = field.ScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            const float r = float(qRed(in[x])) * 0.003921569f;
            out[x] = invert ? (1.0f - r) * scale : r * scale;
        }
    }
    return field;
}

FloatImage MeshDisplacer::BlurHeightField(const FloatImage& field, int radius)
{
    if (field.IsNull())
        return FloatImage();
    const int n = std::max(3, 2 * radius - 1);
    const int half = n / 2;
    const float s = float(radius + 1) / 3.3333f;
    QVector<float> weights(2 * half + 1);
    float sum = 0.0f;
    for (int k = -half; k <= half; ++k) {
        weights[k + half] = std::exp(-float(k * k) / (2.0f * s * s));
        sum += weights[k + half];
    }
    for (float& w : weights)
        w /= sum;

    // One horizontal pass that writes its rows as columns; run twice it blurs both ways.
    const auto pass = [&weights, half](const float* in, int inStride, int width, int height, float* out,
                                       int outStride) {
        for (int y = 0; y < height; ++y) {
            const float* row = in + qint64(y) * width * inStride;
            for (int x = 0; x < width; ++x) {
                float v = 0.0f;
                for (int k = -half; k <= half; ++k) {
                    const int xx = std::clamp(x + k, 0, width - 1);
                    v += weights[k + half] * row[qint64(xx) * inStride];
                }
                out[(qint64(x) * height + y) * outStride] = v;
            }
        }
    };
    const int w = field.Width(), h = field.Height(), channels = field.Channels();
    QVector<float> transposed(w * h);
    pass(field.ConstBits(), channels, w, h, transposed.data(), 1);
    FloatImage out = field;
    pass(transposed.constData(), 1, h, w, out.Bits(), channels);
    return out;
}

QVector<int> MeshDisplacer::FacesInRegion(const Mesh& source, const DisplacementUV* uvSource) const
{
    QVector<int> faces;
    if (!uvSource || d->quadtree.IsNull())
        return faces;
    const int count = source.faces.FaceCount(-1);
    for (int i = 0; i < count; ++i) {
        if (source.faces.FaceVertexCount(i) != 3 || !DisplacerFaceInRange(source, source.faces, i))
            continue;
        const QVector<QVector3D> uvs =
            uvSource->FaceUVs(i, reinterpret_cast<const int*>(source.faces.Face(i)));
        for (int j = 0; j + 2 < uvs.size(); j += 3)
            if (d->quadtree.TriangleTouchesRegion(DisplacerUv(uvs[j]), DisplacerUv(uvs[j + 1]),
                                                  DisplacerUv(uvs[j + 2]))) {
                faces.append(i);
                break;
            }
    }
    return faces;
}

QVector<int> MeshDisplacer::RegionFaces(const Mesh& region) const
{
    QVector<int> faces;
    if (region.textureCoords.isEmpty() || d->quadtree.IsNull())
        return faces;
    const QVector<QVector3D>& uv = region.textureCoords.last();
    const int count = region.faces.FaceCount(-1);
    for (int i = 0; i < count; ++i) {
        if (region.faces.FaceVertexCount(i) != 3)
            continue;
        const uint* f = region.faces.Face(i);
        if (int(f[0]) >= uv.size() || int(f[1]) >= uv.size() || int(f[2]) >= uv.size())
            continue;
        if (d->quadtree.TriangleTouchesRegion(DisplacerUv(uv[int(f[0])]), DisplacerUv(uv[int(f[1])]),
                                              DisplacerUv(uv[int(f[2])])))
            faces.append(i);
    }
    return faces;
}

Mesh MeshDisplacer::ExtractRegion(const Mesh& source, const QVector<int>& faces, const DisplacementUV* uvSource)
{
    Mesh region;
    region.name = QStringLiteral("Displaced Mesh");
    region.primitiveTypes = 4;
    region.materialIndex = source.materialIndex;
    region.flags = source.flags;
    region.numUVComponents = source.numUVComponents;
    int copied = 0;
    while (copied < source.numUVComponents.size() && copied < source.textureCoords.size() &&
           source.numUVComponents[copied] != 0)
        ++copied;
    region.textureCoords.resize(copied + 1);

    const bool weights = !source.weights.isEmpty();
    const bool tangents = !source.tangents.isEmpty();
    const bool bitangents = !source.bitangents.isEmpty();
    QVector<int> added(source.vertices.size(), -1);
    for (int face : faces) {
        const uint* f = source.faces.Face(face);
        if (!f || source.faces.FaceVertexCount(face) != 3 || !DisplacerFaceInRange(source, source.faces, face))
            continue;
        const QVector<QVector3D> uvs = uvSource ? uvSource->FaceUVs(face, reinterpret_cast<const int*>(f))
                                                : QVector<QVector3D>();
        const QVector3D faceNormal =
            TriangleNormal(source.vertices[int(f[0])], source.vertices[int(f[1])], source.vertices[int(f[2])]);
        uint corners[3];
        for (int k = 0; k < 3; ++k) {
            const int v = int(f[k]);
            if (added[v] < 0) {
                added[v] = region.vertices.size();
                region.vertices.append(source.vertices[v]);
                region.normals.append(v < source.normals.size() ? source.normals[v] : faceNormal);
                if (weights)
                    region.weights.append(source.weights.value(v));
                if (tangents)
                    region.tangents.append(source.tangents.value(v));
                if (bitangents)
                    region.bitangents.append(source.bitangents.value(v));
                for (int c = 0; c < copied; ++c)
                    region.textureCoords[c].append(source.textureCoords[c].value(v));
                region.textureCoords[copied].append(uvs.value(k));
            }
            corners[k] = uint(added[v]);
        }
        region.faces.AddTriangle(corners[0], corners[1], corners[2]);
    }
    if (region.tangents.isEmpty())
        ComputeTangents(region);
    return region;
}

void MeshDisplacer::ComputeTangents(Mesh& mesh)
{
    const int n = mesh.vertices.size();
    mesh.tangents = QVector<QVector3D>(n);
    mesh.bitangents = QVector<QVector3D>(n);
    if (mesh.textureCoords.isEmpty())
        return;
    const QVector<QVector3D>& uv = mesh.textureCoords.last();
    QVector<bool> done(n, false);
    const int count = mesh.faces.FaceCount(-1);
    for (int i = 0; i < count; ++i) {
        if (mesh.faces.FaceVertexCount(i) != 3)
            continue;
        const uint* f = mesh.faces.Face(i);
        const int c[3] = {int(f[0]), int(f[1]), int(f[2])};
        if (c[0] >= n || c[1] >= n || c[2] >= n)
            continue;
        const QVector3D e1 = mesh.vertices[c[1]] - mesh.vertices[c[0]];
        const QVector3D e2 = mesh.vertices[c[2]] - mesh.vertices[c[0]];
        const QVector2D w0 = DisplacerUv(uv.value(c[0])), w1 = DisplacerUv(uv.value(c[1])),
                        w2 = DisplacerUv(uv.value(c[2]));
        const float du1 = w1.x() - w0.x(), dv1 = w1.y() - w0.y();
        const float du2 = w2.x() - w0.x(), dv2 = w2.y() - w0.y();
        const float s = dv1 * du2 - du1 * dv2 < 0.0f ? -1.0f : 1.0f;
        const QVector3D t = (dv1 * e2 - dv2 * e1) * s;
        const QVector3D b = (du1 * e2 - du2 * e1) * s;
        for (int v : c) {
            if (done[v])
                continue;
            done[v] = true;
            const QVector3D nrm = mesh.normals.value(v);
            mesh.tangents[v] = (t - nrm * QVector3D::dotProduct(nrm, t)).normalized();
            mesh.bitangents[v] = (b - nrm * QVector3D::dotProduct(nrm, b)).normalized();
        }
    }
}

void MeshDisplacer::RemoveFaces(Mesh& mesh, const QVector<int>& faces)
{
    QVector<int> sorted = faces;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    for (int f : sorted)
        mesh.faces.RemoveFace(f);
}

void MeshDisplacer::AppendSamples(const Mesh& region, const QVector<int>& regionFaces, const Samples& samples,
                                  Mesh& result)
{
    const int V = result.vertices.size();
    const bool tangents = result.tangents.size() == V;
    const bool bitangents = result.bitangents.size() == V;
    const bool weights = result.weights.size() == V;
    // Lists the result must carry one entry per vertex in: pad those that fall short.
    result.normals.resize(V);
    for (auto& channel : result.textureCoords)
        channel.resize(V);
    for (auto& channel : result.colors)
        while (channel.size() < V)
            channel.append(QColor(Qt::white));
    for (auto& channel : result.colors)
        channel.resize(V);
    const int channels = std::min(result.textureCoords.size(), std::max(0, region.textureCoords.size() - 1));

    const auto attribute = [](const QVector<QVector3D>& list, const uint* c, float b0, float b1, float b2) {
        return b0 * list.value(int(c[0])) + b1 * list.value(int(c[1])) + b2 * list.value(int(c[2]));
    };
    const auto appendVertex = [&](const QVector3D& p, const QVector3D& n) {
        result.vertices.append(p);
        result.normals.append(n);
        for (auto& channel : result.colors)
            channel.append(QColor(Qt::white));
        if (weights)
            result.weights.append(1.0f);
    };

    int sample = 0;
    for (int i = 0; i < regionFaces.size() && i < samples.newPointsPerFace.size(); ++i) {
        const uint* c = region.faces.Face(regionFaces[i]);
        for (int k = 0; k < samples.newPointsPerFace[i]; ++k, ++sample) {
            const QVector4D& p = samples.positions[sample];
            const QVector4D& n = samples.normals[sample];
            const float b0 = p.w(), b1 = n.w(), b2 = 1.0f - b0 - b1;
            appendVertex(p.toVector3D(), n.toVector3D());
            if (tangents)
                result.tangents.append(attribute(region.tangents, c, b0, b1, b2).normalized());
            if (bitangents)
                result.bitangents.append(attribute(region.bitangents, c, b0, b1, b2).normalized());
            for (int ch = 0; ch < result.textureCoords.size(); ++ch)
                result.textureCoords[ch].append(ch < channels ? attribute(region.textureCoords[ch], c, b0, b1, b2)
                                                              : QVector3D());
        }
    }
    result.faces.AddTriangles(reinterpret_cast<const uint*>(samples.triangles.constData()),
                              samples.triangles.size() / 3, V);

    QVector<bool> isRegionFace(region.faces.FaceCount(-1), false);
    for (int f : regionFaces)
        isRegionFace[f] = true;
    for (int f = 0; f < isRegionFace.size(); ++f) {
        if (isRegionFace[f] || region.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* c = region.faces.Face(f);
        const uint first = uint(result.vertices.size());
        for (int k = 0; k < 3; ++k) {
            const int v = int(c[k]);
            appendVertex(region.vertices.value(v), region.normals.value(v));
            if (tangents)
                result.tangents.append(QVector3D(1, 0, 0));
            if (bitangents)
                result.bitangents.append(QVector3D(0, 1, 0));
            for (int ch = 0; ch < result.textureCoords.size(); ++ch)
                result.textureCoords[ch].append(ch < channels ? region.textureCoords[ch].value(v) : QVector3D());
        }
        result.faces.AddTriangle(first, first + 1, first + 2);
    }
}

} // namespace ka
