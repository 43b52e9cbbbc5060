/*
 * Finds the bump sources behind a selection and turns one of them into a height picture.
 * CollectTargets resolves the picked ids and gathers candidates in a set, which merges sources
 * reached by several routes. CheckTargets judges that set, and ChooseTarget walks it in sorted
 * order until HeightImage yields a picture. Targets hold indices into the document, so they keep
 * their meaning just as long as its models, labels, layers and materials keep their places.
 */
#include "templates/displacement/DisplacementTargets.h"

#include "document/Document.h"
#include "formats/ImageUtilities.h"
#include "materials/RearFlapLayout.h"
#include "model/Label.h"
#include "model/Layer.h"
#include "model/Material.h"
#include "model/Model.h"

#include <QSet>

namespace ka {

namespace {

const Material::ColourSource& BumpChannel(const Material& material)
{
    return material.Source(Material::Bump);
}

QImage FirstTexture(const Material& material)
{
    const Material::ColourSource& channel = BumpChannel(material);
    return channel.texturevector.isEmpty() ? QImage() : channel.texturevector.first();
}

bool LabelUsedByLiveNode(const Model& model, int labelIndex)
{
    for (const Node& node : model.nodes) {
        if (!node.deleted && node.baseArtworkIndex == labelIndex)
            return true;
    }
    return false;
}

// The index check lets callers pass a mesh's materialIndex as it is; a material without a height
// bump adds nothing.
void AddMaterialTarget(const Model& model, int modelIndex, int materialIndex, DisplacementTargetSet& targets)
{
    if (materialIndex >= 0 && materialIndex < model.materials.size() &&
        DisplacementTargets::HasHeightBump(model.materials[materialIndex]))
        targets.insert({DisplacementTarget::MaterialSource, modelIndex, materialIndex, -1, 0});
}

// Ignores an index outside the model's labels, so a node's baseArtworkIndex can be passed as it
// is.
void AddLabelTargets(const Model& model, int modelIndex, int labelIndex, DisplacementTargetSet& targets)
{
    if (labelIndex >= 0 && labelIndex < model.labels.size())
        targets.unite(DisplacementTargets::LabelTargets(model, modelIndex, model.labels[labelIndex], labelIndex, false));
}

} // namespace

bool DisplacementTargets::HasHeightBump(const Material& material)
{
    const Material::ColourSource& channel = BumpChannel(material);
    // The 8-bit height image is what gets sampled: a float texture alone cannot be displaced.
    if (!channel.valid || !channel.textureenabled || FirstTexture(material).isNull())
        return false;
    if (channel.heightmapScale == 0.0f)
        return false;
    return channel.texturetype == 2;
}

// An ordinary label brings its front and back materials as layer -1; base artwork uses the
// material of the mesh that carries it instead, recorded as a material source. Effect layers
// follow in both cases. An ordinary double-sided label with bumps in both materials and one scaled
// effect layer with art on both sides gives four targets, or two with frontOnly.
DisplacementTargetSet DisplacementTargets::LabelTargets(const Model& model, int modelIndex, const Label& label,
                                                        int labelIndex, bool frontOnly)
{
    DisplacementTargetSet targets;
    const bool doubleSided = (label.flags & Label::DoubleSided) && !frontOnly;
    if (!(label.flags & Label::BaseArtwork)) {
        if (HasHeightBump(label.labelFrontMaterial))
            targets.insert({DisplacementTarget::LabelSource, modelIndex, labelIndex, -1, 0});
        if (doubleSided && HasHeightBump(label.labelBackMaterial))
            targets.insert({DisplacementTarget::LabelSource, modelIndex, labelIndex, -1, 1});
    } else {
        // The first live node that carries the label and has a mesh decides, by its first mesh.
        // The break sits outside the range check, so a mesh index past the model's meshes ends the
        // search without a target.
        for (const Node& node : model.nodes) {
            if (node.deleted || node.baseArtworkIndex != labelIndex || node.meshes.isEmpty())
                continue;
            const int mesh = int(node.meshes.first());
            if (mesh < model.meshes.size())
                AddMaterialTarget(model, modelIndex, int(model.meshes[mesh].materialIndex), targets);
            break;
        }
    }
    for (int j = 0; j < label.layers.size(); ++j) {
        const Layer& layer = label.layers[j];
        if (layer.type != Layer::EffectLayer)
            continue;
        // An effect layer needs a non-zero scale and artwork on the side in question. Unlike in
        // HasHeightBump no texture is asked for, because LayerHeightImage makes the height picture
        // from the layer's artwork.
        const float scale = BumpChannel(layer.effectMaterial).heightmapScale;
        if (scale == 0.0f)
            continue;
        if (!layer.frontLayerArt.isEmpty())
            targets.insert({DisplacementTarget::LabelSource, modelIndex, labelIndex, j, 0});
        if (doubleSided && !layer.backLayerArt.isEmpty())
            targets.insert({DisplacementTarget::LabelSource, modelIndex, labelIndex, j, 1});
    }
    return targets;
}

// The results of the ids are united in one set, so picking a node together with its mesh adds
// their common sources once. A null document, or an id that leads to no model, adds nothing.
DisplacementTargetSet DisplacementTargets::CollectTargets(const QSharedPointer<Document>& document,
                                                          const QVector<uint>& selection)
{
    DisplacementTargetSet targets;
    if (!document)
        return targets;
    for (uint id : selection) {
        int type = Document::NoObject;
        int modelIndex = -1;
        int sub = -1;
        document->FindObject(id, &type, &modelIndex, &sub);
        if (modelIndex < 0 || modelIndex >= document->models.size())
            continue;
        const Model& model = document->models[modelIndex];
        switch (type) {
        case Document::ModelObject:
            // A selected model brings in the base artwork labels that a live node uses, then the
            // materials that some node refers to; unused ones are left out.
            for (int l = 0; l < model.labels.size(); ++l) {
                if ((model.labels[l].flags & Label::BaseArtwork) && LabelUsedByLiveNode(model, l))
                    AddLabelTargets(model, modelIndex, l, targets);
            }
            for (int m = 0; m < model.materials.size(); ++m) {
                if (!model.NodeIdsWithMaterial(m).isEmpty())
                    AddMaterialTarget(model, modelIndex, m, targets);
            }
            break;
        case Document::NodeObject: {
            if (sub < 0 || sub >= model.nodes.size())
                break;
            const Node& node = model.nodes[sub];
            if (node.baseArtworkIndex != -1)
                AddLabelTargets(model, modelIndex, node.baseArtworkIndex, targets);
            if (!node.meshes.isEmpty() && int(node.meshes.first()) < model.meshes.size())
                AddMaterialTarget(model, modelIndex, int(model.meshes[int(node.meshes.first())].materialIndex),
                                  targets);
            break;
        }
        case Document::MeshObject: {
            if (sub < 0 || sub >= model.meshes.size())
                break;
            AddMaterialTarget(model, modelIndex, int(model.meshes[sub].materialIndex), targets);
            QVector<int> labels;
            // Several nodes can share a mesh, so their labels are gathered without repeats before
            // the targets are added.
            for (int nodeId : model.NodeIdsWithMesh(sub)) {
                const int n = model.NodeIndexFromId(nodeId);
                const int label = n >= 0 ? model.nodes[n].baseArtworkIndex : -1;
                if (label != -1 && !labels.contains(label))
                    labels.append(label);
            }
            for (int label : labels)
                AddLabelTargets(model, modelIndex, label, targets);
            break;
        }
        case Document::LabelObject:
            if (sub >= 0 && sub < model.labels.size())
                targets.unite(LabelTargets(model, modelIndex, model.labels[sub], sub, true));
            break;
        default:
            break;
        }
    }
    return targets;
}

// Collecting the model indices in a set counts distinct models: targets in models 0, 0 and 3 give
// a size of 2 and so the result 1.
int DisplacementTargets::CheckTargets(const DisplacementTargetSet& targets)
{
    if (targets.isEmpty())
        return 2;
    QSet<int> models;
    for (const DisplacementTarget& target : targets)
        models.insert(target.modelIndex);
    return models.size() > 1 ? 1 : 0;
}

// A material source gives its first bump texture, a label source with layer -1 the first bump
// texture of its front or back material, and other label sources the layer's artwork. Indices that
// no longer fit the document give a null image instead of an access past the end.
QImage DisplacementTargets::HeightImage(const Document& document, const DisplacementTarget& target)
{
    if (target.modelIndex < 0 || target.modelIndex >= document.models.size())
        return QImage();
    const Model& model = document.models[target.modelIndex];
    if (target.kind == DisplacementTarget::MaterialSource) {
        if (target.index < 0 || target.index >= model.materials.size())
            return QImage();
        const QImage image = FirstTexture(model.materials[target.index]);
        int labelIndex = -1;
        // There is no break, so of the nodes using the material the last one with base artwork
        // decides which label's size and layout details are applied. Without such a label the
        // texture is returned as it is.
        for (int nodeId : model.NodeIdsWithMaterial(target.index)) {
            const int n = model.NodeIndexFromId(nodeId);
            if (n >= 0 && model.nodes[n].baseArtworkIndex != -1)
                labelIndex = model.nodes[n].baseArtworkIndex;
        }
        if (labelIndex < 0 || labelIndex >= model.labels.size())
            return image;
        const Label& label = model.labels[labelIndex];
        return RearFlapLayoutImage(label.width, label.height, image, label.artLayoutDetails, false);
    }
    if (target.index < 0 || target.index >= model.labels.size())
        return QImage();
    const Label& label = model.labels[target.index];
    if (target.layerIndex != -1)
        return LayerHeightImage(label, target.layerIndex, target.side);
    return FirstTexture(target.side == 0 ? label.labelFrontMaterial : label.labelBackMaterial);
}

// A target that passed collection can still lack a picture, so the search goes on past null
// images. chosen and image are written together on success and stay untouched when the result is
// false.
bool DisplacementTargets::ChooseTarget(const Document& document, const DisplacementTargetSet& targets,
                                       DisplacementTarget& chosen, QImage& image)
{
    for (const DisplacementTarget& target : OrderedTargets(targets)) {
        const QImage candidate = HeightImage(document, target);
        if (!candidate.isNull()) {
            chosen = target;
            image = candidate;
            return true;
        }
    }
    return false;
}

QImage DisplacementTargets::LayerHeightImage(const Label& label, int layerIndex, int side)
{
    if (layerIndex < 0 || layerIndex >= label.layers.size())
        return QImage();
    if (BumpChannel(label.layers[layerIndex].effectMaterial).heightmapScale == 0.0f) {
        QImage black(1024, 1024, QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }
    const QSizeF size(label.width, label.height);
    const QSize canvas = FitSizeToAspect(size, QSize(1024, 1024));
    QSizeF dotsPerInch(-1, -1);
    QSizeF pixelsPerMillimetre(-1, -1);
    // Derives the pixel density from the label's size and the canvas, so that LayerArtworkImage
    // can scale the artwork's bounds to canvas pixels.
    ComputeResolution(size, canvas, dotsPerInch, pixelsPerMillimetre);
    const QImage layer = LayerArtworkImage(label, layerIndex, canvas,
                                           QPointF(pixelsPerMillimetre.width(), pixelsPerMillimetre.height()), side);
    return RearFlapLayoutImage(float(size.width()), float(size.height()), layer, label.artLayoutDetails, false);
}

QImage DisplacementTargets::LayerArtworkImage(const Label& label, int layerIndex, const QSize& canvas,
                                              const QPointF& pixelsPerMillimetre, int side)
{
    if (layerIndex < 0 || layerIndex >= label.layers.size() || canvas.isEmpty())
        return QImage();
    const Layer& layer = label.layers[layerIndex];
    // The key is made from the side, the layer index and the layer type. A cached picture is
    // stretched over the whole canvas without regard to its aspect ratio, whereas the raster path
    // below places the artwork at its own scaled bounds.
    const auto cached = label.imageCache.constFind(Label::ImageKey(side == 0, layerIndex, layer.type));
    if (cached != label.imageCache.constEnd() && !cached->isNull())
        return cached->scaled(canvas, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const LayerArtwork* art = layer.FindArtwork(0, side != 0);
    if (!art || art->artwork.isEmpty())
        return QImage();
    const QByteArray bytes(art->artwork.constData(), art->artwork.size());
    const QRectF placed = ScaledSize(art->artBounds, float(pixelsPerMillimetre.x()), float(pixelsPerMillimetre.y()));
    const uint background = 0xFF000000u;
    if (art->numcolors == 2)
        return PlaceImageOnCanvas(bytes, int(art->rasterWidth), int(art->rasterHeight), true, placed, canvas.width(),
                                  canvas.height(), label.origArtDirection, label.newArtDirection, background, true);
    return PlaceImageOnCanvas(bytes, int(art->rasterWidth), int(art->rasterHeight), true, placed, canvas.width(),
                              canvas.height(), label.origArtDirection, label.newArtDirection, background);
}

} // namespace ka
