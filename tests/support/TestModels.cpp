/*
 * Builds small models of known geometry in memory, and measures given ones by casting segments at
 * a film or checking which way faces point. The builders fill a mesh's parallel arrays in step,
 * wind its triangles counter-clockwise as seen from outside, and then tie meshes, materials,
 * labels and nodes together by index. SideColouredBox cuts up the mesh BoxModel makes and so
 * depends on its vertex order, while LetterF feeds ArtworkLabel, which in turn feeds
 * LabelledPanel. The functions share no state, so they can be called in any order.
 */
#include "support/TestModels.h"

#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Node.h"
#include "model/SegmentHit.h"

#include "support/LayerRasters.h"

#include <QVector2D>

#include <cmath>

namespace ka::testing {

ka::CameraPreset MakeCameraPreset(const QString& name, float pitch, float yaw, float zoom, float fov, float panX,
                                  float panY)
{
    ka::CameraPreset preset;
    preset.name = name;
    preset.pitch = pitch;
    preset.yaw = yaw;
    preset.zoom = zoom;
    preset.fov = fov;
    preset.panX = panX;
    preset.panY = panY;
    return preset;
}

ka::Model BoxModel(const QVector3D& size, const QVector3D& centre, const QColor& diffuse, const QColor& specular)
{
    ka::Mesh mesh;
    const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float sign : {1.0f, -1.0f}) {
            const QVector3D n = sign * axes[a];
            // The sign goes into u as well as n, so that u x v equals n on both sides of an axis.
            // Without it the negative sides would be wound inwards. For a = 0 and sign = -1: u =
            // -y, v = z, and u x v = -x.
            const QVector3D u = axes[(a + 1) % 3] * sign;
            const QVector3D v = axes[(a + 2) % 3];
            // Corners are not shared between sides, because each needs its own normal: 24
            // vertices, four in a row per side. SideColouredBox relies on this layout.
            const uint first = uint(mesh.vertices.size());
            for (const QVector2D corner : {QVector2D(-1, -1), QVector2D(1, -1), QVector2D(1, 1), QVector2D(-1, 1)}) {
                // QVector3D multiplies component by component, so each axis is scaled by its own
                // half size. With size (100, 60, 20) and centre 0, the +x side's first corner (1,
                // -1, -1) lands at (50, -30, -10).
                mesh.vertices.append(centre + 0.5f * size * (n + corner.x() * u + corner.y() * v));
                mesh.normals.append(n);
            }
            mesh.faces.AddTriangle(first, first + 1, first + 2);
            mesh.faces.AddTriangle(first, first + 2, first + 3);
        }
    }
    mesh.primitiveTypes = 4;
    ka::Model model;
    model.meshes = {mesh};
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(diffuse));
    material.SetSource(ka::Material::Specular, ka::Material::ColourSource(specular));
    material.SetSource(ka::Material::Shininess, ka::Material::ColourSource(0.3f));
    model.materials = {material};
    ka::Node root;
    root.meshes = {0};
    model.nodes = {root};
    model.rootNode = 0;
    return model;
}

void MapAFrontLabel(ka::Model& box)
{
    for (ka::Mesh& mesh : box.meshes) {
        QVector<QVector3D> uvs;
        // Only x and y count: x = -50 gives u = 0 and x = 50 gives u = 1, y = 30 gives v = 1. The
        // +z and -z sides therefore get the same coordinates, mirrored when seen from behind, and
        // on the ±x sides u stays constant.
        for (const QVector3D& p : mesh.vertices)
            uvs.append(QVector3D(p.x() / 100.0f + 0.5f, p.y() / 60.0f + 0.5f, 0));
        mesh.textureCoords = {uvs};
    }
    box.labels = {ka::Label(QStringLiteral("Front"), 0, 200.0f, 120.0f)};
}

ka::Model SideColouredBox(const QVector3D& size, const QVector3D& centre, const QVector<QColor>& sides)
{
    const ka::Model box = BoxModel(size, centre, Qt::white, Qt::black);
    const ka::Mesh& whole = box.meshes[0];
    ka::Model model;
    ka::Node root;
    // The vector holds a copy of root, so children are added later through model.nodes and not
    // through the local variable.
    model.nodes = {root};
    model.rootNode = 0;
    // Fewer than six colours give only the first sides, leaving the box open; colours past the
    // sixth are ignored.
    for (int side = 0; side < 6 && side < sides.size(); ++side) {
        ka::Mesh mesh;
        for (int k = 0; k < 4; ++k) {
            // Side s owns the vertices 4s to 4s + 3 of the whole box, so side 2 (+y) takes 8 to
            // 11. The copy is numbered from 0 again, which is why the triangles below are the same
            // for each side.
            mesh.vertices.append(whole.vertices[4 * side + k]);
            mesh.normals.append(whole.normals[4 * side + k]);
        }
        mesh.faces.AddTriangle(0, 1, 2);
        mesh.faces.AddTriangle(0, 2, 3);
        mesh.primitiveTypes = 4;
        // Mesh, material and colour share the index side, since one mesh and one material are
        // appended per pass.
        mesh.materialIndex = quint32(side);
        model.meshes.append(mesh);
        ka::Material material;
        material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(sides[side]));
        material.SetSource(ka::Material::Specular, ka::Material::ColourSource(QColor(Qt::black)));
        model.materials.append(material);
        ka::Node node;
        node.parent = model.rootNode;
        node.meshes = {quint32(side)};
        model.nodes.append(node);
        // The root holds index 0, so side s becomes node s + 1. The index is read after the
        // append, when the new node is the last one.
        model.nodes[model.rootNode].children.append(quint32(model.nodes.size() - 1));
    }
    return model;
}

ka::Model TurnedModel(const QVector<QPair<float, float>>& profile, int around, const QColor& diffuse)
{
    ka::Mesh mesh;
    QVector<QVector3D> uv;
    // Bands between profile points, one fewer than the points. The profile needs at least two
    // points, as rows also divides the v coordinate below.
    const int rows = profile.size() - 1;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= around; ++i) {
            // The angle starts at +z and turns towards +x. At i = around the position of i = 0
            // comes again, but with u = 1, so the last face does not run its texture back to 0.
            const float a = float(2.0 * M_PI * i / around);
            const float r = profile[j].first;
            mesh.vertices.append({r * std::sin(a), profile[j].second, r * std::cos(a)});
            // The profile's slope is left out of the normal, so a cone is lit like a cylinder.
            mesh.normals.append({std::sin(a), 0.0f, std::cos(a)});
            uv.append({float(i) / around, float(j) / rows, 0.0f});
        }
    mesh.textureCoords = {uv};
    mesh.numUVComponents = {2};
    mesh.primitiveTypes = 4;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < around; ++i) {
            // A row holds around + 1 vertices because of the doubled seam. With around = 4, j = 1
            // and i = 2, a is 7 and the triangles are 7, 8, 13 and 7, 13, 12. They face outwards
            // only while the heights rise along the profile.
            const uint a = uint(j * (around + 1) + i);
            mesh.faces.AddTriangle(a, a + 1, a + around + 2);
            mesh.faces.AddTriangle(a, a + around + 2, a + around + 1);
        }
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(diffuse));
    ka::Model model;
    model.meshes = {mesh};
    model.materials = {material};
    model.nodes.append(ka::Node());
    model.rootNode = 0;
    ka::Node child;
    child.meshes = {0};
    child.parent = 0;
    model.nodes[0].children = {1};
    model.nodes.append(child);
    return model;
}

ka::Model TorusModel(const QString& name, int rings, int sides)
{
    const float pi = 3.14159265f;
    ka::Mesh mesh;
    mesh.name = name;
    mesh.primitiveTypes = 4;
    mesh.textureCoords.resize(1);
    mesh.numUVComponents = {2};
    QVector<uint> indices;
    indices.reserve(rings * sides * 6);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            const float u = 2 * pi * float(i) / rings, v = 2 * pi * float(j) / sides;
            // The normal is also the direction from the tube's centre line to the vertex, so the
            // position is the ring point plus 25 times n.
            const QVector3D n(std::cos(u) * std::cos(v), std::sin(u) * std::cos(v), std::sin(v));
            mesh.vertices.append(QVector3D(std::cos(u) * 100.0f, std::sin(u) * 100.0f, 0.0f) + n * 25.0f);
            mesh.normals.append(n);
            // The tangent follows growing u round the ring, and n x tangent then follows growing v
            // round the tube, matching the directions of the texture coordinates.
            mesh.tangents.append(QVector3D(-std::sin(u), std::cos(u), 0.0f));
            mesh.bitangents.append(QVector3D::crossProduct(n, mesh.tangents.last()));
            mesh.textureCoords[0].append(QVector3D(float(i) / rings, float(j) / sides, 0.0f));
            // The modulo joins the last ring and side to the first, with no doubled seam. For 4
            // rings of 3 sides, the cell i = 3, j = 2 has a = 11, b = 2, c = 9 and d = 0. Texture
            // coordinates stop short of 1 and drop back to 0 across these closing cells.
            const uint a = uint(i * sides + j), b = uint(((i + 1) % rings) * sides + j);
            const uint c = uint(i * sides + (j + 1) % sides), d = uint(((i + 1) % rings) * sides + (j + 1) % sides);
            indices << a << b << c << c << b << d;
        }
    }
    mesh.faces.SetTriangles(indices.constData(), indices.size() / 3);
    ka::Model model;
    model.metadata.name = name;
    model.meshes.append(mesh);
    ka::Node root;
    root.name = name;
    root.meshes = {0};
    model.nodes.append(root);
    model.rootNode = 0;
    model.materials.append(ka::Material(false, false));
    return model;
}

QVector<float> BoxCornersOutside(ka::Model& film, const QVector3D& size, const QVector3D& centre)
{
    // The hits are handed over as raw pointers, so they are deleted here once it is known whether
    // there were any.
    const auto meets = [&film](const QVector3D& from, const QVector3D& to) {
        const QList<ka::SegmentHit*> hits = film.RayIntersect(from, to, ka::Model::NoOverrides(), 3);
        const bool any = !hits.isEmpty();
        qDeleteAll(hits);
        return any;
    };
    // Four box diagonals, so that a ray starting near a corner passes well beyond a film that fits
    // the box closely.
    const float reach = 4.0f * size.length();
    QVector<float> outside;
    for (int k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k choose the high side in x, y and z: k = 5 is the corner at +x, -y,
        // +z.
        const QVector3D corner = centre + 0.5f * QVector3D(k & 1 ? size.x() : -size.x(), k & 2 ? size.y() : -size.y(),
                                                           k & 4 ? size.z() : -size.z());
        const QVector3D inward = (centre - corner).normalized();
        float moved = 0.0f;
        for (; moved < 5.0f; moved += 0.01f) {
            const QVector3D p = corner + moved * inward;
            // An uncrossed segment only shows that p lies on the centre's side of the film. The 26
            // rays along the axes and diagonals then show that this side is the inside; the first
            // one to miss ends the search.
            bool enclosed = !meets(centre, p);
            for (int dx = -1; dx <= 1 && enclosed; ++dx)
                for (int dy = -1; dy <= 1 && enclosed; ++dy)
                    for (int dz = -1; dz <= 1 && enclosed; ++dz)
                        if (dx || dy || dz)
                            enclosed = meets(p, p + reach * QVector3D(dx, dy, dz).normalized());
            if (enclosed)
                break;
        }
        // A corner never found enclosed yields about 5, the end of the search, not a true
        // distance.
        outside.append(moved);
    }
    return outside;
}

int BoxEdgePointsOutside(ka::Model& film, const QVector3D& size, const QVector3D& centre, float step)
{
    int outside = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // Four edges run parallel to each axis; the two bits of k place them on the low or high
        // side of the other two axes.
        for (int k = 0; k < 4; ++k) {
            QVector3D p;
            p[(axis + 1) % 3] = (k & 1 ? 0.5f : -0.5f) * size[(axis + 1) % 3];
            p[(axis + 2) % 3] = (k & 2 ? 0.5f : -0.5f) * size[(axis + 2) % 3];
            // The small margin keeps the far end when t has gathered rounding errors. The step
            // must be above 0. Both ends are tested, so a corner reached by its three edges can
            // count three times: length 10 and step 5 give the points -5, 0 and 5.
            for (float t = -0.5f * size[axis]; t <= 0.5f * size[axis] + 0.0001f; t += step) {
                p[axis] = t;
                const QList<ka::SegmentHit*> hits =
                    film.RayIntersect(centre, centre + p, ka::Model::NoOverrides(), 3);
                outside += hits.isEmpty() ? 0 : 1;
                qDeleteAll(hits);
            }
        }
    }
    return outside;
}

int OutwardFacingFaces(const ka::Mesh& mesh, const QMatrix4x4& world)
{
    if (mesh.vertices.isEmpty())
        return 0;
    // The plain mean of the placed vertices, so doubled vertices weigh twice. It is a fair inside
    // point for rounded, convex shapes; faces of a deep dent may look towards it and not be
    // counted.
    QVector3D centroid;
    for (const QVector3D& v : mesh.vertices)
        centroid += world.map(v) / float(mesh.vertices.size());
    int outward = 0;
    for (int f = 0; f < mesh.faces.FaceCount(-1); ++f) {
        const uint* face = mesh.faces.Face(f);
        const QVector3D a = world.map(mesh.vertices[int(face[0])]);
        const QVector3D b = world.map(mesh.vertices[int(face[1])]);
        const QVector3D c = world.map(mesh.vertices[int(face[2])]);
        // Taken from the placed corners, so a mirroring world reverses the winding and shows in
        // the count. A triangle without area has a zero normal and fails the strict comparison
        // below.
        const QVector3D normal = QVector3D::crossProduct(b - a, c - a);
        bool out = QVector3D::dotProduct(normal, (a + b + c) / 3.0f - centroid) > 0.0f;
        // One corner normal against the winding is enough to reject the face. mapVector leaves out
        // the translation, as a direction needs.
        for (int k = 0; k < 3 && out; ++k)
            out = QVector3D::dotProduct(world.mapVector(mesh.normals[int(face[k])]), normal) > 0.0f;
        outward += out ? 1 : 0;
    }
    return outward;
}

QImage LetterF()
{
    QImage art(40, 40, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the clear ground must be written before the strokes.
    art.fill(qRgba(0, 0, 0, 0));
    // The upper bounds are exclusive: the stem covers columns 8 to 14 and rows 6 to 33.
    const auto fill = [&art](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                art.setPixel(x, y, qRgba(0, 0, 0, 255));
    };
    fill(8, 6, 15, 34);
    fill(8, 6, 32, 12);
    fill(8, 17, 25, 22);
    return art;
}

ka::Label ArtworkLabel(int flags, float side)
{
    ka::Label label(QStringLiteral("Artwork"), flags, side, side);
    ka::Layer layer(QStringLiteral("art"), ka::Layer::ArtworkLayer);
    layer.frontLayerArt.append(ArgbArtwork(LetterF(), QRectF(0, 0, side, side), 2));
    label.layers.append(layer);
    return label;
}

ka::Model LabelledPanel(float side)
{
    ka::Mesh mesh;
    const float h = side / 2.0f;
    // The unit square gives both position and texture coordinate: (1, 0) becomes the point (h, -h,
    // 0) with u = 1, v = 0. The order runs counter-clockwise seen from +z, in line with the
    // normals.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    QVector<QVector3D> uv;
    for (const auto& c : corners) {
        mesh.vertices.append({(2.0f * c[0] - 1.0f) * h, (2.0f * c[1] - 1.0f) * h, 0.0f});
        mesh.normals.append({0, 0, 1});
        uv.append({c[0], c[1], 0});
    }
    mesh.textureCoords = {uv};
    mesh.numUVComponents = {2};
    mesh.primitiveTypes = 4;
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(0, 2, 3);
    mesh.flags = 0x04; // the board's printed side
    ka::Material paper;
    paper.SetTemplate(ka::Material::Paper);
    paper.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(235, 235, 235)));
    ka::Model model;
    model.meshes = {mesh};
    model.materials = {paper};
    model.nodes.append(ka::Node());
    model.rootNode = 0;
    model.nodes[0].meshes = {0};
    model.labels = {ArtworkLabel(ka::Label::BaseArtwork, side)};
    // An index into model.labels, where the artwork label is the only entry.
    model.nodes[0].baseArtworkIndex = 0;
    return model;
}

} // namespace ka::testing
