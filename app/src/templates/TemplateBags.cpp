// The standard bag models: which template file each kind loads, the kinds' defaults, shaping the
// loaded model to the typed size, the zipper part and the artwork layouts.

#include "templates/TemplateBase.h"

#include "model/core/Exception.h"
#include "model/LabelMeshes.h"
#include "model/Model.h"
#include "model/NodeModifier.h"
#include "model/SegmentHit.h"
#include "model/SingleObjectFile.h"
#include "view/MatPreview.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace ka {

namespace {

// The mesh name is how the zipper is recognised later: ZipperNodeId and RemoveZipper compare
// against it, so PlaceZipper has to give it to the mesh it adds.
const QString& ZipperName()
{
    static const QString name = QStringLiteral("Zipper");
    return name;
}

// The stand-up pouch's flat mesh depends on the file: the plain model and variant 03 use one
// name, the other variants another.
QString PouchFlatMeshName(const QString& file)
{
    for (const char* variant : {" 01.var", " 02.var", " 04.var", " 05.var"}) {
        if (file.endsWith(QLatin1String(variant)))
            return QStringLiteral("Flat Model");
    }
    return QStringLiteral("Plane001");
}

// These names must match the node names inside the template files exactly, since the zipper code
// finds the bag's surface by them. A kind not listed gives an empty name.
QString FlatMeshNameOf(int kind, const QString& file)
{
    switch (kind) {
    case 1:
        return PouchFlatMeshName(file);
    case 2:
        return QStringLiteral("NewFlat");
    case 3:
        return QStringLiteral("GussetedBag_Flat_UV_10-01-13");
    case 4:
        return QStringLiteral("QuadSealedBag_Empty_11-01-13");
    case 5:
        return QStringLiteral("Sachet_Flat_UV_06-01-13");
    case 8:
        return QStringLiteral("Flat Bottom Bag");
    default:
        return QString();
    }
}

// A factor that brings an extent to a wanted size; an axis without extent is left alone.
float ScaleTo(float wanted, float extent)
{
    // For example, 140 wanted on an extent of 100 gives 1.4. The finite test also catches an
    // extent so small that the division overflows.
    return extent != 0.0f && std::isfinite(wanted / extent) ? wanted / extent : 1.0f;
}

// Translation to the point lifted 0.4 off the surface, turned so that +z follows the normal.
QMatrix4x4 ZipperPlacement(const QVector3D& point, const QVector3D& normal)
{
    // QMatrix4x4 multiplies on the right, so the rotation written second acts on the vertices
    // first: the part turns about its own origin and is then moved. A null normal cannot be
    // normalised and counts as +z.
    QMatrix4x4 m;
    const QVector3D n = normal.isNull() ? QVector3D(0, 0, 1) : normal.normalized();
    m.translate(point + 0.4f * n);
    m.rotate(QQuaternion::rotationTo(QVector3D(0, 0, 1), n));
    return m;
}

// Running edges of a width, depth, width, depth strip: w = 100 and d = 50 give 0, 100, 150, 250,
// 300. The last value equals the page width 2(w + d) that LayoutBagArtwork passes on.
QVector<float> GussetBreaks(float w, float d)
{
    return {0.0f, w, w + d, 2.0f * w + d, 2.0f * w + 2.0f * d};
}

// Both styles end at 2F + 2S + D and return eight edges, as many as SetFlatBottomModelBreaks sets.
// With F = 322, T = 42, S = 12.7 and D = 97, style 0 gives 0, 42, 322, 334.7, 431.7, 444.4, 724.4,
// 766.4. Style 1 puts the D panel last and gives 0, 280, 322, 334.7, 376.7, 656.7, 669.4, 766.4.
QVector<float> FlatBottomBreaks(float F, float T, float S, float D, int style)
{
    if (style == 1)
        return {0.0f, F - T, F, F + S, F + S + T, 2.0f * F + S, 2.0f * F + 2.0f * S, 2.0f * F + 2.0f * S + D};
    return {0.0f, T, F, F + S, F + S + D, F + 2.0f * S + D, 2.0f * F + 2.0f * S + D - T, 2.0f * F + 2.0f * S + D};
}

// Keeps every reference u strictly between the outer breaks 0 and 1: 1.0 becomes 0.999 and 0
// becomes 0.001, while 0.9995 is already inside and stays. The v values are not touched.
void ClampUs(QVector<QVector3D>& uvs)
{
    for (QVector3D& uv : uvs) {
        if (uv.x() >= 1.0f)
            uv.setX(0.999f);
        else if (uv.x() <= 0.0f)
            uv.setX(0.001f);
    }
}

// Only the first node that shows the mesh receives the modifier. An unknown mesh id or a null
// model changes nothing.
void AttachModifier(Model* model, uint meshId, const Material::ColourSource& channel, int type)
{
    if (!model)
        return;
    // Nodes list meshes by index, not by id, so the id is converted before the search.
    const int meshIndex = model->MeshIndexFromId(int(meshId));
    for (Node& node : model->nodes) {
        if (meshIndex >= 0 && node.meshes.contains(quint32(meshIndex))) {
            NodeModifier modifier(type);
            modifier.enabled = true;
            modifier.embossCS = channel;
            node.modifiers.append(modifier);
            return;
        }
    }
}

} // namespace

// Chooses the file and then runs Initialise, so whatever the choice decides is set before that
// call and corrections follow it. A kind without a case here, such as 5, and a kind 8 variant
// outside 0 to 2 return early and leave the current template as it is.
void TemplateBase::SelectTemplateFile(int variant, bool alternate)
{
    QString file;
    bool pillowDepth = false;
    switch (m_templateType) {
    case 2: {
        static const char* const files[] = {"/Pillow.tpm", "/Pillow 01.var", "/Pillow 02.var", "/Pillow 03.var"};
        file = QString::fromLatin1(files[std::clamp(variant, 0, 3)]);
        // A negative variant is clamped to entry 0 above but counts as the deep pillow here, so it
        // ends at entry 3 just as 3 and higher do.
        pillowDepth = variant < 0 || variant > 2;
        if (pillowDepth)
            file = QString::fromLatin1(files[3]);
        break;
    }
    case 3:
    case 4: {
        const QString base = m_templateType == 3 ? QStringLiteral("/Gusseted Bag") : QStringLiteral("/Quatro Gusseted Bag");
        file = variant == 0 ? base + ".tpm" : variant == 1 ? base + " 01.var" : base + " 02.var";
        break;
    }
    case 1: {
        static const char* const plain[] = {"/Stand Up Pouch.tpm", "/Stand Up Pouch 01.var", "/Stand Up Pouch 02.var"};
        static const char* const other[] = {"/Stand Up Pouch 03.var", "/Stand Up Pouch 04.var", "/Stand Up Pouch 05.var"};
        const int i = variant == 0 ? 0 : variant == 1 ? 1 : 2;
        file = QString::fromLatin1(alternate ? other[i] : plain[i]);
        m_flatMeshName = PouchFlatMeshName(file);
        break;
    }
    case 8: {
        static const char* const files[] = {"/Flat Bottom Bag.tpm", "/Flat Bottom Bag 01.var", "/Flat Bottom Bag 02.var"};
        static const float heights[] = {310.0f, 322.0f, 298.0f};
        if (variant < 0 || variant > 2)
            return;
        file = QString::fromLatin1(files[variant]);
        // Each file has its own original height, recorded before Initialise runs.
        m_origHeight = heights[variant];
        break;
    }
    default:
        return;
    }
    m_templateFile = m_templateFolder + file;
    // The deep pillow's depth is in place before Initialise, and its artwork is laid out again
    // afterwards.
    if (pillowDepth)
        m_sideDepth = 41.5f;
    Initialise();
    if (pillowDepth)
        RelayoutArtwork();
    // The square-cornered mitre and Doyan pouches have no rounded corners to measure.
    if (m_templateType == 1 && !alternate && variant <= 1) {
        m_hasRoundedCorners = false;
        m_cornerScale = 1.0f;
        m_cornerStartOffset = 0.0f;
    } else if (m_templateType == 1) {
        // Reached by every alternate pouch and by the plain one from variant 2 upwards.
        MeasureCorners(m_keepParameters);
    }
}

// Sets only the members a kind names; the others keep their values from the previous kind. Kind 3,
// for instance, leaves the side seal widths alone, while kind 4 sets them to 5. An unlisted kind
// changes nothing.
void TemplateBase::SetBagDefaults()
{
    // The order is top, right, left, bottom, rear, with right before left. All five flags are
    // written on each call, so none survives from another kind.
    const auto seals = [this](bool top, bool right, bool left, bool bottom, bool rear) {
        m_hasTopSeal = top;
        m_hasRightSeal = right;
        m_hasLeftSeal = left;
        m_hasBottomSeal = bottom;
        m_hasRearSeal = rear;
    };
    switch (m_templateType) {
    case 1:
        m_width = 140.0f, m_height = 165.0f, m_topSealHeight = 10.0f, m_bottomSealHeight = 5.0f;
        m_rightSealWidth = 10.0f, m_leftSealWidth = 10.0f, m_rearSealWidth = 0.0f, m_sideDepth = 0.0f;
        m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = m_rightSealStyle = m_leftSealStyle = 0;
        // 225 is the height 165 plus the spacer 60. The vertical breaks become 0, 165, 225, 390:
        // one panel of 165, a base of 60 and a second panel of 165.
        m_unfoldedHeightAddition = 225.0f, m_bottomSpacer = 60.0f;
        seals(true, true, true, true, false);
        break;
    case 2:
        m_width = 140.0f, m_height = 200.0f, m_topSealHeight = 14.0f, m_bottomSealHeight = 14.0f;
        // m_hasRearSeam is read here and must be set beforehand. It is a separate flag from
        // m_hasRearSeal, which seals() clears below.
        m_rearSealWidth = m_hasRearSeam ? 10.0f : 0.0f, m_sideDepth = 0.0f;
        m_topSealStyle = 1, m_bottomSealStyle = 1, m_rearSealType = 1, m_unfoldedHeightAddition = 0.0f;
        seals(true, false, false, true, false);
        break;
    case 3:
    case 4:
        m_width = 100.0f, m_height = 150.0f, m_topSealHeight = 10.0f, m_bottomSealHeight = 10.0f;
        m_rearSealWidth = 0.0f, m_sideDepth = 50.0f, m_unfoldedHeightAddition = 0.0f;
        m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = 0;
        if (m_templateType == 4) {
            m_rightSealWidth = 5.0f, m_leftSealWidth = 5.0f;
            m_rightSealStyle = m_leftSealStyle = 0;
        }
        seals(true, false, false, true, false);
        break;
    case 5:
        m_width = 100.0f, m_height = 120.0f, m_topSealHeight = 5.0f, m_bottomSealHeight = 5.0f;
        m_rightSealWidth = 5.0f, m_leftSealWidth = 5.0f, m_rearSealWidth = 0.0f, m_sideDepth = 0.0f;
        m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = m_rightSealStyle = m_leftSealStyle = 0;
        m_unfoldedHeightAddition = 0.0f;
        seals(true, true, true, true, false);
        break;
    case 8:
        m_width = 165.0f, m_height = 310.0f, m_flatHeight = 322.0f, m_topSealHeight = 42.0f;
        m_bottomSealHeight = 0.0f, m_rightSealWidth = 0.0f, m_leftSealWidth = 0.0f, m_rearSealWidth = 0.0f;
        m_sideDepth = 97.0f;
        m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = m_rightSealStyle = m_leftSealStyle = 0;
        m_unfoldedHeightAddition = 25.4f, m_bottomSpacer = 0.0f;
        m_sidePanelDepth = 90.0f, m_mainPanelSpacer = 12.7f, m_sidePanelSpacer = 6.35f, m_sidePanelOffset = 25.4f;
        // Uses the template's original sizes, not the defaults just assigned. An original width of
        // 165 with side panels of 90 gives 1 - 345 / 375 = 0.08.
        m_sidePanelScale = 1.0f + (m_origWidth + 2.0f * m_origSidePanelDepth) / -375.0f;
        seals(true, false, false, false, false);
        break;
    default:
        break;
    }
}

// Switches every optional feature off and clears its sizes, apart from the 3 by 3 cranulation. Peg
// shape and lock type go back to 1, not 0. Seals and bag dimensions are left alone.
void TemplateBase::ResetBagFeatures()
{
    m_baseFlapFoldUnder = false;
    m_baseFlapIsFoldedUnder = false;
    m_artLayoutDirection = 0;
    m_tearNotchesActive = false;
    m_tearNotchPosition = m_tearNotchWidth = m_tearNotchHeight = 0.0f;
    m_tearNotchLocation = 0, m_tearNotchShape = 0;
    m_pegHoleActive = false, m_pegShape = 1;
    m_pegPos = m_pegWidth = m_pegHeight = 0.0f;
    m_lockActive = false, m_lockType = 1, m_lockPos = 0.0f, m_lockHeight = 0.0f;
    m_dSealsActive = false, m_dSealPos = m_dSealWidth = m_dSealHeight = 0.0f;
    m_gussetCrushActive = false, m_gussetCrushShape = 0, m_gussetCrushWidth = m_gussetCrushHeight = 0.0f;
    m_hasRoundedCorners = false, m_cornerScale = 1.0f, m_cornerStartOffset = 0.0f;
    m_tapMeshIndex = 0;
    m_cranulationsActive = false, m_cranulationWidth = 3.0f, m_cranulationHeight = 3.0f;
}

// Runs in a fixed order: load the file, take the reference coordinates, bake and measure, scale to
// the typed size, fit seals and artwork, then place the zipper. If the file is missing or
// unreadable the previous model stays in use, though the flat mesh name and the folded flag have
// already changed. A missing file leaves the error text empty.
void TemplateBase::ShapeBagMesh()
{
    const int kind = m_templateType;
    if (kind < 1 || kind > 8 || kind == 6 || kind == 7)
        return;
    m_baseFlapIsFoldedUnder = false;
    m_flatMeshName = FlatMeshNameOf(kind, m_templateFile);
    m_templateReadError.clear();
    if (!QFileInfo::exists(m_templateFile))
        return;
    // The file is read into a separate model, so an exception halfway frees the partial one and
    // m_model never sees it.
    auto loaded = std::make_unique<Model>();
    try {
        LoadSingleObject(m_templateFile, *loaded);
    } catch (const Exception& e) {
        // The model stays as it was; the dialog's loading reports the file with this reason.
        m_templateReadError = e.Message();
        return;
    }
    // The preview takes the new model before the old one goes.
    Model* previous = m_model;
    m_model = loaded.release();
    if (m_preview)
        m_preview->SetModel(m_model);
    delete previous;

    // Kinds 3 and 4 start from the template's own size because the mesh is not scaled yet.
    // LayoutBagArtwork builds the same breaks from the typed size.
    const float w = m_origWidth, d = m_origDepth;
    switch (kind) {
    case 2:
        // Model breaks are fractions of the mesh's u range and texture breaks are lengths on the
        // page. The two lists have equal counts for each kind, six here, so an edge added to one
        // needs its partner in the other.
        m_modelBreaks = {0.0f, 0.186f, 0.308f, 0.687f, 0.806f, 1.0f};
        m_textureBreaks = PillowLabelBreaks();
        break;
    case 3:
        m_modelBreaks = {0.0f, 0.334f, 0.5f, 0.831f, 1.0f};
        m_textureBreaks = GussetBreaks(w, d);
        break;
    case 4:
        m_modelBreaks = {0.0f, 0.335f, 0.501f, 0.834f, 1.0f};
        m_textureBreaks = GussetBreaks(w, d);
        break;
    case 1:
        m_modelBreaks = {0.0f, 1.0f};
        m_modelBreaks2 = {0.0f, 0.476f, 0.528f, 1.0f};
        m_textureBreaks = {0.0f, m_width};
        m_textureBreaks2 = {0.0f, m_height, m_unfoldedHeightAddition, m_height + m_unfoldedHeightAddition};
        break;
    case 8:
        SetFlatBottomModelBreaks(m_artLayout);
        m_textureBreaks = FlatBottomBreaks(m_flatHeight, m_topSealHeight, m_mainPanelSpacer, m_sideDepth, m_artLayout);
        break;
    default:
        break;
    }
    if (kind == 8) {
        const float o = m_sidePanelOffset, p = m_sidePanelDepth, sp = m_sidePanelSpacer;
        // With offset 25.4, panel depth 90, spacer 6.35 and width 165 this gives 0, 25.4, 115.4,
        // 121.75, 211.75, 237.15, 402.15. LayoutBagArtworkVertical reaches the same values as a
        // running sum.
        m_textureBreaks2 = {0.0f, o, o + p, o + p + sp, o + 2.0f * p + sp, 2.0f * o + 2.0f * p + sp,
                            2.0f * o + 2.0f * p + sp + m_width};
    }
    // The coordinates are copied before baking and scaling so that they describe the mesh as
    // loaded. Kind 5 needs no copy, as its layout works from the coordinates in the mesh itself.
    // Kind 1 keeps its u values unclamped.
    if (kind != 5 && !m_model->meshes.isEmpty()) {
        const Mesh& mesh = m_model->meshes[0];
        m_uvReferencePositions = mesh.textureCoords.isEmpty() ? QVector<QVector3D>() : mesh.textureCoords[0];
        if (kind != 1)
            ClampUs(m_uvReferencePositions);
        m_uvReferencePositions2 = mesh.vertices;
    }

    // Baking precedes the measuring, so the bounds and the scale factors taken from them include
    // the node transforms.
    m_model->BakeNodeTransforms(QMatrix4x4());
    delete m_modelMaterial;
    m_modelMaterial = m_model->materials.isEmpty() ? new Material(false, false) : new Material(m_model->materials[0]);
    delete m_layoutMaterial;
    m_layoutMaterial = new Material();
    UpdateModelBounds();
    // With no filled shape the filled bounds repeat the empty ones, so code that reads either
    // finds usable values.
    if (m_model->animMeshes.isEmpty())
        m_filledBounds = m_emptyBounds;

    // Truncation drops any fraction: width 100.3 and depth 50 without a rear seal give 300, not
    // 300.6. A pouch shows one panel across, so its page is just the bag's width.
    const float layoutWidth = kind == 1 ? m_width : std::trunc(2.0f * (m_width + m_sideDepth + m_rearSealWidth));
    const float layoutHeight = m_height + m_unfoldedHeightAddition;
    if (kind == 1 || kind == 4 || kind == 5 || kind == 8)
        CreateLayoutArtwork(layoutWidth, layoutHeight);

    // The presets derive from the current seal sizes, so those must be set first. A pillow with a
    // top seal of 14 gets its lock at 18 and its peg hole at 7; a sachet with side seals of 5 gets
    // a notch of 2.5. When parameters are kept, only the stored fill amount is handed to the new
    // model.
    if (!m_keepParameters) {
        const float top = m_topSealHeight;
        m_tearNotchesActive = false, m_tearNotchShape = 1;
        m_pegHoleActive = false, m_pegShape = 1;
        m_lockActive = false, m_lockType = 1, m_lockPos = top + 4.0f, m_lockHeight = 12.5f;
        m_cranulationWidth = 3.0f, m_cranulationHeight = 3.0f;
        switch (kind) {
        case 2:
        case 3:
        case 4:
            m_tearNotchPosition = 10.0f, m_tearNotchWidth = 3.0f, m_tearNotchHeight = 5.0f, m_tearNotchLocation = 1;
            m_pegPos = kind == 2 ? top / 2.0f : 8.0f, m_pegWidth = 10.0f, m_pegHeight = 10.0f;
            break;
        case 5:
            m_tearNotchPosition = 10.0f, m_tearNotchWidth = m_tearNotchHeight = m_leftSealWidth / 2.0f;
            m_tearNotchLocation = 3;
            m_pegPos = 6.0f, m_pegWidth = 10.0f, m_pegHeight = 10.0f;
            break;
        case 1:
            m_tearNotchPosition = m_tearNotchWidth = m_tearNotchHeight = top / 2.0f, m_tearNotchLocation = 3;
            m_pegPos = 10.0f, m_pegWidth = 10.0f, m_pegHeight = 10.0f;
            m_dSealsActive = false, m_dSealPos = m_bottomSealHeight;
            m_dSealWidth = m_dSealHeight = 2.0f * m_leftSealWidth;
            m_gussetCrushActive = false, m_gussetCrushShape = 1;
            m_gussetCrushWidth = m_leftSealWidth / 2.0f, m_gussetCrushHeight = m_leftSealWidth;
            break;
        case 8:
            m_tearNotchPosition = top / 2.0f, m_tearNotchWidth = 7.0f, m_tearNotchHeight = 7.0f;
            m_tearNotchLocation = 3;
            m_pegPos = 20.0f, m_pegWidth = 15.0f, m_pegHeight = 15.0f;
            break;
        default:
            break;
        }
        m_fillAmount = 0.75f;
        m_model->metadata.interpolation = m_fillAmount;
    } else {
        m_model->metadata.interpolation = m_fillAmount;
    }

    // A template without a filled state is scaled by its empty box, and an axis without extent
    // keeps its scale: no division by zero reaches a vertex.
    const AABoundingBox& box = (kind == 8 || m_model->animMeshes.isEmpty()) ? m_emptyBounds : m_filledBounds;
    const float sx = ScaleTo(m_width, BoxExtent(box, 0));
    const float sy = ScaleTo(m_height, BoxExtent(box, 1));
    // Kinds 1 and 5 and the ordinary pillow have no depth of their own to meet, so z follows the
    // width: a box 100 wide brought to 140 also grows 1.4 times in depth. The pillow with fill
    // type 3 keeps its depth unscaled.
    float sz = sx;
    if (kind == 3 || kind == 4)
        sz = ScaleTo(m_sideDepth, BoxExtent(box, 2));
    else if (kind == 2 && m_fillType == 3)
        sz = 1.0f;
    else if (kind == 8)
        sz = ScaleTo(m_sidePanelDepth, BoxExtent(box, 2));
    ScaleModel(sx, sy, sz);

    // The seals are fitted after ScaleModel; done earlier, their typed sizes would be stretched
    // along with the bag.
    switch (kind) {
    case 2:
        FitVerticalUVs();
        RelayoutArtwork();
        FitTopBottomSeals();
        break;
    case 3:
        RelayoutArtwork();
        FitTopBottomSeals();
        break;
    case 4:
        // The corner seals are shaped only when the record says the bag has both.
        FitSeals();
        RelayoutArtwork();
        break;
    case 5:
        FitTopBottomSeals();
        FitSideSeals(false);
        LayoutBagArtwork(m_artLayout);
        break;
    case 1:
        FitTopBottomSeals();
        FitSideSeals(false);
        LayoutBagArtwork(m_artLayout);
        LayoutBagArtworkVertical();
        break;
    case 8:
        FitTopSeal();
        break;
    default:
        break;
    }
    // Kind 8 lays its panels both across and down the page. A flat height of 322, depth 97, width
    // 165 and addition 25.4 give a page of 741 by 384.4.
    if (kind == 8)
        CreateLayoutArtwork(2.0f * m_flatHeight + m_sideDepth, 2.0f * m_sideDepth + m_width + m_unfoldedHeightAddition);
    else
        CreateLayoutArtwork(layoutWidth, layoutHeight);
    // Comes last because the zipper is dropped onto the finished surface by a ray.
    UpdateZipper();
}

// Acts only for an active lock of type 2 on a model with valid bounds. It works out how far below
// the top the zipper sits and where its right end falls, then leaves the rest to PlaceZipper.
void TemplateBase::UpdateZipper()
{
    if (!m_model || !m_lockActive || m_lockType != 2 || !m_emptyBounds.valid)
        return;
    float e = 0.0f;
    // Starts at the bag's right edge and is moved inwards per kind. On a pouch with its edge at 70
    // and a side seal of 10 the zipper ends at 60, where the seal begins.
    float extent = m_emptyBounds.maxima.x();
    switch (m_templateType) {
    case 1:
        e = 1.5f, extent -= m_rightSealWidth;
        break;
    case 2:
        e = 1.0f, extent -= 7.0f;
        break;
    case 3:
    case 4:
        e = 4.0f, extent -= 7.0f;
        break;
    case 5:
        extent -= m_rightSealWidth;
        break;
    case 8:
        e = -1.5f, extent -= 0.05f * BoxExtent(m_emptyBounds, 0);
        break;
    default:
        return;
    }
    // The position is the middle of the lock plus the kind's offset: a pouch lock at 14 with
    // height 12.5 gives 14 + 6.25 + 1.5 = 21.75 below the top.
    PlaceZipper(m_lockPos + m_lockHeight / 2.0f + e, extent, m_templateFolder + QStringLiteral("/Zipper.var"),
                m_flatMeshName);
}

// Loads and attaches the zipper on the first call and only moves it on later ones, relying on
// m_zipperBB from the first. If the file cannot be read or holds no mesh, the bag stays without a
// zipper and no message is shown.
void TemplateBase::PlaceZipper(float position, float extent, const QString& file, const QString& flatMeshName)
{
    if (!m_model)
        return;
    int zipperNode = ZipperNodeId();
    if (zipperNode == 0) {
        Model zipper;
        try {
            LoadSingleObject(file, zipper);
        } catch (const Exception&) {
            return;
        }
        if (zipper.meshes.isEmpty())
            return;
        // Only the mesh is taken over, not the zipper file's nodes, so their transforms have to be
        // baked into it before it is measured and copied.
        zipper.BakeNodeTransforms(QMatrix4x4());
        m_zipperBB = zipper.BoundingBox();
        Mesh mesh = zipper.meshes[0];
        mesh.name = ZipperName();
        // Filled shapes pair with meshes by index. When the lists match, the zipper needs an entry
        // in both, or the pairing would be off by one; its filled entry starts as a copy of the
        // same shape.
        const bool withAnim = !m_model->animMeshes.isEmpty() && m_model->animMeshes.size() == m_model->meshes.size();
        m_model->meshes.append(mesh);
        if (withAnim) {
            Mesh anim;
            anim.AssignAsNew(mesh);
            m_model->animMeshes.append(anim);
        }
        int parent = m_model->FindNodeIdByName(flatMeshName, 0);
        // An id of 0 means the flat mesh's node was not found, and the zipper then hangs from the
        // root.
        if (parent == 0 && m_model->rootNode >= 0 && m_model->rootNode < m_model->nodes.size())
            parent = m_model->nodes[m_model->rootNode].Id();
        zipperNode = m_model->AddChildNode(parent, ZipperName());
        const int index = m_model->NodeIndexFromId(zipperNode);
        if (index < 0)
            return;
        m_model->nodes[index].meshes = {quint32(m_model->meshes.size() - 1)};
        m_model->flags |= Model::TreesOutOfDate;
    }
    const int flatNode = m_model->FindNodeIdByName(flatMeshName, 0);
    // Subtracting the zipper's own right side puts its end, not its origin, at the extent: 60 with
    // a zipper reaching 58 gives x = 2.
    const float x = extent - m_zipperBB.maxima.x();
    const float y = m_emptyBounds.maxima.y() - position;
    // The segment runs straight down from z = 1500 and stops at 0, so surfaces behind that plane
    // are not reached.
    const QList<SegmentHit*> hits = m_model->RayIntersect(QVector3D(x, y, 1500.0f), QVector3D(x, y, 0.0f),
                                                          Model::NoOverrides(), 3);
    const SegmentHit* hit = nullptr;
    for (const SegmentHit* h : hits) {
        // The ray may also meet other nodes, the zipper included, so only the flat node counts,
        // and the smallest t picks its frontmost surface.
        if (h->nodeId == flatNode && (!hit || h->t < hit->t))
            hit = h;
    }
    const int index = m_model->NodeIndexFromId(zipperNode);
    // Without a hit the zipper keeps its last placement and its remembered face.
    if (hit && index >= 0) {
        Node& node = m_model->nodes[index];
        node.transformation = ZipperPlacement(hit->point, hit->normal);
        node.origTransformation = node.transformation;
        // Face and weights name the spot on the mesh rather than in space, which lets
        // ReattachZipper find it again after the bag has changed shape.
        m_zipperFace = hit->faceIndex;
        m_b0 = hit->weights[0];
        m_b1 = hit->weights[1];
        m_b2 = hit->weights[2];
    }
    // The caller owns the hits. They are freed only here because hit points into the list.
    qDeleteAll(hits);
}

// Returns 0 when there is no zipper, and callers test for that value. Deleted nodes are skipped,
// so a removed zipper is not found again.
int TemplateBase::ZipperNodeId() const
{
    if (!m_model)
        return 0;
    for (const Node& node : m_model->nodes) {
        if (node.deleted)
            continue;
        for (quint32 mesh : node.meshes) {
            if (mesh < quint32(m_model->meshes.size()) && m_model->meshes[int(mesh)].name == ZipperName())
                return node.Id();
        }
    }
    return 0;
}

void TemplateBase::RemoveZipper()
{
    const int id = ZipperNodeId();
    if (id == 0)
        return;
    const int index = m_model->NodeIndexFromId(id);
    // Copied before RemoveNode, which may change the node it belongs to.
    const QVector<quint32> meshes = m_model->nodes[index].meshes;
    m_model->RemoveNode(id, false);
    // Drop the zipper's mesh and renumber the mesh lists of the nodes after it.
    QVector<quint32> sorted = meshes;
    // Highest index first: removing 5 and then 2 works, whereas removing 2 first would turn 5 into
    // 4.
    std::sort(sorted.begin(), sorted.end(), std::greater<quint32>());
    for (quint32 mesh : sorted) {
        if (mesh >= quint32(m_model->meshes.size()) || m_model->meshes[int(mesh)].name != ZipperName())
            continue;
        m_model->meshes.remove(int(mesh));
        // The filled shape at the same index goes too, which keeps both lists paired.
        if (int(mesh) < m_model->animMeshes.size())
            m_model->animMeshes.remove(int(mesh));
        for (Node& node : m_model->nodes) {
            // The removed index has to leave the lists before the renumbering. With mesh 3 gone, 4
            // becomes 3, and an old 3 could no longer be told apart from it.
            node.meshes.removeAll(mesh);
            for (quint32& m : node.meshes) {
                if (m > mesh)
                    --m;
            }
        }
    }
    m_model->flags |= Model::TreesOutOfDate;
}

// Puts the zipper back on its remembered face and weights without casting a ray, so it needs an
// earlier PlaceZipper that hit the surface. It returns without a change when the zipper, the flat
// node or the surface point is not found.
void TemplateBase::ReattachZipper(const QString& flatMeshName)
{
    if (!m_model)
        return;
    const int zipper = m_model->NodeIndexFromId(ZipperNodeId());
    const int flatNode = m_model->FindNodeIdByName(flatMeshName, 0);
    const int flatIndex = m_model->NodeIndexFromId(flatNode);
    if (zipper < 0 || flatIndex < 0 || m_model->nodes[flatIndex].meshes.isEmpty())
        return;
    const quint32 mesh = m_model->nodes[flatIndex].meshes[0];
    if (mesh >= quint32(m_model->meshes.size()))
        return;
    const SurfacePointInfo at = m_model->SurfacePoint(flatNode, m_model->meshes[int(mesh)].Id(), m_zipperFace, m_b0,
                                                      m_b1, m_b2, -1.0f);
    if (at.faceVertexIndices.isEmpty())
        return;
    m_model->nodes[zipper].transformation = ZipperPlacement(at.position, at.normal);
    m_model->nodes[zipper].origTransformation = m_model->nodes[zipper].transformation;
}

// Moves the placement out of the node and into the vertices, once for the empty shape and once for
// the filled one. A single node transform could not follow a surface that differs between the two.
void TemplateBase::BakeZipperPlacement(const QString& flatMeshName)
{
    if (!m_model)
        return;
    const int zipper = m_model->NodeIndexFromId(ZipperNodeId());
    const int flatNode = m_model->FindNodeIdByName(flatMeshName, 0);
    const int flatIndex = m_model->NodeIndexFromId(flatNode);
    if (zipper < 0 || flatIndex < 0 || m_model->nodes[flatIndex].meshes.isEmpty())
        return;
    const quint32 mesh = m_model->nodes[flatIndex].meshes[0];
    if (mesh >= quint32(m_model->meshes.size()))
        return;
    const int meshId = m_model->meshes[int(mesh)].Id();
    const SurfacePointInfo empty = m_model->SurfacePoint(flatNode, meshId, m_zipperFace, m_b0, m_b1, m_b2, 0.0f);
    if (empty.faceVertexIndices.isEmpty())
        return;
    // A bag without filled shapes uses the empty placement for both.
    SurfacePointInfo filled = empty;
    if (!m_model->animMeshes.isEmpty())
        filled = m_model->SurfacePoint(flatNode, meshId, m_zipperFace, m_b0, m_b1, m_b2, 1.0f);
    // The node is set to identity first; otherwise its old placement would be applied on top of
    // the baked one.
    m_model->nodes[zipper].transformation = QMatrix4x4();
    m_model->nodes[zipper].origTransformation = QMatrix4x4();
    m_model->BakeNodeTransforms(zipper, ZipperPlacement(empty.position, empty.normal),
                                ZipperPlacement(filled.position, filled.normal));
    m_model->flags |= Model::TreesOutOfDate;
}

// Each layout starts the page at another panel. The breaks follow the typed size and leave out
// both page ends: w = 100 and d = 50 give 50, 150, 200 for layout 1. The offsets are fixed
// fractions of the page close to the gusseted model breaks, so -0.334 moves the artwork left by
// about one main panel. An unknown layout keeps the earlier values.
void TemplateBase::UpdateArtworkLayout()
{
    const float w = m_width, d = m_sideDepth;
    switch (m_artLayout) {
    case 0:
        m_artLayoutOffset = 0.0f, m_artLayoutBreaks = {w, w + d, 2.0f * w + d};
        break;
    case 1:
        m_artLayoutOffset = -0.334f, m_artLayoutBreaks = {d, w + d, w + 2.0f * d};
        break;
    case 2:
        m_artLayoutOffset = 0.501f, m_artLayoutBreaks = {w, w + d, 2.0f * w + d};
        break;
    case 3:
        m_artLayoutOffset = 0.166f, m_artLayoutBreaks = {d, w + d, w + 2.0f * d};
        break;
    default:
        break;
    }
}

// Rewrites the artwork coordinates for the current size. The argument matters only to kind 8; the
// other kinds ignore it.
void TemplateBase::LayoutBagArtwork(int artLayout)
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    const float w = m_width, d = m_sideDepth;
    switch (m_templateType) {
    case 1: {
        const float minX = m_emptyBounds.minima.x();
        const float width = BoxExtent(m_emptyBounds, 0);
        if (width == 0.0f)
            return;
        // Maps x linearly across the page: with a left edge of -70 and a width of 140, x = 0 gives
        // u = 0.5. The shorter of the two arrays limits the loop.
        const auto fit = [&](Mesh& mesh) {
            if (mesh.textureCoords.isEmpty())
                return;
            for (int i = 0; i < std::min(mesh.vertices.size(), mesh.textureCoords[0].size()); ++i)
                mesh.textureCoords[0][i].setX((mesh.vertices[i].x() - minX) / width);
        };
        fit(m_model->meshes[0]);
        if (!m_model->animMeshes.isEmpty())
            fit(m_model->animMeshes[0]);
        break;
    }
    case 2:
        // The page is the label, fins and all: the film's panels lie where its guides show them.
        m_textureBreaks = PillowLabelBreaks();
        UpdateUVLayout(PillowLabelWidth());
        break;
    case 3:
    case 4:
        m_textureBreaks = GussetBreaks(w, d);
        UpdateUVLayout(2.0f * (w + d));
        break;
    case 5: {
        // The two panels share the page, each taking half, and the second is mirrored. On a width
        // of 100, a vertex 25 from the left gets 0.125 on the first and 0.875 on the second. The
        // old u decides the panel, so points must stay on their side of 0.5; a point exactly on it
        // is the shared edge and is left alone.
        const auto fit = [&](Mesh& mesh, const AABoundingBox& box) {
            const float width = BoxExtent(box, 0);
            if (mesh.textureCoords.isEmpty() || width == 0.0f)
                return;
            const float minX = box.minima.x();
            for (int i = 0; i < std::min(mesh.vertices.size(), mesh.textureCoords[0].size()); ++i) {
                QVector3D& uv = mesh.textureCoords[0][i];
                const float x = mesh.vertices[i].x() - minX;
                if (uv.x() < 0.5f)
                    uv.setX(x / (2.0f * width));
                else if (uv.x() > 0.5f)
                    uv.setX((2.0f * width - x) / (2.0f * width));
            }
        };
        fit(m_model->meshes[0], m_emptyBounds);
        if (!m_model->animMeshes.isEmpty())
            fit(m_model->animMeshes[0], m_model->animMeshes.isEmpty() ? m_emptyBounds : m_filledBounds);
        break;
    }
    case 8: {
        m_textureBreaks = FlatBottomBreaks(m_flatHeight, m_topSealHeight, m_mainPanelSpacer, m_sideDepth, artLayout);
        UpdateUVLayout(2.0f * m_flatHeight + 2.0f * m_mainPanelSpacer + m_sideDepth);
        break;
    }
    default:
        break;
    }
}

// A joined seal adds its width once, any other seal twice. Width 140 with a seal of 10 gives 290
// when joined and 300 otherwise. The side depth counts only for fill type 3 with an unjoined seal.
float TemplateBase::PillowLabelWidth() const
{
    const float w = m_width, r = m_rearSealWidth;
    if (m_rearSealType == 5 || m_rearSealType == 6)
        return std::trunc(2.0f * w) + r;
    return std::trunc(2.0f * (w + r + (m_fillType == 3 ? m_sideDepth : 0.0f)));
}

// The six edges are fin, gusset, front, front end, gusset end and last fin. For width 140, seal 10
// and type 1 the shift is 5 and the result is 10, 85, 85, 225, 225, 290. Without gussets the edges
// repeat, which keeps the count at six to match the model breaks.
QVector<float> TemplateBase::PillowLabelBreaks() const
{
    const float w = m_width, r = m_rearSealWidth;
    const bool joined = m_rearSealType == 5 || m_rearSealType == 6;
    // Only the square pillow's label carries its gussets.
    const float d = m_fillType == 3 && !joined ? m_sideDepth : 0.0f;
    const float width = PillowLabelWidth();
    // A joined seal's fin is split between the two ends; a fin laid to one side moves the front
    // half its width towards the other.
    const float fin = joined ? r / 2.0f : r;
    const float shift = m_rearSealType == 1 ? r / 2.0f : m_rearSealType == 2 ? -r / 2.0f : 0.0f;
    const float front = fin + w / 2.0f + shift + d;
    return {fin, front - d, front, front + w, front + w + d, width - fin};
}

void TemplateBase::LayoutBagArtworkVertical()
{
    if (m_templateType == 1) {
        // These edges ascend only while the addition is at least the height, as with the defaults
        // 165 and 225.
        m_textureBreaks2 = {0.0f, m_height, m_unfoldedHeightAddition, m_height + m_unfoldedHeightAddition};
        UpdateVerticalUVLayout(m_height + m_unfoldedHeightAddition);
    } else if (m_templateType == 8) {
        QVector<float> breaks{0.0f, m_sidePanelOffset};
        for (float step : {m_sidePanelDepth, m_sidePanelSpacer, m_sidePanelDepth, m_sidePanelOffset, m_width})
            breaks.append(breaks.last() + step);
        m_textureBreaks2 = breaks;
        UpdateVerticalUVLayout(breaks.last());
    }
}

// Paints a white square that stands for the whole page whatever its proportions, so lengths are
// turned into pixels separately across and down.
QImage TemplateBase::CreateBaseArtworkImage()
{
    QImage image(1024, 1024, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const bool joined = m_rearSealType == 5 || m_rearSealType == 6;
    const float L = joined ? std::trunc(2.0f * (m_width + m_sideDepth)) + m_rearSealWidth
                           : 2.0f * (m_width + m_sideDepth + m_rearSealWidth);
    const float H = m_height + m_unfoldedHeightAddition;
    // Written as a negated comparison so that NaN is caught as well as zero and negative sizes;
    // the plain white image is returned before any division.
    if (!(L > 0.0f) || !(H > 0.0f))
        return image;
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    // The rear seal's width in pixels: 10 on a page of 300 gives about 34 of the 1024.
    const double s = double(m_rearSealWidth) / double(L) * image.width();
    if (m_rearSealWidth > 0.0f && m_rearSealType != 0) {
        const QColor band(245, 245, 245);
        if (m_rearSealType == 3) {
            p.fillRect(QRectF(0.0, 0.0, s, image.height()), band);
        } else if (m_rearSealType == 4) {
            p.fillRect(QRectF(image.width() - s, 0.0, s, image.height()), band);
            p.fillRect(QRectF(0.0, 0.0, s / 2.0, image.height()), band);
            p.fillRect(QRectF(image.width() - s / 2.0, 0.0, s / 2.0, image.height()), band);
        }
    }
    DrawTopSealPattern(p, int(L), int(H), false);
    DrawBottomSealPattern(p, int(L), int(H), false);
    if (m_templateType == 2 && m_lockActive) {
        const QImage lock(QStringLiteral(":/resource/innolock.png"));
        if (!lock.isNull()) {
            // The lock picture covers the middle half of the page, inset on both sides for the
            // rear seal. With s at 34 the inset is 17, so it starts at 273 and is 478 wide.
            const double f = m_rearSealType >= 1 && m_rearSealType <= 4 ? s / 2.0 : (joined ? s / 4.0 : 0.0);
            const double y = double(m_lockPos) / double(H) * image.height();
            const double band = double(m_lockHeight) / double(H) * image.height();
            p.drawImage(QRectF(image.width() / 4.0 + f, y, image.width() / 2.0 - 2.0 * f, band), lock);
        }
    }
    return image;
}

// Moves u around the page with wrapping: 0.8 + 0.501 becomes 0.301, and 0.1 - 0.334 becomes 0.766.
// Clamping first keeps the sum within one page of the range for offsets between -1 and 1, so one
// correction is enough.
void TemplateBase::ShiftArtworkUVs(float offset)
{
    if (!m_model || m_baseMeshIndex < 0 || m_baseMeshIndex >= m_model->meshes.size())
        return;
    Mesh& mesh = m_model->meshes[m_baseMeshIndex];
    if (mesh.textureCoords.isEmpty())
        return;
    for (QVector3D& uv : mesh.textureCoords[0]) {
        float u = std::clamp(uv.x(), 0.0f, 1.0f) + offset;
        if (u < 0.0f)
            u += 1.0f;
        else if (u > 1.0f)
            u -= 1.0f;
        uv.setX(u);
    }
}

void TemplateBase::ShiftChannelImage(Material::ColourSource& channel)
{
    if (m_artLayoutOffset == 0.0f || !channel.valid || !channel.textureenabled)
        return;
    const bool image = !channel.texturevector.isEmpty() && !channel.texturevector[0].isNull();
    const bool hdr = !channel.texturevectorhdr.isEmpty() && !channel.texturevectorhdr[0].IsNull();
    if (!image && !hdr)
        return;
    if (!image)
        return; // a floating-point picture has no painter; it stays where it is
    const QImage& old = channel.texturevector[0];
    const int W = old.width();
    // Truncated towards zero: a picture 1024 wide with offset -0.334 moves by -342 pixels.
    const int s = int(float(W) * m_artLayoutOffset);
    // QPainter cannot paint on an indexed image, so that format is replaced by RGB32.
    QImage shifted(old.size(), old.format() == QImage::Format_Indexed8 ? QImage::Format_RGB32 : old.format());
    shifted.fill(Qt::transparent);
    {
        QPainter p(&shifted);
        // Copies pixels with their alpha instead of blending them, so translucent artwork keeps
        // its values.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(s, 0, old);
        // The second copy fills the strip the first one uncovered: for -342 the first covers up to
        // 682 and the second starts there.
        p.drawImage(s >= 0 ? s - W : s + W, 0, old);
    }
    // Comes after the painting because old refers to the image held inside this channel.
    channel.SetTexture(shifted, channel.texturetype);
}

// Differs from AddModifierToMeshNodes2 only in the modifier type, so one mesh can carry both.
void TemplateBase::AddModifierToMeshNodes(Model* model, uint meshId, const Material::ColourSource& channel)
{
    AttachModifier(model, meshId, channel, NodeModifier::EmbossA);
}

void TemplateBase::AddModifierToMeshNodes2(Model* model, uint meshId, const Material::ColourSource& channel)
{
    AttachModifier(model, meshId, channel, NodeModifier::EmbossB);
}

// The fractions match FlatBottomBreaks at a flat height of 322 divided by its page width: 42 /
// 766.4 is 0.055 and 280 / 766.4 is 0.365. A change to the order of the panels there has to be
// repeated here.
void TemplateBase::SetFlatBottomModelBreaks(int artLayout)
{
    if (artLayout == 1) {
        m_modelBreaks = {0.0f, 0.365f, 0.421f, 0.436f, 0.492f, 0.857f, 0.873f, 1.0f};
        m_modelBreaks2 = {0.01f, 0.063f, 0.286f, 0.303f, 0.525f, 0.59f, 1.0f};
    } else {
        m_modelBreaks = {0.0f, 0.055f, 0.42f, 0.436f, 0.564f, 0.58f, 0.945f, 1.0f};
        m_modelBreaks2 = {0.0f, 0.067f, 0.288f, 0.305f, 0.528f, 0.596f, 1.0f};
    }
}

// Takes the current u values as the new reference and clamps them for every kind, the pouch
// included. The reference vertices in m_uvReferencePositions2 are not renewed.
void TemplateBase::StoreReferenceUVs()
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    const Mesh& mesh = m_model->meshes[0];
    m_uvReferencePositions = mesh.textureCoords.isEmpty() ? QVector<QVector3D>() : mesh.textureCoords[0];
    ClampUs(m_uvReferencePositions);
}

} // namespace ka
