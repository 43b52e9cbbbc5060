/*
 * Runs a dialog that gives a container mesh an inner wall and a fill, working on a private copy of
 * the document's model. Initialise() strips that copy down to the container, bakes its transforms
 * and keeps the result twice: m_reference stays as prepared, while m_model receives the generated
 * parts and is what the preview shows. The apply slots measure and build from m_reference, then
 * find their earlier parts in m_model by reserved names. on_addModelButton_clicked() moves the
 * parts back into the container node's frame and pushes them to the document as one undo macro.
 */
#include "templates/InteriorFillTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/SplitProgressBar.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/AddBottleFill.h"
#include "document/commands/AddBottleInterior.h"
#include "document/commands/FlexiModelToStandardModel.h"
#include "formats/LibraryFolders.h"
#include "geometry/primitives/Intersection.h"
#include "gl/GLFormats.h"
#include "model/SegmentHit.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/interior/InteriorBuilder.h"
#include "view/MatPreview.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QUndoStack>

#include <cmath>
#include <limits>

namespace ka {

namespace {

const QString kGroup = QStringLiteral("InteriorFill/");
const QString kInteriorFillGeometryKey = QStringLiteral("Template/InteriorFill");
/// A slice that crosses more walls than this is no container wall; the walk along it stops there.
constexpr int kMaxSliceCrossings = 16;

QString Key(const char* name)
{
    return kGroup + QLatin1String(name);
}

float StoredFloat(QSettings* settings, const char* name, float fallback)
{
    // The fallback also covers a null settings object, so callers need no check of their own.
    return settings ? settings->value(Key(name), fallback).toFloat() : fallback;
}

/// The first hit's point and the records freed; false when the segment met nothing.
bool FirstHit(QList<SegmentHit*> hits, QVector3D& point)
{
    const bool any = !hits.isEmpty();
    if (any)
        point = hits.first()->point;
    // The point is copied out first because the records are gone after this. When nothing was hit,
    // point keeps its old value.
    qDeleteAll(hits);
    return any;
}

/// A step along x that a float at x can take: 1 µm, or four units in the last place where the
/// numbers are so large that 1 µm would round back to x.
float StepPast(float x)
{
    const float ax = std::fabs(x);
    // The spacing of floats at x. At 100 four of these are about 0.00003, so the fixed 0.001 wins;
    // at 10000 the spacing is about 0.00098 and the step becomes about 0.0039.
    const float ulp = std::nextafter(ax, std::numeric_limits<float>::infinity()) - ax;
    return std::max(0.001f, 4.0f * ulp);
}

int FindByName(const QVector<Mesh>& meshes, const QString& name)
{
    // The first match wins when a name occurs twice, and -1 means no match; the callers use that
    // as the sign that a part has not been generated.
    for (int i = 0; i < meshes.size(); ++i)
        if (meshes[i].name == name)
            return i;
    return -1;
}

int FindByName(const QVector<Node>& nodes, const QString& name)
{
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name)
            return i;
    return -1;
}

/// Puts the geometry of source into target, keeping target's identity, name and material.
void TakeGeometry(Mesh& target, const Mesh& source)
{
    target.primitiveTypes = source.primitiveTypes;
    target.vertices = source.vertices;
    target.normals = source.normals;
    target.tangents = source.tangents;
    target.bitangents = source.bitangents;
    target.colors = source.colors;
    target.textureCoords = source.textureCoords;
    target.numUVComponents = source.numUVComponents;
    target.weights = source.weights;
    target.uvqflags = source.uvqflags;
    // Both face arrays have to come along with the vertices: their entries are vertex indices, and
    // old faces over new vertices would join the wrong points.
    target.faces = source.faces;
    target.facesHD = source.facesHD;
}

} // namespace

// The generated parts are not tracked by index, since purging renumbers meshes and nodes. Each
// lookup searches for these fixed names instead, so a part must carry its name for as long as it
// is in m_model.
const QString& InteriorFillTemplate::InteriorMeshName()
{
    static const QString name = QStringLiteral("InteriorD5XJZB");
    return name;
}

const QString& InteriorFillTemplate::InteriorNodeName()
{
    static const QString name = QStringLiteral("InteriorNodeD5XJZB");
    return name;
}

const QString& InteriorFillTemplate::FillMeshName()
{
    static const QString name = QStringLiteral("FillD5XJZB");
    return name;
}

const QString& InteriorFillTemplate::FillNodeName()
{
    static const QString name = QStringLiteral("FillNodeD5XJZB");
    return name;
}

// Carried by the fill's material while it is in the working model. The name the user picked waits
// in m_chosenMaterialName and is put back when the fill goes to the document.
const QString& InteriorFillTemplate::FillMaterialName()
{
    static const QString name = QStringLiteral("FillMaterialD5XJZB");
    return name;
}

InteriorFillTemplate::InteriorFillTemplate(const QSharedPointer<Document>& document, int modelIndex, int meshIndex,
                                           QWidget* parent)
    : QDialog(parent), TemplateBase(document), m_modelIndex(modelIndex), m_meshIndex(meshIndex)
{
    setupUi(this);
    PrepareTemplateWindow(this, kInteriorFillGeometryKey);
    ShowInchDecimals({baseHeightSpinBox, thicknessSpinBox, headSpaceSpinBox});
    m_smoothingThreshold = 0.70710677f;
    if (QStyle* style = QStyleFactory::create(QStringLiteral("fusion"))) {
        // The bar does not own its style; the dialog does, and outlives the bar.
        style->setParent(this);
        previewProgressBar->setStyle(style);
    }
    previewProgressBar->hide();
    updatingLabel->hide();
    // Comes last because it reads and fills the widgets that setupUi() creates.
    Initialise();
}

InteriorFillTemplate::~InteriorFillTemplate() = default;

void InteriorFillTemplate::Initialise()
{
    delete m_model;
    // Created before the index check, so after an early return the slots find a model without
    // meshes, which they test for, rather than a null pointer.
    m_model = new Model;
    if (!m_document || m_modelIndex < 0 || m_modelIndex >= m_document->models.size())
        return;
    const Model& source = m_document->models[m_modelIndex];
    m_model->CopyFrom(source);
    Model& work = *m_model;
    // A flexible model is shown at its current fill amount. Only the copy is frozen: the document
    // keeps its morph targets until "Add to Scene" converts it under the undo macro.
    if (work.metadata.modelType == ModelMetaData::Flexible && work.metadata.interpolation > 0.0f) {
        for (int i = 0; i < work.meshes.size(); ++i) {
            // Both arrays are fetched before either is written back, so neither call sees a
            // half-changed mesh.
            const QVector<QVector3D> vertices = work.CurrentVertices(i);
            const QVector<QVector3D> normals = work.CurrentNormals(i);
            work.meshes[i].vertices = vertices;
            work.meshes[i].normals = normals;
        }
        // The blended shape is now the plain shape. Keeping the targets and the amount would let
        // the blend be applied a second time.
        work.animMeshes.clear();
        work.metadata.modelType = ModelMetaData::Standard;
        work.metadata.interpolation = 0.0f;
    }

    // The matrix has to be read before the purge and the bake below change the nodes. The commit
    // uses its inverse to bring the generated parts back into this node's frame. The first node
    // that carries the mesh counts.
    for (int n = 0; n < work.nodes.size(); ++n) {
        if (work.nodes[n].meshes.contains(quint32(m_meshIndex))) {
            m_containerNodeMatrix = work.NodeWorldMatrix(n);
            break;
        }
    }
    // The other meshes are flagged and taken out of the node lists, and PurgeDeleted() removes
    // them. The container then is mesh 0 whatever m_meshIndex was: mesh 3 of 5 becomes meshes[0].
    // The rest of the dialog relies on this and uses m_meshIndex only for the document.
    if (work.meshes.size() >= 2) {
        for (int m = 0; m < work.meshes.size(); ++m) {
            if (m == m_meshIndex)
                continue;
            work.meshes[m].flags |= Mesh::Deleted;
            for (Node& node : work.nodes)
                node.meshes.removeAll(quint32(m));
        }
    }
    for (Node& node : work.nodes)
        node.baseArtworkIndex = -1;
    QVector<int> labelIds;
    // The ids are gathered first because RemoveLabel() would change the list while it is being
    // walked.
    for (const Label& label : qAsConst(work.labels))
        labelIds.append(int(label.id));
    for (int id : qAsConst(labelIds))
        work.RemoveLabel(id);
    work.labels.clear();
    work.shrinkMembranes.clear();
    // The order counts: the bake works on what the purge leaves, and the trees are built over the
    // final vertices.
    work.PurgeDeleted();
    work.BakeNodeTransforms(QMatrix4x4());
    work.RebuildMeshTrees();

    // Measured after the bake, so the height is in the working frame. A height of 200 allows a
    // base of up to 199 and a head space of up to 195. Both limits are set before the stored
    // values go in, so those meet the limits of this container.
    const AABoundingBox box = work.BoundingBox();
    const float height = box.valid ? box.maxima.y() - box.minima.y() : 0.0f;
    baseHeightSpinBox->SetMetricMaximum(double(height) - 1.0);

    // The preview is handed the working model itself, so the slots edit that model in place and
    // then call RefreshPreview().
    m_preview = new MatPreview(m_document, m_model, SurfaceFormat(false), this, false);
    m_preview->clearColour = QColor(128, 128, 128, 255);
    m_preview->diffuseBrightness = 0.5f;
    // The renderer's neutral colour correction (an offset of 0, a gain of 1), as the other
    // template previews use it.
    m_preview->brightness = 0.0f;
    m_preview->contrast = 1.0f;
    m_preview->wheelZoomEnabled = true;
    m_preview->refitPending = true;
    m_preview->fitBox = AABoundingBox();
    m_preview->autoFit = false;
    previewLayout->addWidget(m_preview);
    m_preview->SetOffscreenPassEnabled(true);
    previewLayout->update();

    headSpaceSpinBox->SetMetricMaximum(double(height) - 5.0);
    // Taken after all the preparation and before any part is generated. Wall measurements and
    // builds start from this copy, and a cut container is restored from it, so nothing generated
    // may be written into it.
    m_reference = work;

    m_defaultMaterialName = tr("Default");
    m_chosenMaterialName = m_defaultMaterialName;
    QSettings* settings = AppGlobals::Settings();
    m_altFolderActive = settings && settings->value(QStringLiteral("Preferences/AltMaterialPath/active"), false).toBool();
    m_altFolder = settings ? settings->value(QStringLiteral("Preferences/AltMaterialPath/location"), QString()).toString()
                           : QString();
    // The remembered choice is read before the list is filled: filling it selects its first item.
    const QString storedMaterial =
        settings ? settings->value(Key("Material"), m_defaultMaterialName).toString() : m_defaultMaterialName;
    {
        // Without the blocker, filling the list would run the combo's slot and overwrite the
        // stored "Material" setting with the first item.
        const QSignalBlocker blocker(fillMaterialCombo);
        PopulateFillMaterials();
    }

    baseHeightSpinBox->SetMetricValue(double(StoredFloat(settings, "BaseHeight", 5.0f)));
    thicknessSpinBox->SetMetricValue(double(StoredFloat(settings, "WallThickness", 2.0f)));
    cornerStyleCombo->setCurrentIndex(int(StoredFloat(settings, "CornerStyle", 0.0f)));
    cornerSpinBox->SetMetricValue(double(StoredFloat(settings, "CornerOffset", 5.0f)));
    headSpaceSpinBox->SetMetricValue(double(StoredFloat(settings, "HeadSpace", 20.0f)));
    fillAngleSpinBox->setValue(double(StoredFloat(settings, "FillAngle", 0.0f)));
    // If this moves the selection, the combo's slot stores the name and stops there, as there is
    // no fill yet. That is why the default material can be built afterwards.
    fillMaterialCombo->setCurrentText(storedMaterial);

    BuildDefaultFillMaterial();

    // A container that is already open at the top has nothing to cut, so the stored choice is
    // passed over and the box stays disabled.
    if (HasTopOpening()) {
        cutOpeningCheckBox->setChecked(false);
        cutOpeningCheckBox->setEnabled(false);
    } else {
        cutOpeningCheckBox->setChecked(settings && settings->value(Key("CutOpening"), false).toBool());
    }
    // Must follow the stored values, because a wall found in the model replaces the thickness and
    // base height they have just set.
    DetectExistingInterior();
}

void InteriorFillTemplate::BuildDefaultFillMaterial()
{
    m_defaultFillMaterial = Material(false, false);
    m_defaultFillMaterial.SetName(m_defaultMaterialName);
    // Each helper reads the channel's source, changes one property and writes it back, so the rest
    // of that source stays as the constructor left it.
    const auto setColour = [this](int channel, const QColor& colour) {
        Material::ColourSource source = m_defaultFillMaterial.Source(channel);
        source.SetColour(colour);
        m_defaultFillMaterial.SetSource(channel, source);
    };
    const auto setValue = [this](int channel, float value) {
        Material::ColourSource source = m_defaultFillMaterial.Source(channel);
        source.SetValue(value);
        m_defaultFillMaterial.SetSource(channel, source);
    };
    setColour(0, QColor(0, 0, 0, 255));
    setColour(1, QColor(255, 180, 87, 255));
    setValue(4, 0.83f);
    setValue(3, 0.9f);
    // Bits 3DCCCCCB: two steps below the float nearest 0.1, as the stored liquids have it.
    setValue(5, 0.099999987f);
    setColour(9, QColor(255, 255, 255, 255));
    setColour(10, QColor(255, 180, 87, 255));
    setValue(11, 0.1f);
    m_defaultFillMaterial.SetTemplate(5);
}

// Container tests.

bool InteriorFillTemplate::HasTopOpening() const
{
    // Looks for a lid by running a segment straight up from the centre of the bounding box to 100
    // above its top; the first triangle it meets proves the container closed. With a box from 0 to
    // 200 the segment runs from 100 to 300. A model without meshes counts as open, which switches
    // the cut option off.
    if (!m_model || m_model->meshes.isEmpty())
        return true;
    const Mesh& container = m_model->meshes[0];
    // The HD faces are preferred where the mesh has them; both arrays index the same vertices.
    const FaceArray& faces = container.facesHD.IsEmpty() ? container.faces : container.facesHD;
    const AABoundingBox box = m_model->BoundingBox();
    const QVector3D c = box.valid ? (box.minima + box.maxima) * 0.5f : QVector3D();
    const QVector3D q(c.x(), (box.valid ? box.maxima.y() : 0.0f) + 100.0f, c.z());
    const uint count = uint(container.vertices.size());
    for (int f = 0; f < faces.FaceCount(-1); ++f) {
        // Faces with fewer than three corners or with an index past the vertices are passed over.
        // Only the first three corners are tested, so the faces are taken to be triangles.
        const uint* corner = faces.Face(f);
        if (!corner || faces.FaceVertexCount(f) < 3 || corner[0] >= count || corner[1] >= count || corner[2] >= count)
            continue;
        const QVector3D& a = container.vertices[int(corner[0])];
        const QVector3D& b = container.vertices[int(corner[1])];
        const QVector3D& cc = container.vertices[int(corner[2])];
        float u = 0, v = 0, w = 0, t = 0;
        // The corners go in as third, second, first. Putting them in stored order would turn round
        // the winding that the test sees.
        if (IntersectSegmentTriangle(c, q, cc, b, a, u, v, w, t))
            return false;
    }
    return true;
}

// Finds an inner wall that the model brought along by sending one ray down and one along negative
// x from the centre. The first hit is taken as the inner surface, the next as the outer, and their
// distance as the thickness. A downward ray that hits at 7 and then at 2 gives a base of 5. The
// settings change only when both the base and the wall were found.
void InteriorFillTemplate::DetectExistingInterior()
{
    if (FindInteriorMesh() != -1 || m_reference.meshes.isEmpty())
        return;
    const AABoundingBox box = m_reference.BoundingBox();
    if (!box.valid)
        return;
    const QVector3D c = (box.minima + box.maxima) * 0.5f;
    const float h = box.maxima.y() - box.minima.y();
    const float w = box.maxima.x() - box.minima.x();
    const Model::Overrides& none = Model::NoOverrides();
    float base = 0.0f;
    float wall = 0.0f;
    // The ray starts at the centre and is a full height long, so it ends half a height below the
    // container: from 100 to -100 for a box from 0 to 200.
    const QVector3D bottom(c.x(), c.y() - h, c.z());
    QVector3D hit;
    // A first hit level with the bottom of the box is already the outer surface, so there is no
    // base thickness to measure. The second ray starts 0.01 further on so that it does not meet
    // the same surface again.
    if (FirstHit(m_reference.RayIntersect(c, bottom, none, 1), hit) && hit.y() > box.minima.y()) {
        const float y1 = hit.y();
        if (FirstHit(m_reference.RayIntersect(QVector3D(c.x(), y1 - 0.01f, c.z()), bottom, none, 2), hit) &&
            hit.y() < y1)
            base = std::fabs(hit.y() - y1);
    }
    // As with the downward ray, a full width from the centre ends well outside the wall.
    const QVector3D side(c.x() - w, c.y(), c.z());
    if (FirstHit(m_reference.RayIntersect(c, side, none, 1), hit)) {
        const float x1 = hit.x();
        if (FirstHit(m_reference.RayIntersect(QVector3D(x1 - 0.01f, c.y(), c.z()), side, none, 2), hit) &&
            hit.x() < x1)
            wall = std::fabs(hit.x() - x1);
    }
    // These values replace the stored ones, so a fill is fitted to the wall that is there.
    // Applying another interior is switched off.
    if (wall > 0.0f && base > 0.0f) {
        thicknessSpinBox->SetMetricValue(double(wall));
        baseHeightSpinBox->SetMetricValue(double(base));
        applyInteriorButton->setEnabled(false);
        Prompt::Warning(this, tr("Interior Found"),
                        tr("An existing interior has been found and the Interior settings have been adjusted to fit "
                           "it.\n\nYou can use the Interior settings to further control the shape of any fill you "
                           "generate."));
    }
}

// Cuts the container with nine level lines through the middle of its depth and reads the wall from
// the first two crossings of each. With withInterior set, the generated interior is tested
// together with the container; without it, only the model as it was prepared counts. Returns
// false, with wall at 0, when there is no valid box or the commonest result is no wall.
bool InteriorFillTemplate::MeasureWallThickness(bool withInterior, float& wall)
{
    wall = 0.0f;
    // Works on a copy, so adding the interior below leaves m_reference as it was.
    Model test = m_reference;
    const int interiorMesh = FindInteriorMesh();
    const int interiorNode = FindInteriorNode();
    if (withInterior && interiorMesh != -1 && interiorNode != -1) {
        test.meshes.append(m_model->meshes[interiorMesh]);
        Node node = m_model->nodes[interiorNode];
        // The node comes from m_model, where mesh and child indices follow another numbering. Its
        // mesh list is pointed at the mesh just appended, and its children are dropped.
        node.meshes = {quint32(test.meshes.size() - 1)};
        node.children.clear();
        const int newIndex = test.nodes.size();
        // The parent index comes from m_model too. If it does not fit the nodes of this copy, the
        // interior hangs below the root instead.
        if (node.parent >= 0 && node.parent < test.nodes.size()) {
            test.nodes[node.parent].children.append(quint32(newIndex));
        } else if (test.rootNode >= 0 && test.rootNode < test.nodes.size()) {
            node.parent = test.rootNode;
            test.nodes[test.rootNode].children.append(quint32(newIndex));
        }
        test.nodes.append(node);
        // The rays go against the mesh trees, so the appended interior needs one before it is
        // tested.
        test.RebuildMeshTrees();
    }
    const AABoundingBox box = test.BoundingBox();
    if (!box.valid)
        return false;
    const float h = box.maxima.y() - box.minima.y();
    const float z = (box.minima.z() + box.maxima.z()) * 0.5f;
    QVector<float> slices;
    for (int i = 1; i <= 9; ++i) {
        // Slices lie at 10% to 90% of the height, leaving out the very top and bottom: for a box
        // from 0 to 200 they are at 20, 40 and so on up to 180.
        const float y = box.minima.y() + float(i) * (h / 10.0f);
        // Starting and ending 50 outside the box makes the line cross the outer wall on both
        // sides.
        QVector3D p(box.minima.x() - 50.0f, y, z);
        const QVector3D q(box.maxima.x() + 50.0f, y, z);
        QVector<float> xs;
        int n = 0;
        QList<SegmentHit*> hits = test.RayIntersect(p, q, Model::NoOverrides(), 3);
        n += hits.size();
        while (!hits.isEmpty()) {
            for (const SegmentHit* hit : qAsConst(hits))
                xs.append(hit->point.x());
            // Read before the records are freed. The next ray starts just past this hit, or it
            // would find the same surface again.
            const float next = hits.first()->point.x() + StepPast(hits.first()->point.x());
            qDeleteAll(hits);
            hits.clear();
            // Far more crossings than a wall has, or no progress along the slice: stop walking.
            if (n >= kMaxSliceCrossings || !(next > p.x()))
                break;
            p.setX(next);
            hits = test.RayIntersect(p, q, Model::NoOverrides(), 3);
            n += hits.size();
        }
        qDeleteAll(hits);
        // A hollow container is crossed four times: outer, inner, inner, outer. Crossings at -40,
        // -38, 38 and 40 give a wall of 2. A solid one is crossed twice, and that or any other
        // count enters the vote as 0.
        slices.append(n == 4 ? std::fabs(xs[0] - xs[1]) : 0.0f);
    }
    return GroupWallThickness(slices, wall);
}

// Picks the commonest thickness instead of an average, so slices through a neck or a handle do not
// shift the result. Slices without a wall vote as 0, and when they form the largest group the
// answer is false.
bool InteriorFillTemplate::GroupWallThickness(const QVector<float>& slices, float& wall)
{
    QVector<QVector<float>> groups;
    for (float t : slices) {
        bool placed = false;
        for (QVector<float>& group : groups) {
            // Thicknesses match when they agree after being cut to tenths: 2.01 and 2.08 both give
            // 20 and share a group, while 2.12 gives 21 and starts another.
            if (int(group.first() * 10.0f) == int(t * 10.0f)) {
                group.append(t);
                placed = true;
                break;
            }
        }
        if (!placed)
            groups.append(QVector<float>{t});
    }
    wall = 0.0f;
    int best = 0;
    for (const QVector<float>& group : qAsConst(groups)) {
        // On a tie the earlier group stays. The result is the first value of the winning group, so
        // a group of 2.01, 2.08 and 2.05 reports 2.01.
        if (group.size() > best) {
            best = group.size();
            wall = group.first();
        }
    }
    return wall != 0.0f;
}

// Adds up the signed volumes of the tetrahedra between the origin and each triangle. For a closed
// mesh the parts outside cancel out, wherever the origin lies. The sign follows the winding, so a
// mesh wound the other way gives a negative volume.
float InteriorFillTemplate::MeshVolumeMl(const Mesh& mesh)
{
    QVector<uint> indices;
    // The corners are strung into one list that is then read in threes. This needs triangles: a
    // face with four corners would shift each triangle after it.
    for (int f = 0; f < mesh.faces.FaceCount(-1); ++f) {
        const uint* corner = mesh.faces.Face(f);
        for (int k = 0; corner && k < mesh.faces.FaceVertexCount(f); ++k)
            indices.append(corner[k]);
    }
    const uint count = uint(mesh.vertices.size());
    float volume = 0.0f;
    for (int i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count)
            continue;
        const QVector3D& a = mesh.vertices[int(indices[i])];
        const QVector3D& b = mesh.vertices[int(indices[i + 1])];
        const QVector3D& c = mesh.vertices[int(indices[i + 2])];
        volume += QVector3D::dotProduct(a, QVector3D::crossProduct(b, c)) * 0.16666667f;
    }
    // Cubic millimetres to millilitres: a cube with sides of 100 has 1,000,000 and gives 1000 ml.
    return float(double(volume) * 0.001);
}

// Fill materials.

void InteriorFillTemplate::PopulateFillMaterials()
{
    m_materialsFolder = SharedDataFolder() + QStringLiteral("/Materials");
    if (!QFileInfo::exists(m_materialsFolder))
        QDir().mkpath(m_materialsFolder);
    m_materials.clear();
    ScanMaterialFolder(m_materialsFolder);
    if (m_altFolderActive && !m_altFolder.isEmpty())
        ScanMaterialFolder(m_altFolder);
    // With no material on disk the combo keeps the items it already has.
    if (m_materials.isEmpty())
        return;
    fillMaterialCombo->clear();
    // The default comes first, so it is what the combo selects when the list is filled.
    fillMaterialCombo->addItem(m_defaultMaterialName);
    for (auto it = m_materials.cbegin(); it != m_materials.cend(); ++it)
        fillMaterialCombo->addItem(it.key());
}

void InteriorFillTemplate::ScanMaterialFolder(const QString& folder)
{
    QStringList categories;
    QStringList skipped;
    LibraryFolders::Scan(
        folder, QStringLiteral("mat"), categories, skipped,
        [this](const QString& file) {
            MaterialMetaData meta;
            LoadMetaData(file, meta);
            // The folder a material lies in is its category in this list; the file is left as it is.
            meta.category = QFileInfo(file).absolutePath().section(QLatin1Char('/'), -1);
            meta.filename = file;
            // Keyed by the name inside the file, not by its path. The combo shows that name and
            // ResolveFillMaterial() looks it up.
            m_materials.insert(meta.name, meta);
        },
        false);
}

// Turns a name from the combo into a material and falls back to the default whenever that fails.
// The default's own name and a name missing from the list return it silently; a file that is
// missing or cannot be read also shows a warning. The result still has its real name, and the
// callers swap in the reserved one.
Material InteriorFillTemplate::ResolveFillMaterial(const QString& text)
{
    Material result = m_defaultFillMaterial;
    if (text == m_defaultMaterialName)
        return result;
    const auto found = m_materials.constFind(text);
    if (found == m_materials.cend())
        return result;
    const MaterialMetaData& entry = found.value();
    QString path = entry.filename;
    // The file may have moved since the scan. The path is then rebuilt from category and name,
    // first in the main folder and then in the alternative one.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        const QString category = entry.category;
        const QString name = entry.name;
        path = m_materialsFolder + QLatin1Char('/') + category + QLatin1Char('/') + name + QStringLiteral(".mat");
        if (!QFileInfo::exists(path) && m_altFolderActive) {
            const QString path2 = m_altFolder + QLatin1Char('/') + category + QLatin1Char('/') + name +
                                  QStringLiteral(".mat");
            if (QFileInfo::exists(path2)) {
                path = path2;
            } else if (m_altFolder.endsWith(category, Qt::CaseSensitive)) {
                // The alternative folder may itself be the category folder. If it ends in
                // "Liquids" and the category is "Liquids", the path above would contain that
                // folder twice, so the name is tried directly below it.
                const QString path3 = m_altFolder + QLatin1Char('/') + name + QStringLiteral(".mat");
                if (QFileInfo::exists(path3))
                    path = path3;
            }
        }
    }
    const QString title = tr("Material Error");
    const QString text2 = tr("Unable to find the selected material in the materials on disk, reverting to default");
    if (!QFileInfo::exists(path)) {
        Prompt::Warning(this, title, text2);
        return result;
    }
    // Loading goes into a second copy, so an exception halfway through cannot leave the returned
    // default partly overwritten.
    Material loaded = result;
    try {
        LoadSingleObject(path, loaded);
    } catch (const Exception& e) {
        Prompt::Warning(this, title, text2 + QStringLiteral("\n\n") + e.Message());
        return result;
    }
    return loaded;
}

// Goes through the fill mesh instead of searching the materials by name, so without a fill there
// is no fill material. An index past the end of the list also gives -1.
int InteriorFillTemplate::FindFillMaterial() const
{
    const int mesh = FindFillMesh();
    if (mesh < 0)
        return -1;
    const quint32 index = m_model->meshes[mesh].materialIndex;
    return index < quint32(m_model->materials.size()) ? int(index) : -1;
}

void InteriorFillTemplate::on_fillMaterialCombo_currentIndexChanged(int)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(Key("Material"), fillMaterialCombo->currentText());
    // The choice is stored in any case, but only an existing fill has a material to replace;
    // otherwise it is resolved when a fill is applied.
    const int index = FindFillMaterial();
    if (index == -1)
        return;
    Material material = ResolveFillMaterial(fillMaterialCombo->currentText());
    m_chosenMaterialName = material.Name();
    material.SetName(FillMaterialName());
    m_model->materials[index] = material;
    RefreshPreview();
}

// The generated parts.

int InteriorFillTemplate::FindInteriorMesh() const
{
    return m_model ? FindByName(m_model->meshes, InteriorMeshName()) : -1;
}

int InteriorFillTemplate::FindInteriorNode() const
{
    return m_model ? FindByName(m_model->nodes, InteriorNodeName()) : -1;
}

int InteriorFillTemplate::FindFillMesh() const
{
    return m_model ? FindByName(m_model->meshes, FillMeshName()) : -1;
}

int InteriorFillTemplate::FindFillNode() const
{
    return m_model ? FindByName(m_model->nodes, FillNodeName()) : -1;
}

// Adds a mesh with a node of its own beside the last node that carries meshes, so both share a
// parent. If the container is node 1 below root 0, the new node also goes below 0. A model without
// a root makes the new node its root.
void InteriorFillTemplate::AddGeneratedMesh(const Mesh& mesh, const QString& nodeName)
{
    Model& work = *m_model;
    work.meshes.append(mesh);
    int last = -1;
    for (int n = work.nodes.size() - 1; n >= 0 && last < 0; --n)
        if (!work.nodes[n].meshes.isEmpty())
            last = n;
    int parent = last >= 0 ? work.nodes[last].parent : work.rootNode;
    // A container carried by the root itself: the new part hangs below the root.
    if (parent < 0 || parent >= work.nodes.size())
        parent = last >= 0 ? last : work.rootNode;
    Node node;
    node.name = nodeName;
    node.meshes = {quint32(work.meshes.size() - 1)};
    node.parent = parent;
    // The node count before the append is the index the new node is about to get.
    if (parent >= 0 && parent < work.nodes.size())
        work.nodes[parent].children.append(quint32(work.nodes.size()));
    work.nodes.append(node);
    if (work.rootNode < 0)
        work.rootNode = work.nodes.size() - 1;
}

// Either index may be -1, and that part is then skipped. Both are marked before the single purge,
// since a purge in between would shift the other index. Indices held by a caller are out of date
// afterwards and must be looked up again.
void InteriorFillTemplate::RemovePart(int nodeIndex, int meshIndex)
{
    Model& work = *m_model;
    if (nodeIndex >= 0 && nodeIndex < work.nodes.size())
        work.nodes[nodeIndex].deleted = true;
    if (meshIndex >= 0 && meshIndex < work.meshes.size())
        work.meshes[meshIndex].flags |= Mesh::Deleted;
    if (nodeIndex >= 0 || meshIndex >= 0)
        work.PurgeDeleted();
}

void InteriorFillTemplate::RemoveFill()
{
    const int mesh = FindFillMesh();
    if (mesh == -1)
        return;
    // Both lookups happen before the purge, while the indices still fit.
    RemovePart(FindFillNode(), mesh);
    m_model->RebuildMeshTrees();
    RefreshPreview();
}

void InteriorFillTemplate::RefreshPreview()
{
    if (!m_preview)
        return;
    m_preview->Refresh(false);
    m_preview->update();
}

// Lengths are read in metric whatever unit the boxes display. The fill inset is not a control;
// on_applyFillButton_clicked() adds it.
InteriorParameters InteriorFillTemplate::Parameters() const
{
    InteriorParameters parameters;
    parameters.wallThickness = float(thicknessSpinBox->MetricValue());
    parameters.baseHeight = float(baseHeightSpinBox->MetricValue());
    parameters.cornerStyle = cornerStyleCombo->currentIndex();
    parameters.cornerRadius = float(cornerSpinBox->MetricValue());
    parameters.headSpace = float(headSpaceSpinBox->MetricValue());
    parameters.fillAngle = float(fillAngleSpinBox->value());
    parameters.angleDirection = float(angleDirectionSpinBox->value());
    parameters.plastic = materialPlasticRadio->isChecked();
    parameters.cutOpening = cutOpeningCheckBox->isChecked();
    return parameters;
}

// Slots.

void InteriorFillTemplate::on_materialGlassRadio_toggled(bool)
{
    // Base height and corner settings can be edited for glass only, but Parameters() passes their
    // values on for plastic as well.
    const bool glass = materialGlassRadio->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(heightFromBottomLabel), static_cast<QWidget*>(baseHeightSpinBox),
                            static_cast<QWidget*>(bottomStyleLabel), static_cast<QWidget*>(cornerStyleCombo),
                            static_cast<QWidget*>(bottomRadiusLabel), static_cast<QWidget*>(cornerSpinBox)})
        widget->setEnabled(glass);
}

void InteriorFillTemplate::on_applyInteriorButton_clicked()
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    if (m_openingCut) {
        // The container as prepared, in the working frame: undoes the previous cut.
        m_model->meshes[0] = m_reference.meshes[0];
        m_openingCut = false;
    }
    float wall = 0.0f;
    // Measures without the generated interior, so only a wall that came with the model raises the
    // question and applying again with new settings does not. The prompt appears only when a wall
    // was measured, and its default answer is No.
    if (MeasureWallThickness(false, wall) &&
        Prompt::Warning(this, tr("Existing Interior Warning"),
                        tr("This model appears to already have an Interior, are you sure you want to continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    const InteriorParameters parameters = Parameters();
    InteriorBuilder builder(m_reference, *m_model, parameters);
    SplitProgressBar progress(previewProgressBar, updatingLabel, nullptr);
    InteriorBuild build = parameters.plastic
                              ? builder.BuildPlasticMesh(true, 0.0f, progress)
                              : builder.BuildGlassMesh(true, !cutOpeningCheckBox->isChecked(), 0.0f, progress);
    // Recorded before the early return below, so a cut made by a build that found no section is
    // still undone on the next run.
    m_openingCut = m_openingCut || build.openingCut;
    interiorVolumeLabel->setText(build.VolumeText());
    if (!build.hasSection) {
        Prompt::Warning(this, tr("Interior Warning"), build.warning);
        return;
    }
    // An earlier interior is replaced in its own slot and keeps its node, so repeated clicks do
    // not pile up parts.
    const int existing = FindInteriorMesh();
    if (existing != -1)
        m_model->meshes[existing] = build.mesh;
    else
        AddGeneratedMesh(build.mesh, InteriorNodeName());
    // The node is looked up again because it may have been appended just now.
    m_model->ComputeTangents(FindInteriorNode(), 0);
    m_model->RebuildMeshTrees();
    RefreshPreview();
    m_interiorApplied = true;
}

void InteriorFillTemplate::on_applyFillButton_clicked()
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    // Noted before the old fill is removed: a user who has already filled this container is not
    // asked about a missing interior again.
    const bool hadFill = FindFillMesh() != -1;
    RemoveFill();
    float wall = 0.0f;
    const bool measured = MeasureWallThickness(true, wall);
    if (!hadFill && !measured &&
        Prompt::Warning(this, tr("No Interior Warning"),
                        tr("This model does not appear to have an interior, are you sure you want to continue "),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    // Half the wall: a measured wall of 2 gives an inset of 1. Without a measured wall the
    // thickness box stands in for it.
    const double fillInset = measured ? double(wall) * 0.5 : thicknessSpinBox->MetricValue() * 0.5;
    InteriorParameters parameters = Parameters();
    parameters.fillInset = float(fillInset);
    InteriorBuilder builder(m_reference, *m_model, parameters);
    SplitProgressBar progress(previewProgressBar, updatingLabel, nullptr);
    InteriorBuild build = parameters.plastic ? builder.BuildPlasticMesh(false, float(fillInset), progress)
                                             : builder.BuildGlassMesh(false, true, float(fillInset), progress);
    m_openingCut = m_openingCut || build.openingCut;
    fillVolumeLabel->setText(build.VolumeText());
    if (!build.hasSection) {
        Prompt::Warning(this, tr("Fill Warning"), build.warning);
        return;
    }
    Material material = ResolveFillMaterial(fillMaterialCombo->currentText());
    m_chosenMaterialName = material.Name();
    material.SetName(FillMaterialName());
    Mesh mesh = build.mesh;
    const int existing = FindFillMesh();
    const int materialIndex = FindFillMaterial();
    // RemoveFill() has run, so normally nothing is found here and the material and mesh are
    // appended as a pair. The mesh must get its material index before it is copied into the model.
    if (existing != -1 && materialIndex != -1) {
        m_model->materials[materialIndex] = material;
        mesh.materialIndex = quint32(materialIndex);
        m_model->meshes[existing] = mesh;
    } else {
        m_model->materials.append(material);
        mesh.materialIndex = quint32(m_model->materials.size() - 1);
        AddGeneratedMesh(mesh, FillNodeName());
    }
    m_model->ComputeTangents(FindFillNode(), 0);
    m_model->RebuildMeshTrees();
    RefreshPreview();
    m_fillApplied = true;
}

void InteriorFillTemplate::on_clearInteriorButton_clicked()
{
    // Without an interior both lookups give -1 and RemovePart() leaves the model alone.
    RemovePart(FindInteriorNode(), FindInteriorMesh());
    m_model->RebuildMeshTrees();
    RefreshPreview();
    m_interiorApplied = false;
}

void InteriorFillTemplate::on_clearFillButton_clicked()
{
    // The fill's material goes with its mesh, so a later fill never meets a stale one.
    RemovePart(FindFillNode(), FindFillMesh());
    m_model->RebuildMeshTrees();
    RefreshPreview();
    m_fillApplied = false;
}

// Shared by accept() and the commit, so the refusal and the actual adding rest on the same test.
bool InteriorFillTemplate::FillWillBeAdded() const
{
    return m_fillApplied && m_model && m_model->meshes.size() > 1 && FindFillMesh() != -1 && FindFillMaterial() != -1;
}

bool InteriorFillTemplate::FillCanBeAdded() const
{
    if (!m_document || m_modelIndex < 0 || m_modelIndex >= m_document->models.size())
        return false;
    // Asks the document's model, not the working copy, whose nodes have been rearranged. The index
    // starts at -1, so a mesh that no node carries gives false.
    int node = -1;
    m_document->FindNodeOfMesh(m_modelIndex, m_meshIndex, &node);
    const Model& model = m_document->models[m_modelIndex];
    return node >= 0 && model.nodes[node].parent >= 0 && model.nodes[node].parent < model.nodes.size();
}

void InteriorFillTemplate::StoreSettings()
{
    StoreTemplateGeometry(this, kInteriorFillGeometryKey);
    QSettings* settings = AppGlobals::Settings();
    if (!settings)
        return;
    settings->setValue(Key("BaseHeight"), baseHeightSpinBox->MetricValue());
    settings->setValue(Key("WallThickness"), thicknessSpinBox->MetricValue());
    settings->setValue(Key("CornerStyle"), cornerStyleCombo->currentIndex());
    settings->setValue(Key("CornerOffset"), cornerSpinBox->MetricValue());
    settings->setValue(Key("HeadSpace"), headSpaceSpinBox->MetricValue());
    settings->setValue(Key("FillAngle"), fillAngleSpinBox->value());
    settings->setValue(Key("Material"), fillMaterialCombo->currentText());
    settings->setValue(Key("CutOpening"), cutOpeningCheckBox->isChecked());
}

void InteriorFillTemplate::close()
{
    // Stored here as well as in accept(), so the settings are kept when the dialog is closed
    // without adding anything. QWidget::close() is not virtual: a call through a QWidget pointer
    // goes past this method.
    StoreSettings();
    QWidget::close();
}

void InteriorFillTemplate::accept()
{
    StoreSettings();
    // The document would drop a fill whose container node has no parent to hold it: say so while
    // the dialog is still open, rather than closing as if it had been added.
    if (FillWillBeAdded() && !FillCanBeAdded()) {
        // on_addModelButton_clicked() reads and clears this flag, which keeps it from committing
        // after the refusal.
        m_commitRefused = true;
        Prompt::Warning(this, tr("Fill Error"),
                        tr("The fill cannot be added to the scene: the container's node has no parent node to hold "
                           "it.\n\nClear the fill to add the interior only, or group the container and try again."));
        return;
    }
    QDialog::accept();
}

void InteriorFillTemplate::on_addModelButton_clicked()
{
    if (m_commitRefused) {
        m_commitRefused = false;
        return;
    }
    if (!m_model || !m_document || m_modelIndex < 0 || m_modelIndex >= m_document->models.size() ||
        m_meshIndex < 0 || m_meshIndex >= m_document->models[m_modelIndex].meshes.size()) {
        // Calls the base class directly. The accept() of this class would store the settings again
        // and could refuse.
        QDialog::accept();
        return;
    }
    Model& work = *m_model;
    const int interior = FindInteriorMesh();
    const int fill = FindFillMesh();
    const int material = FindFillMaterial();
    const bool addInterior = m_interiorApplied && work.meshes.size() > 1 && interior != -1;
    const bool addFill = FillWillBeAdded() && FillCanBeAdded();
    if (!addInterior && !addFill) {
        QDialog::accept();
        return;
    }
    if (fill != -1)
        work.meshes[fill].isFillMesh = true;
    // Everything back into the frame of the node that holds the container in the document.
    if (work.rootNode >= 0 && work.rootNode < work.nodes.size()) {
        // The working vertices have the container node's matrix baked in. Baking its inverse takes
        // that out again: with a node moved up by 50, a vertex at y 60 goes back to 10. This must
        // come before any mesh is taken from the working model below.
        work.nodes[work.rootNode].transformation = m_containerNodeMatrix.inverted();
        work.BakeNodeTransforms(QMatrix4x4());
    }
    const Model& target = m_document->models[m_modelIndex];
    const Mesh& documentContainer = target.meshes[m_meshIndex];
    // The cut container replaces the document's container itself, which keeps its identity.
    Mesh cutContainer = documentContainer;
    // Without a cut the copy stays equal to the document's mesh, and the command gets -1 in place
    // of a mesh index to replace.
    if (m_openingCut)
        TakeGeometry(cutContainer, work.meshes[0]);
    if (interior != -1) {
        Mesh& mesh = work.meshes[interior];
        // One zero coordinate per vertex in the first layer; any further layers are kept.
        const QVector<QVector3D> zeros(mesh.vertices.size(), QVector3D());
        if (mesh.textureCoords.isEmpty())
            mesh.textureCoords.append(zeros);
        else
            mesh.textureCoords[0] = zeros;
        // The merge gives the container the interior's material: keep the container's own.
        mesh.materialIndex = documentContainer.materialIndex;
    }
    // Read before the macro, because a pushed command runs at once and the first one converts this
    // very model.
    const bool freeze = target.metadata.modelType == ModelMetaData::Flexible && target.metadata.interpolation > 0.0f;
    const uint modelId = uint(target.Id());

    QUndoStack* stack = AppGlobals::UndoStack();
    stack->beginMacro(tr("Apply Interior Fill"));
    // The conversion goes first, since the parts were fitted to the shape at the current fill
    // amount. The macro joins all the commands into one undo step.
    if (freeze)
        stack->push(new FlexiModelToStandardModel(m_document, modelId));
    if (addInterior)
        stack->push(new AddBottleInterior(m_document, m_modelIndex, m_meshIndex, work.meshes[interior],
                                          m_openingCut ? m_meshIndex : -1, cutContainer));
    if (addFill) {
        // The reserved name was only for lookups inside this dialog; the document gets the name of
        // the chosen material.
        work.materials[material].SetName(m_chosenMaterialName);
        stack->push(new AddBottleFill(m_document, m_modelIndex, m_meshIndex, work.meshes[fill], work.materials[material]));
    }
    stack->endMacro();
    QDialog::accept();
}

void InteriorFillTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_model && !m_model->meshes.isEmpty()) {
        InteriorBuild container;
        container.volumeKnown = true;
        // Until an interior is built, the label shows the volume enclosed by the container mesh
        // itself.
        container.volumeMl = MeshVolumeMl(m_model->meshes[0]);
        interiorVolumeLabel->setText(container.VolumeText());
    }
}

} // namespace ka
