/*
 * Loads a bag template model, fits its vertices to the entered dimensions, paints its layout
 * material and hands the result to a document. A loaded model is adopted first: its transforms are
 * baked, its starting material copied and its bounds measured. Later edits change the vertices of
 * the normal meshes and, where present, the matching animation meshes, so the empty and filled
 * shapes stay in step. Seal fitting finds its vertices by exact vertex colour, and depends on
 * bounds being refreshed between moves and scaling. The same settings can be written to and read
 * from a bag record, which is also stored in the model's metadata just before the model is added
 * to the project.
 */
#include "templates/TemplateBase.h"

#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "model/core/Exception.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "templates/BagTemplateInfo.h"
#include "view/MatPreview.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <QImage>

#include <cmath>
#include <limits>

namespace ka {

namespace {

// Gives the free code here the same translation context as the class. Qt returns the source text
// itself when no translation is installed.
QString TemplateText(const char* text)
{
    return QCoreApplication::translate("TemplateBase", text);
}

// Template code colours of mesh 0 (see the fitting operations).
const QColor kTopSeal(255, 0, 0);
const QColor kBottomSeal(0, 0, 255);
const QColor kMinusXSeal(0, 255, 255);
const QColor kPlusXSeal(255, 0, 255);
// The A and B shades differ by one step of red, yet they are used together wherever either
// appears. Matching is exact, so a vertex with red 48 or 51 belongs to no corner.
const QColor kTopMinusCornerA(49, 0, 0);
const QColor kTopMinusCornerB(50, 0, 0);
const QColor kTopPlusCorner(100, 0, 0);
const QColor kBottomMinusCornerA(0, 0, 49);
const QColor kBottomMinusCornerB(0, 0, 50);
const QColor kBottomPlusCorner(0, 0, 100);
// The reference colours mark the vertices that seals are measured against. They are absent from
// the four seal lists below, so moving a seal by its list does not select vertices for their
// reference colour.
const QColor kGreenReference(0, 255, 0);
const QColor kYellowReference(255, 255, 0);
const QColor kTealReference(0, 128, 128);
const QColor kPurpleReference(128, 0, 128);

// Corner colours appear both in a top or bottom list and in a side list. A corner therefore
// follows the vertical move of one seal and the horizontal move of the other; dropping it from
// either list would tear the corner from that seal.
QVector<QColor> TopList()
{
    return {kTopSeal, kTopMinusCornerA, kTopMinusCornerB, kTopPlusCorner};
}

QVector<QColor> BottomList()
{
    return {kBottomSeal, kBottomMinusCornerA, kBottomMinusCornerB, kBottomPlusCorner};
}

QVector<QColor> MinusXList()
{
    return {kMinusXSeal, kTopMinusCornerA, kTopMinusCornerB, kBottomMinusCornerA, kBottomMinusCornerB};
}

QVector<QColor> PlusXList()
{
    return {kPlusXSeal, kTopPlusCorner, kBottomPlusCorner};
}

// A relief channel drawn by the bag routines goes into channel 2, the cut-out mask into channel 4.
constexpr int kDiffuseChannel = 0;
constexpr int kLayoutGrey = 110;

// Scales about the origin, not about the centre of the mesh, so a mesh lying away from the origin
// also shifts. With factor 2, a span of 10 to 20 becomes 20 to 40.
void ScaleVertices(QVector<QVector3D>& vertices, const QVector3D& factors)
{
    for (QVector3D& v : vertices)
        v *= factors;
}

AABoundingBox VertexBox(const QVector<QVector3D>& vertices)
{
    // An empty list gives a default box, so the range constructor is not given zero vertices.
    return vertices.isEmpty() ? AABoundingBox() : AABoundingBox(vertices, 0, vertices.size());
}

// An animation mesh counts as a zipper by its own name or by the name of the normal mesh at the
// same index. This keeps both versions unscaled even if only the normal mesh carries the name.
bool IsZipperMesh(const Model& model, int index, const QVector<Mesh>& list)
{
    static const QString zipper = QStringLiteral("Zipper");
    if (list[index].name == zipper)
        return true;
    return index < model.meshes.size() && model.meshes[index].name == zipper;
}

} // namespace

TemplateBase::TemplateBase(const QSharedPointer<Document>& document)
    : m_document(document)
    , m_topShapePath(QStringLiteral(":/resource/vuraz.shp"))
    , m_midShapePath(QStringLiteral(":/resource/vuraz.shp"))
    , m_baseShapePath(QStringLiteral(":/resource/vuraz.shp"))
{
}

TemplateBase::~TemplateBase()
{
    // The preview is given a raw pointer to the model, so it is destroyed before the model is.
    delete m_modelMaterial;
    delete m_layoutMaterial;
    delete m_preview;
    delete m_model;
}

// The new model stays in a local owner until the file has loaded and the minimum counts are met.
// Every failure warns the user and returns false with m_model untouched.
bool TemplateBase::LoadTemplateModel(QWidget* dialog, QWidget* previewArea, const TemplateNeeds& needs)
{
    const QString title = TemplateText("Template File Error");
    if (!QFileInfo::exists(m_templateFile)) {
        Prompt::Warning(dialog, title, TemplateFileProblem(QString()));
        return false;
    }
    auto model = std::make_unique<Model>();
    try {
        LoadSingleObject(m_templateFile, *model);
    } catch (const Exception& e) {
        // The dialog stays open without a model.
        Prompt::Warning(dialog, title, TemplateFileProblem(e.Message()));
        return false;
    }
    if (model->nodes.size() < needs.nodes || model->meshes.size() < needs.meshes ||
        model->labels.size() < needs.labels) {
        Prompt::Warning(dialog, title,
                        TemplateText("%1 lacks the nodes, meshes or labels this template needs.").arg(m_templateFile));
        return false;
    }
    AdoptTemplateModel(std::move(model), previewArea);
    return true;
}

void TemplateBase::AdoptTemplateModel(std::unique_ptr<Model> model, QWidget* previewArea)
{
    // The region, scaling and UV methods work on raw vertices and apply no node transform, so
    // baking has to come before any of them.
    model->BakeNodeTransforms(QMatrix4x4());

    // The preview must never show a released model: it takes the new one before the old goes.
    Model* previous = m_model;
    m_model = model.release();
    if (m_preview)
        m_preview->SetModel(m_model);
    delete previous;

    // The layout starts from the material of the base mesh (the first one unless the template
    // says otherwise); a template without materials from a plain one.
    delete m_modelMaterial;
    // Index 0 and any out-of-range index both select the first material. The emptiness test on the
    // next line keeps that fallback from reading a list with no entries.
    const int base = m_baseMaterialIndex > 0 && m_baseMaterialIndex < m_model->materials.size() ? m_baseMaterialIndex : 0;
    m_modelMaterial = m_model->materials.isEmpty() ? new Material(false, false) : new Material(m_model->materials[base]);
    delete m_layoutMaterial;
    m_layoutMaterial = new Material();
    // Passing zeros makes the artwork take its size from the current settings. It runs before a
    // first preview is built, so that preview starts with the layout material already in the
    // model.
    CreateLayoutArtwork(0.0f, 0.0f);
    UpdateModelBounds();

    // The preview is created once, on the first call that supplies an area; later models reach it
    // through SetModel above. Without an area there is no preview, and RefreshPreview does
    // nothing.
    if (!m_preview && previewArea) {
        m_preview = new MatPreview(m_document, m_model, QSurfaceFormat::defaultFormat(), previewArea, false);
        // Constructing a QVBoxLayout with the widget as parent also installs it, so the layout()
        // calls below return a layout in either case.
        if (!previewArea->layout())
            new QVBoxLayout(previewArea);
        previewArea->layout()->setContentsMargins(0, 0, 0, 0);
        previewArea->layout()->addWidget(m_preview);
    }
}

void TemplateBase::RefreshPreview()
{
    if (m_preview)
        m_preview->Refresh(false);
}

// The pointers are nulled so that the destructor's deletes have no effect on them.
// CreateLayoutArtwork can still run afterwards: it starts from a default material and allocates a
// new layout material.
void TemplateBase::ReleaseMaterials()
{
    delete m_modelMaterial;
    m_modelMaterial = nullptr;
    delete m_layoutMaterial;
    m_layoutMaterial = nullptr;
}

float TemplateBase::BoxExtent(const AABoundingBox& box, int axis)
{
    return box.valid ? box.maxima[axis] - box.minima[axis] : 0.0f;
}

// Measures the same model twice by setting its interpolation to 0 for the empty shape and 1 for
// the filled one, then restores the caller's value. Without animation meshes the filled bounds
// keep whatever they held before. Code that moves vertices directly must call this before reading
// either box.
void TemplateBase::UpdateModelBounds()
{
    if (!m_model)
        return;
    const float fill = m_model->metadata.interpolation;
    m_model->metadata.interpolation = 0.0f;
    m_emptyBounds = m_model->BoundingBox();
    if (!m_model->animMeshes.isEmpty()) {
        m_model->metadata.interpolation = 1.0f;
        m_filledBounds = m_model->BoundingBox();
    }
    m_model->metadata.interpolation = fill;
}

// Scales the normal and animation meshes by the same factors so the empty and filled shapes stay
// matched. Zipper meshes keep their size and position. Bounds are refreshed before returning, so
// callers can read them straight away.
void TemplateBase::ScaleModel(float sx, float sy, float sz)
{
    if (!m_model)
        return;
    const QVector3D factors(sx, sy, sz);
    for (QVector<Mesh>* list : {&m_model->meshes, &m_model->animMeshes}) {
        for (int i = 0; i < list->size(); ++i) {
            if (!IsZipperMesh(*m_model, i, *list))
                ScaleVertices((*list)[i].vertices, factors);
        }
    }
    m_model->flags |= Model::TreesOutOfDate;
    UpdateModelBounds();
    RefreshPreview();
}

// Scales only the base mesh and then slides the tap mesh along z so it stays on the base mesh's
// top. The tap is moved, never scaled.
void TemplateBase::ScaleBaseMesh(float sx, float sy, float sz)
{
    if (!m_model || m_baseMeshIndex < 0 || m_baseMeshIndex >= m_model->meshes.size())
        return;
    const bool hasAnim = !m_model->animMeshes.isEmpty();
    const bool animBase = hasAnim && m_baseMeshIndex < m_model->animMeshes.size();
    // These boxes must be taken before scaling, because the tap's shift is the difference between
    // the old and new tops.
    const AABoundingBox a = VertexBox(m_model->meshes[m_baseMeshIndex].vertices);
    const AABoundingBox b = animBase ? VertexBox(m_model->animMeshes[m_baseMeshIndex].vertices) : AABoundingBox();

    const QVector3D factors(sx, sy, sz);
    ScaleVertices(m_model->meshes[m_baseMeshIndex].vertices, factors);
    if (animBase)
        ScaleVertices(m_model->animMeshes[m_baseMeshIndex].vertices, factors);

    const AABoundingBox c = VertexBox(m_model->meshes[m_baseMeshIndex].vertices);
    const AABoundingBox d = animBase ? VertexBox(m_model->animMeshes[m_baseMeshIndex].vertices) : AABoundingBox();

    // If the top was at z = 10 and sz is 1.5, the new top is 15 and the tap rises by 5. When both
    // indices name the same mesh the shift is skipped, since that mesh has already been scaled.
    const float dz = c.maxima.z() - a.maxima.z();
    if (dz != 0.0f && m_tapMeshIndex >= 0 && m_tapMeshIndex < m_model->meshes.size()
        && m_tapMeshIndex != m_baseMeshIndex) {
        for (QVector3D& v : m_model->meshes[m_tapMeshIndex].vertices)
            v.setZ(v.z() + dz);
    }
    // The filled shape has its own top, so its tap shift is worked out separately and may differ
    // from the empty one.
    const float dzA = d.maxima.z() - b.maxima.z();
    if (dzA != 0.0f && hasAnim && m_tapMeshIndex >= 0 && m_tapMeshIndex < m_model->animMeshes.size()
        && m_tapMeshIndex != m_baseMeshIndex) {
        for (QVector3D& v : m_model->animMeshes[m_tapMeshIndex].vertices)
            v.setZ(v.z() + dzA);
    }
    m_model->flags |= Model::TreesOutOfDate;
    UpdateModelBounds();
    RefreshPreview();
}

QVector<int> TemplateBase::LabelNodeIds() const
{
    return m_model ? m_model->NodeIdsWithMesh(0) : QVector<int>();
}

// Rebuilds the layout material from the starting material on each call, so artwork from an earlier
// size does not pile up. It does nothing without a model or while artwork is deferred.
void TemplateBase::CreateLayoutArtwork(float width, float height)
{
    if (!m_model || m_layoutArtworkDeferred)
        return;
    // One zero is enough to replace both dimensions. The width covers front and back and loses its
    // fraction: width 100.3, side depth 30 and rear seal 10 give 2 × 140.3 = 280.6, which becomes
    // 280. The height is not truncated.
    if (width == 0.0f || height == 0.0f) {
        width = std::trunc(2.0f * (m_width + m_sideDepth + m_rearSealWidth));
        height = m_height + m_unfoldedHeightAddition;
    }
    // A template without materials starts its layout from a default material.
    const Material start = m_modelMaterial ? *m_modelMaterial : Material();
    if (!m_layoutMaterial)
        m_layoutMaterial = new Material();
    *m_layoutMaterial = start;
    m_layoutMaterial->SetSource(kDiffuseChannel, Material::ColourSource(QColor(kLayoutGrey, kLayoutGrey, kLayoutGrey)));
    QImage relief(1024, 1024, QImage::Format_ARGB32);
    relief.fill(Qt::white);
    DrawSealRelief(width, height, relief);
    DrawClosureRelief(width, height, relief);
    if (!m_cutoutsAtAccept)
        DrawCutouts(width, height);

    // An index equal to the number of materials is allowed and means append; only a larger one is
    // rejected. On this early return the layout material has been drawn but the model is left
    // unchanged.
    if (m_baseMeshIndex < 0 || m_baseMeshIndex >= m_model->meshes.size() || m_baseMaterialIndex < 0
        || m_baseMaterialIndex > m_model->materials.size())
        return;
    // The mesh may be pointed at an index that does not exist yet, because the append below
    // creates it. For a template with no materials and base index 0, the layout material becomes
    // entry 0.
    m_model->meshes[m_baseMeshIndex].materialIndex = quint32(m_baseMaterialIndex);
    if (m_baseMaterialIndex == m_model->materials.size())
        m_model->materials.append(*m_layoutMaterial);
    else
        m_model->materials[m_baseMaterialIndex] = *m_layoutMaterial;
    // The relief is a normal map: without a tangent frame the shading takes the frame as zero and
    // the whole pack comes out one flat tone.
    for (int node = 0; node < m_model->nodes.size(); ++node) {
        if (m_model->nodes[node].meshes.contains(quint32(m_baseMeshIndex)))
            m_model->ComputeTangents(node, 0);
    }
}

// A non-null result also proves that the model exists and the base mesh index is in range; the UV
// methods rely on this before they index the mesh. The pointer refers to the model's own data, so
// it must not be kept across a model change.
const QVector<QVector3D>* TemplateBase::BaseVertices() const
{
    if (!m_model || m_baseMeshIndex < 0 || m_baseMeshIndex >= m_model->meshes.size())
        return nullptr;
    return &m_model->meshes[m_baseMeshIndex].vertices;
}

// Returns a copy of the current settings, so later changes to the members do not reach a structure
// already handed out.
ShapedBagParameters TemplateBase::ShapedBagSettings() const
{
    ShapedBagParameters p;
    p.width = m_width;
    p.height = m_height;
    p.sideDepth = m_sideDepth;
    p.contentsHeight = m_contentsHeight;
    p.contentsOffset = m_contentsOffset;
    p.topSealHeight = m_topSealHeight;
    p.bottomSealHeight = m_bottomSealHeight;
    p.rearSealWidth = m_rearSealWidth;
    p.topFlapStyle = m_topFlapStyle;
    p.bottomFlapStyle = m_bottomFlapStyle;
    p.topFlapAngle = m_topFlapAngle;
    p.bottomFlapAngle = m_bottomFlapAngle;
    p.topXScale = m_topXScale;
    p.topYScale = m_topYScale;
    p.midXScale = m_midXScale;
    p.midYScale = m_midYScale;
    p.baseXScale = m_baseXScale;
    p.baseYScale = m_baseYScale;
    p.midPosPercent = m_midPosPercent;
    p.rearSealType = m_rearSealType;
    p.rearSealOffsetPosition = m_rearSealOffsetPosition;
    return p;
}

// Remaps u piecewise: each interval between model breaks is stretched linearly onto the matching
// interval between texture breaks. It reads the stored reference positions, not the current
// vertices, so scaling the mesh does not change a vertex's interval. layoutWidth must not be zero
// because the texture breaks are divided by it.
void TemplateBase::UpdateUVLayout(float layoutWidth)
{
    if (m_modelBreaks.isEmpty() || m_textureBreaks.isEmpty() || !BaseVertices())
        return;
    Mesh& mesh = m_model->meshes[m_baseMeshIndex];
    if (mesh.textureCoords.isEmpty())
        return;
    QVector<QVector3D>& uvs = mesh.textureCoords[0];
    // The shorter list decides how many intervals are used, so surplus breaks in the other are
    // ignored.
    const int intervals = std::min(m_modelBreaks.size(), m_textureBreaks.size()) - 1;
    const int count = std::min(uvs.size(), m_uvReferencePositions.size());
    for (int i = 0; i < count; ++i) {
        const float x = m_uvReferencePositions[i].x();
        if (!(x > 0.0f))
            continue;
        for (int j = 0; j < intervals; ++j) {
            const float b0 = m_modelBreaks[j];
            const float b1 = m_modelBreaks[j + 1];
            // The lower bound is exclusive and the upper inclusive, so a position exactly on a
            // break belongs to the interval before it. The strict test also means b1 is greater
            // than b0, so the division below cannot be by zero.
            if (b0 < x && x <= b1) {
                const float t0 = m_textureBreaks[j] / layoutWidth;
                const float t1 = m_textureBreaks[j + 1] / layoutWidth;
                // With model breaks 0, 50, 100, texture breaks 0, 60, 160 and layout width 200, x
                // = 75 lies halfway through the second interval. Its ends map to 0.3 and 0.8, so u
                // is 0.55.
                const float u = t0 + (x - b0) / (b1 - b0) * (t1 - t0);
                uvs[i].setX(std::clamp(u, 0.0f, 1.0f));
                break;
            }
        }
    }
    // Vertices skipped above, because x was not positive or fell in no interval, keep their old u;
    // this pass still brings them into 0 to 1.
    for (QVector3D& uv : uvs)
        uv.setX(std::clamp(uv.x(), 0.0f, 1.0f));
}

void TemplateBase::UpdateVerticalUVLayout(float layoutHeight)
{
    if (m_modelBreaks2.isEmpty() || m_textureBreaks2.isEmpty() || !BaseVertices())
        return;
    Mesh& mesh = m_model->meshes[m_baseMeshIndex];
    if (mesh.textureCoords.isEmpty())
        return;
    // The first and last targets are pinned to 0 and 1 whatever the outer texture breaks say, so
    // only the inner breaks are divided by the height. Breaks 0, 40, 180 with height 200 give
    // targets 0, 0.2, 1.
    QVector<float> targets;
    targets.append(0.0f);
    for (int k = 1; k < m_textureBreaks2.size() - 1; ++k)
        targets.append(m_textureBreaks2[k] / layoutHeight);
    targets.append(1.0f);
    QVector<QVector3D>& uvs = mesh.textureCoords[0];
    const int intervals = std::min(m_modelBreaks2.size(), targets.size()) - 1;
    const int count = std::min(uvs.size(), m_uvReferencePositions.size());
    for (int i = 0; i < count; ++i) {
        const float y = m_uvReferencePositions[i].y();
        if (!(y > 0.0f))
            continue;
        for (int j = 0; j < intervals; ++j) {
            const float b0 = m_modelBreaks2[j];
            const float b1 = m_modelBreaks2[j + 1];
            if (b0 < y && y <= b1) {
                // With model breaks 0, 10, 110 and targets 0, 0.2, 1, y = 60 is halfway through
                // the second interval and gets 0.2 + 0.5 × 0.8 = 0.6.
                uvs[i].setY(targets[j] + (y - b0) / (b1 - b0) * (targets[j + 1] - targets[j]));
                break;
            }
        }
    }
}

// Spreads v linearly over the height of the empty model, so m_emptyBounds must be current. With a
// minimum of -50 and an extent of 200, a vertex at y = 0 gets v = 0.25.
void TemplateBase::FitVerticalUVs()
{
    if (!m_model || m_model->meshes.isEmpty() || !m_emptyBounds.valid)
        return;
    const float minY = m_emptyBounds.minima.y();
    const float extent = m_emptyBounds.maxima.y() - minY;
    // A flat model has no height to spread v over.
    if (extent == 0.0f)
        return;
    // Both fits read positions from this empty mesh. The animation mesh thus gets the same v at
    // each index, and the artwork does not slide vertically as the bag fills.
    const Mesh& mesh = m_model->meshes[0];
    const auto fit = [&](Mesh& target) {
        if (target.textureCoords.isEmpty())
            return;
        QVector<QVector3D>& uvs = target.textureCoords[0];
        const int count = std::min(uvs.size(), mesh.vertices.size());
        for (int i = 0; i < count; ++i)
            uvs[i].setY((mesh.vertices[i].y() - minY) / extent);
    };
    fit(m_model->meshes[0]);
    if (!m_model->animMeshes.isEmpty())
        fit(m_model->animMeshes[0]);
}

QRectF TemplateBase::PointsBoundingRect(const QVector<QPointF>& points)
{
    // The start values limit the usable range to one million either side of zero. An empty list
    // leaves them in place and yields a rectangle with negative width and height, which QRectF
    // reports as invalid.
    float minX = 1000000.0f, minY = 1000000.0f, maxX = -1000000.0f, maxY = -1000000.0f;
    for (const QPointF& p : points) {
        minX = std::min(minX, float(p.x()));
        minY = std::min(minY, float(p.y()));
        maxX = std::max(maxX, float(p.x()));
        maxY = std::max(maxY, float(p.y()));
    }
    return QRectF(double(minX), double(minY), double(maxX - minX), double(maxY - minY));
}

// Fitting --------------------------------------------------------------------------------------

QVector<int> TemplateBase::RegionIndices(const QVector<QColor>& colours) const
{
    QVector<int> indices;
    if (!m_model || m_model->meshes.isEmpty())
        return indices;
    const Mesh& mesh = m_model->meshes[0];
    for (const QColor& colour : colours) {
        // The comparison includes alpha. The template colours are opaque, so a vertex with the
        // right red, green and blue but partial transparency does not match.
        const QRgb wanted = colour.rgba();
        for (const QVector<QColor>& set : mesh.colors) {
            for (int i = 0; i < set.size(); ++i) {
                if (set[i].rgba() == wanted)
                    indices.append(i);
            }
        }
    }
    return indices;
}

namespace {

// Folds the chosen coordinate over the listed vertices and skips indices outside the mesh. If none
// are usable the start value comes back, an extreme float, so callers need to rule out an empty
// region before using the result in arithmetic.
template <typename Pick>
float TemplateRegionExtreme(const QVector<QVector3D>* vertices, const QVector<int>& indices, float start,
                            const Pick& pick)
{
    float value = start;
    if (!vertices)
        return value;
    for (int i : indices) {
        if (i >= 0 && i < vertices->size())
            value = pick(value, (*vertices)[i]);
    }
    return value;
}

constexpr float kRegionLowest = -std::numeric_limits<float>::max();
constexpr float kRegionHighest = std::numeric_limits<float>::max();

} // namespace

float TemplateBase::RegionMaxX(const QVector<int>& indices) const
{
    return TemplateRegionExtreme(BaseVertices(), indices, kRegionLowest,
                                 [](float a, const QVector3D& v) { return std::max(a, v.x()); });
}

float TemplateBase::RegionMinX(const QVector<int>& indices) const
{
    return TemplateRegionExtreme(BaseVertices(), indices, kRegionHighest,
                                 [](float a, const QVector3D& v) { return std::min(a, v.x()); });
}

float TemplateBase::RegionMaxY(const QVector<int>& indices) const
{
    return TemplateRegionExtreme(BaseVertices(), indices, kRegionLowest,
                                 [](float a, const QVector3D& v) { return std::max(a, v.y()); });
}

float TemplateBase::RegionMinY(const QVector<int>& indices) const
{
    return TemplateRegionExtreme(BaseVertices(), indices, kRegionHighest,
                                 [](float a, const QVector3D& v) { return std::min(a, v.y()); });
}

float TemplateBase::RegionMaxZ(const QVector<int>& indices) const
{
    return TemplateRegionExtreme(BaseVertices(), indices, kRegionLowest,
                                 [](float a, const QVector3D& v) { return std::max(a, v.z()); });
}

float TemplateBase::RegionMinZ(const QVector<int>& indices) const
{
    return TemplateRegionExtreme(BaseVertices(), indices, kRegionHighest,
                                 [](float a, const QVector3D& v) { return std::min(a, v.z()); });
}

// Returns the centre of the region's bounding box, not the average of its vertices, so a dense
// cluster on one side does not pull it over. With no usable vertex the result is the origin.
QVector3D TemplateBase::RegionCentre(const QVector<int>& indices, bool animMeshes) const
{
    if (!m_model || m_baseMeshIndex < 0)
        return QVector3D();
    const QVector<Mesh>& list = animMeshes ? m_model->animMeshes : m_model->meshes;
    if (m_baseMeshIndex >= list.size())
        return QVector3D();
    const QVector<QVector3D>& vertices = list[m_baseMeshIndex].vertices;
    AABoundingBox box;
    for (int i : indices) {
        if (i >= 0 && i < vertices.size())
            box.AddPoint(vertices[i]);
    }
    return box.valid ? box.Centre() : QVector3D();
}

AABoundingBox TemplateBase::RegionBounds(const QVector<int>& indices) const
{
    AABoundingBox box;
    if (!m_model || m_model->meshes.isEmpty())
        return box;
    const QVector<QVector3D>& vertices = m_model->meshes[0].vertices;
    for (int i : indices) {
        if (i >= 0 && i < vertices.size())
            box.AddPoint(vertices[i]);
    }
    return box;
}

// Applies one step to the first mesh and then to its animation counterpart. Region indices come
// from the colours of the first mesh alone, so the two meshes are expected to share their vertex
// order.
template <typename Step>
void TemplateBase::ForFitMeshes(const Step& step)
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    step(m_model->meshes[0].vertices);
    if (!m_model->animMeshes.isEmpty())
        step(m_model->animMeshes[0].vertices);
}

// The distance is subtracted: a positive d moves the region towards the negative end of the axis.
// Passing current minus target therefore lands it on the target, at y = 80 - (80 - 65) = 65 for
// example. Neither the bounds nor the mesh trees are refreshed here; callers do that.
void TemplateBase::MoveRegion(int axis, float d, const QVector<QColor>& colours)
{
    const QVector<int> indices = RegionIndices(colours);
    ForFitMeshes([&](QVector<QVector3D>& vertices) {
        for (int i : indices) {
            if (i < vertices.size())
                vertices[i][axis] -= d;
        }
    });
}

void TemplateBase::MoveRegionX(float d, const QVector<QColor>& colours)
{
    MoveRegion(0, d, colours);
}

void TemplateBase::MoveRegionY(float d, const QVector<QColor>& colours)
{
    MoveRegion(1, d, colours);
}

void TemplateBase::MoveRegionZ(float d, const QVector<QColor>& colours)
{
    MoveRegion(2, d, colours);
}

// Each direction is fitted only when both of its seals are present. A lone top seal is not handled
// here; FitTopSeal does that fit.
void TemplateBase::FitSeals()
{
    if (m_hasTopSeal && m_hasBottomSeal)
        FitTopBottomSeals();
    if (m_hasLeftSeal && m_hasRightSeal)
        FitSideSeals(false);
}

// Collapses both seals onto the body, scales the body to the height left between them, then pushes
// the seals out to their exact sizes. Scaling with the seals still extended would stretch them
// along with the body.
void TemplateBase::FitTopBottomSeals()
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    // A folded flap lies across the y direction, so it has to be turned flat before any height is
    // measured.
    if (m_baseFlapIsFoldedUnder)
        FoldBaseFlap(false);
    const QVector<int> top = RegionIndices(TopList());
    const QVector<int> bottom = RegionIndices(BottomList());
    const QVector<int> green = RegionIndices({kGreenReference});
    const QVector<int> yellow = RegionIndices({kYellowReference});
    if (top.isEmpty() || bottom.isEmpty() || green.isEmpty() || yellow.isEmpty())
        return;
    const QVector<QVector3D>& vertices = m_model->meshes[0].vertices;
    if (green[0] >= vertices.size() || yellow[0] >= vertices.size())
        return;

    // Puts the highest top-seal vertex level with the green reference; the next line puts the
    // lowest bottom-seal vertex level with the yellow one.
    MoveRegionY(RegionMaxY(top) - vertices[green[0]].y(), TopList());
    MoveRegionY(RegionMinY(bottom) - vertices[yellow[0]].y(), BottomList());
    UpdateModelBounds();
    // The moves above do not update the bounds, so this extent is right only because
    // UpdateModelBounds has just run. For a height of 200, seals of 10 and 15 and a collapsed
    // extent of 100, the factor is 175 / 100 = 1.75.
    const float body = m_emptyBounds.maxima.y() - m_emptyBounds.minima.y();
    if (body != 0.0f)
        ScaleModel(1.0f, (m_height - (m_topSealHeight + m_bottomSealHeight)) / body, 1.0f);
    // The negative distance raises the top seal and the positive one lowers the bottom seal, which
    // adds the seal heights back outside the scaled body.
    MoveRegionY(-m_topSealHeight, TopList());
    MoveRegionY(m_bottomSealHeight, BottomList());
    UpdateModelBounds();

    // The v coordinates are set while the flap is still flat. Once folded, its vertices share
    // nearly one height and would all sample the same strip of artwork.
    FitVerticalUVs();
    // Region moves do not mark the trees as out of date, so the rebuild is asked for explicitly.
    m_model->RebuildMeshTrees();
    if (m_baseFlapFoldUnder && !m_baseFlapIsFoldedUnder)
        FoldBaseFlap(true);
    // Comes last because it recomputes the tangents, which depend on the final vertices and
    // texture coordinates.
    CreateLayoutArtwork(0.0f, 0.0f);
}

// Works like the fit of both seals but reserves only the top seal's height. With height 200, seal
// 10 and a collapsed extent of 95, the body is scaled by 2.
void TemplateBase::FitTopSeal()
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    const QVector<int> top = RegionIndices(TopList());
    const QVector<int> green = RegionIndices({kGreenReference});
    if (top.isEmpty() || green.isEmpty())
        return;
    const QVector<QVector3D>& vertices = m_model->meshes[0].vertices;
    if (green[0] >= vertices.size())
        return;
    MoveRegionY(RegionMaxY(top) - vertices[green[0]].y(), TopList());
    UpdateModelBounds();
    const float body = m_emptyBounds.maxima.y() - m_emptyBounds.minima.y();
    if (body != 0.0f)
        ScaleModel(1.0f, (m_height - m_topSealHeight) / body, 1.0f);
    MoveRegionY(-m_topSealHeight, TopList());
    UpdateModelBounds();
    FitVerticalUVs();
    m_model->RebuildMeshTrees();
    CreateLayoutArtwork(0.0f, 0.0f);
}

// Does along x what the top and bottom fit does along y. With scaleDepth the same factor is
// applied to z, so the depth keeps its proportion to the body width.
void TemplateBase::FitSideSeals(bool scaleDepth)
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    const QVector<int> left = RegionIndices(MinusXList());
    const QVector<int> right = RegionIndices(PlusXList());
    const QVector<int> teal = RegionIndices({kTealReference});
    const QVector<int> purple = RegionIndices({kPurpleReference});
    if (left.isEmpty() || right.isEmpty() || teal.isEmpty() || purple.isEmpty())
        return;
    const QVector<QVector3D>& vertices = m_model->meshes[0].vertices;
    const int n = vertices.size();
    if (left[0] >= n || right[0] >= n || teal[0] >= n || purple[0] >= n)
        return;
    // Uses the first vertex of each region, not its extreme. The side colour heads each list, so a
    // corner vertex is sampled only when no vertex has the plain side colour.
    const float dl = vertices[left[0]].x() - vertices[teal[0]].x();
    const float dr = vertices[right[0]].x() - vertices[purple[0]].x();
    MoveRegionX(dl, MinusXList());
    MoveRegionX(dr, PlusXList());
    UpdateModelBounds();
    const float body = m_emptyBounds.maxima.x() - m_emptyBounds.minima.x();
    if (body != 0.0f) {
        // For a width of 120, seals of 8 and 12 and a collapsed extent of 50, the factor is 100 /
        // 50 = 2.
        const float sx = (m_width - (m_leftSealWidth + m_rightSealWidth)) / body;
        ScaleModel(sx, 1.0f, scaleDepth ? sx : 1.0f);
    }
    // Positive moves the left seal towards negative x and negative moves the right seal towards
    // positive x, so both go outwards.
    MoveRegionX(m_leftSealWidth, MinusXList());
    MoveRegionX(-m_rightSealWidth, PlusXList());
    UpdateModelBounds();

    RelayoutArtwork();
    m_model->RebuildMeshTrees();
    RefreshPreview();
    CreateLayoutArtwork(0.0f, 0.0f);
}

// Turns the bottom seal a quarter turn about an x-parallel axis through the centre of the yellow
// reference. Unfolding is the exact reverse turn, so repeating a call with the same value would
// turn the flap further; callers check m_baseFlapIsFoldedUnder first. If a region is missing, the
// flag stays as it was.
void TemplateBase::FoldBaseFlap(bool fold)
{
    if (!m_model || m_baseMeshIndex < 0 || m_baseMeshIndex >= m_model->meshes.size())
        return;
    const QVector<int> bottom = RegionIndices(BottomList());
    const QVector<int> yellow = RegionIndices({kYellowReference});
    if (bottom.isEmpty() || yellow.isEmpty())
        return;
    m_baseFlapIsFoldedUnder = fold;
    const auto turn = [&](QVector<QVector3D>& vertices, const QVector3D& pivot) {
        QMatrix4x4 m;
        // QMatrix4x4 applies these to a vertex in reverse order: pivot to origin, rotate, then
        // back. When folding, a vertex 10 below the pivot in y ends up level with it and 10 lower
        // in z.
        m.translate(pivot);
        m.rotate(fold ? 90.0f : -90.0f, 1.0f, 0.0f, 0.0f);
        m.translate(-pivot);
        for (int i : bottom) {
            if (i < vertices.size())
                vertices[i] = m.map(vertices[i]);
        }
    };
    // Each shape turns about its own pivot, because the yellow vertices may lie elsewhere in the
    // filled mesh.
    turn(m_model->meshes[m_baseMeshIndex].vertices, RegionCentre(yellow, false));
    if (m_baseMeshIndex < m_model->animMeshes.size())
        turn(m_model->animMeshes[m_baseMeshIndex].vertices, RegionCentre(yellow, true));
    m_model->flags |= Model::TreesOutOfDate;
}

// The keep flag matters only when the corners cannot be measured: the previous scale and offset
// then survive, though the rounded-corner flag is cleared either way. A successful measurement
// overwrites all three values.
void TemplateBase::MeasureCorners(bool keep)
{
    if (!keep) {
        m_hasRoundedCorners = false;
        m_cornerScale = 1.0f;
        m_cornerStartOffset = 0.0f;
    }
    const QVector<int> sides = RegionIndices({kMinusXSeal, kPlusXSeal});
    const QVector<int> references = RegionIndices({kTealReference, kPurpleReference});
    const QVector<int> corners = RegionIndices({kTopMinusCornerA, kTopMinusCornerB, kTopPlusCorner});
    if (sides.isEmpty() || references.isEmpty() || corners.isEmpty()) {
        m_hasRoundedCorners = false;
        return;
    }
    const QVector<QVector3D>& vertices = m_model->meshes[0].vertices;
    if (sides[0] >= vertices.size() || references[0] >= vertices.size()) {
        m_hasRoundedCorners = false;
        return;
    }
    const float s = vertices[sides[0]].x();
    const float t = vertices[references[0]].x();
    const AABoundingBox box = RegionBounds(corners);
    m_hasRoundedCorners = true;
    // The scale is the x extent of the corner box over the distance from side seal to reference.
    // With s = -50, t = -40 and a box from -50 to -45 it is 5 / 10 = 0.5, and the start offset is
    // 0. If s equals t, 1 is used to avoid dividing by zero.
    m_cornerScale = std::fabs(t - s) > 0.0f ? std::fabs(box.maxima.x() - box.minima.x()) / std::fabs(t - s) : 1.0f;
    m_cornerStartOffset = std::fabs(s - box.minima.x());
}

// Bag record exchange ---------------------------------------------------------------------------

void TemplateBase::FillBagInfo(BagTemplateInfo& info) const
{
// The field list expands this once per exchanged field, using one name for both the member and the
// record entry. ApplyBagInfo expands the same list, so a field added there is both written and
// read back. The cast bridges differences in type between the two sides.
#define ZUNO_BAG_FILL(kind, field, value) info.field = static_cast<decltype(info.field)>(field);
    ZUNO_BAG_FIELDS_EXCHANGED(ZUNO_BAG_FILL)
#undef ZUNO_BAG_FILL
}

void TemplateBase::ApplyBagInfo(const BagTemplateInfo& info)
{
    // The dialogs' guard flag travels in the record for older readers, but a stored "set" would
    // silence every control handler until the next Initialise: it is never taken from a record.
    const bool internalUpdate = m_internalUpdate;
#define ZUNO_BAG_APPLY(kind, field, value) field = static_cast<decltype(field)>(info.field);
    ZUNO_BAG_FIELDS_EXCHANGED(ZUNO_BAG_APPLY)
#undef ZUNO_BAG_APPLY
    m_internalUpdate = internalUpdate;
}

bool TemplateBase::SaveBagInfoFile(const QString& path) const
{
    BagTemplateInfo info;
    FillBagInfo(info);
    BagTemplateWriter writer;
    writer.SetData(info);
    SaveSingleObject(path, writer);
    return QFileInfo::exists(path);
}

// Returns true or throws; it never returns false. The settings are applied only after the whole
// record has loaded, so a failed load leaves the current ones alone.
bool TemplateBase::LoadBagInfoFile(const QString& path)
{
    BagTemplateWriter writer;
    try {
        LoadSingleObject(path, writer);
    } catch (const Exception& e) {
        // A version a little above ours comes from a newer release; a far larger one is damage.
        constexpr int kNewestPlausibleVersion = 64;
        QFile file(path);
        // The file is opened again just to read its version, and -1 stands for a file that cannot
        // be opened. That value fails the test below, so the original exception is passed on.
        const int version = file.open(QIODevice::ReadOnly) ? DocumentReader::IdentifyFile(&file) : -1;
        // Only a version above the current one and no higher than 64 gets the code that
        // BagDataFailureText turns into the newer-version message. A reading of 20000 is treated
        // as damage.
        if (version > archive::kStreamVersion && version <= kNewestPlausibleVersion)
            throw Exception(e.Message(), kNewerBagData);
        throw;
    }
    ApplyBagInfo(writer.data);
    return true;
}

QString TemplateBase::BagDataFailureText(bool otherKind, const Exception* failure)
{
    // A wrong kind of bag takes precedence over any exception. A null failure is accepted and
    // gives the damaged-file text.
    const char* reason = otherKind ? "The file holds the data of another kind of bag."
                         : failure && failure->Code() == kNewerBagData
                             ? "The file was written by a newer version of the program."
                             : "The file is damaged or holds values this bag cannot take.";
    return QCoreApplication::translate("TemplateBase", "Failed to load the requested bag data file.") + QLatin1Char(' ')
           + QCoreApplication::translate("TemplateBase", reason);
}

bool TemplateBase::SaveBagInfo(QByteArray& out) const
{
    BagTemplateInfo info;
    FillBagInfo(info);
    BagTemplateWriter writer;
    writer.SetData(info);
    SaveSingleObjectToBytes(out, writer);
    return !out.isEmpty();
}

// Empty data means there is no record and returns false without touching the settings. Load errors
// are not caught here, so the caller has to handle the exception.
bool TemplateBase::LoadBagInfo(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    BagTemplateWriter writer;
    LoadSingleObjectFromBytes(data, writer);
    ApplyBagInfo(writer.data);
    return true;
}

// Zero is a real data kind, used for type 2, so unsupported types are reported as -1 and callers
// must test for a negative value.
int TemplateBase::BagTemplateDataKind(int templateType)
{
    switch (templateType) {
    case 1:
        return 2;
    case 2:
        return 0;
    case 3:
        return 3;
    case 4:
        return 6;
    case 5:
        return 1;
    case 8:
        return 29;
    default:
        return -1;
    }
}

bool TemplateBase::CreateBagModel(bool undoable)
{
    const int dataKind = BagTemplateDataKind(m_templateType);
    if (dataKind < 0 || !m_model || !m_document)
        return false;
    // The record goes into the model before the model is handed over, so it reaches the model the
    // project holds and comes back with it on undo and redo.
    QByteArray bytes;
    // If the record comes out empty, the metadata is left as it was and the bag is still created.
    if (SaveBagInfo(bytes)) {
        m_model->metadata.editableDataType = dataKind;
        m_model->metadata.editableData = bytes;
    }
    // The cases must cover the same types as BagTemplateDataKind. A type added only there would
    // pass the check above, have its record stored, and then fall to the default and return false.
    switch (m_templateType) {
    case 1:
        return AddStandUpPouchTemplate(undoable);
    case 2:
        return AddPillowTemplate(undoable);
    case 3:
        return AddGussetedTemplate(undoable);
    case 4:
        return AddQuatroTemplate(undoable);
    case 5:
        return AddSachetTemplate(undoable);
    case 8:
        return AddFlatBottomTemplate(undoable);
    default:
        return false;
    }
}

} // namespace ka
