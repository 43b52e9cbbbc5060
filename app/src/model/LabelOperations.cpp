// The label operations that follow the label's model (valid nodes, the membrane key, identifier
// remapping after a model copy, the upgrade of labels from old files) and the edits of layers,
// artwork, size and colour that keep the image cache and the placement hash in step.

#include "model/Label.h"

#include "model/core/Hash.h"
#include "model/Model.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ka {

namespace {

constexpr quint32 kImageFrontBit = 0x80000000u;

int ImageKeyLayer(quint32 key)
{
    return int((key >> 8) & 0xFFFFu);
}

} // namespace

void Label::SetValidNodes(const QVector<uint>& nodeIds)
{
    validNodes = nodeIds;
    std::sort(validNodes.begin(), validNodes.end());
}

quint32 Label::ContentHash() const
{
    QVector<uint> key = validNodes;
    key.append(flags & ShrinkSleeve ? 1u : 2u);
    quint32 gapBits = 0;
    std::memcpy(&gapBits, &gapJumpingDistance, sizeof gapBits);
    key.append(gapBits);
    return HashIntVector(key);
}

void Label::RemapIds(const QHash<uint, uint>& map)
{
    for (quint32& node : validNodes)
        node = map.value(node, node);
    const Origin before = origin;
    origin.node = map.value(origin.node, origin.node);
    origin.mesh = map.value(origin.mesh, origin.mesh);
    // The placement hash covers the origin's identifiers.
    if (origin != before)
        placementHashValid = false;
}

void Label::UpgradePlacement(Model& model, int version)
{
    if (!origin.valid) {
        const QList<SegmentHit*> hits =
            model.RayIntersect(centre + centrenormal, centre - centrenormal, Model::NoOverrides(), 3);
        const auto nearest = std::min_element(hits.begin(), hits.end(),
                                              [](const SegmentHit* a, const SegmentHit* b) { return a->t < b->t; });
        if (nearest != hits.end()) {
            const SegmentHit& hit = **nearest;
            origin = Origin(uint(hit.nodeId), uint(hit.meshId), hit.faceIndex, hit.weights[0], hit.weights[1],
                            hit.weights[2]);
            placementHashValid = false;
        }
        qDeleteAll(hits);
    }
    if (version > 1)
        return;
    // Old files kept up in world space: move it into the space of the origin's node.
    QMatrix4x4 toWorld;
    int index = model.NodeIndexFromId(int(origin.node));
    for (int guard = 0; index >= 0 && index < model.nodes.size() && guard <= model.nodes.size(); ++guard) {
        toWorld = model.nodes[index].transformation * toWorld;
        index = model.nodes[index].parent;
    }
    up = QMatrix4x4(toWorld.inverted().normalMatrix()).mapVector(up).normalized();
}

quint32 Label::ImageKey(bool front, int layerIndex, int type)
{
    return (front ? kImageFrontBit : 0u) | ((quint32(layerIndex) & 0xFFFFu) << 8) | (quint32(type) & 0xFFu);
}

void Label::RenumberImages(const std::function<int(int)>& newIndex)
{
    QMap<quint32, QImage> renumbered;
    for (auto it = imageCache.constBegin(); it != imageCache.constEnd(); ++it) {
        const int layer = ImageKeyLayer(it.key());
        if (layer == kWholeLabelSlotA || layer == kWholeLabelSlotB) {
            renumbered.insert(it.key(), it.value());
            continue;
        }
        const int moved = newIndex(layer);
        if (moved >= 0)
            renumbered.insert((it.key() & 0xFF0000FFu) | (quint32(moved & 0xFFFF) << 8), it.value());
    }
    imageCache = renumbered;
}

void Label::DropWholeLabelImages()
{
    DropWholeLabelImages(true);
    DropWholeLabelImages(false);
}

void Label::DropWholeLabelImages(bool front)
{
    imageCache.remove(ImageKey(front, kWholeLabelSlotA, 0));
    imageCache.remove(ImageKey(front, kWholeLabelSlotB, 0));
}

void Label::DropLayerImages(bool front, int layerIndex, std::initializer_list<int> types)
{
    for (int type : types)
        imageCache.remove(ImageKey(front, layerIndex, type));
}

void Label::DropArtworkAdjustments()
{
    for (int i = 0; i < layers.size(); ++i) {
        if (layers[i].type != Layer::ArtworkLayer)
            continue;
        DropLayerImages(true, i, {Layer::ArtworkLayer});
        DropLayerImages(false, i, {Layer::ArtworkLayer});
    }
}

void Label::SetClipRegion(const QRectF& region)
{
    if (region == clipregion)
        return;
    clipregion = region;
    placementHashValid = false;
}

Layer* Label::ArtworkLayer()
{
    // Through the non-const list: a list shared with a copy of the label is detached first.
    for (Layer& layer : layers) {
        if (layer.name == QLatin1String("Artwork"))
            return &layer;
    }
    return nullptr;
}

const Layer* Label::ArtworkLayer() const
{
    for (const Layer& layer : layers) {
        if (layer.name == QLatin1String("Artwork"))
            return &layer;
    }
    return nullptr;
}

Layer* Label::FindLayer(quint32 layerId)
{
    for (Layer& layer : layers) {
        if (layer.id == layerId)
            return &layer;
    }
    return nullptr;
}

const Layer* Label::FindLayer(quint32 layerId) const
{
    for (const Layer& layer : layers) {
        if (layer.id == layerId)
            return &layer;
    }
    return nullptr;
}

void Label::AddLayer(const Layer& layer)
{
    InsertLayer(0, layer);
}

bool Label::InsertLayer(int index, const Layer& layer)
{
    if (index < 0 || index > layers.size())
        return false;
    layers.insert(index, layer);
    RenumberImages([index](int old) { return old < index ? old : old + 1; });
    if (layer.type == Layer::EffectLayer)
        DropWholeLabelImages();
    return true;
}

bool Label::RemoveLayer(quint32 layerId, TakenLayer* taken)
{
    int index = -1;
    for (int i = 0; i < layers.size() && index < 0; ++i) {
        if (layers[i].id == layerId)
            index = i;
    }
    if (index < 0)
        return false;
    const bool effect = layers[index].type == Layer::EffectLayer;
    if (taken) {
        *taken = {layers[index], index, {}};
        for (auto it = imageCache.constBegin(); it != imageCache.constEnd(); ++it) {
            const int layer = ImageKeyLayer(it.key());
            if (layer == index || (effect && (layer == kWholeLabelSlotA || layer == kWholeLabelSlotB)))
                taken->images.insert(it.key(), it.value());
        }
    }
    if (effect)
        DropWholeLabelImages();
    RenumberImages([index](int old) { return old < index ? old : old == index ? -1 : old - 1; });
    layers.remove(index);
    return true;
}

bool Label::RestoreLayer(const TakenLayer& taken)
{
    const int index = taken.index;
    if (index < 0 || index > layers.size())
        return false;
    layers.insert(index, taken.layer);
    RenumberImages([index](int old) { return old < index ? old : old + 1; });
    // Whole-label images made while an effect layer was out are not of this label; those it had
    // when the layer went are again.
    if (taken.layer.type == Layer::EffectLayer)
        DropWholeLabelImages();
    for (auto it = taken.images.constBegin(); it != taken.images.constEnd(); ++it)
        imageCache.insert(it.key(), it.value());
    return true;
}

bool Label::SwapLayers(int a, int b)
{
    if (a == b)
        return true;
    if (a < 0 || b < 0 || a >= layers.size() || b >= layers.size())
        return false;
    for (bool front : {true, false}) {
        for (int type = 0; type <= 0xFF; ++type)
            SwapLayerImages(ImageKey(front, a, type), ImageKey(front, b, type));
    }
    std::swap(layers[a], layers[b]);
    return true;
}

void Label::SwapLayerImages(quint32 keyA, quint32 keyB)
{
    const auto a = imageCache.find(keyA);
    const auto b = imageCache.find(keyB);
    if (a != imageCache.end() && b != imageCache.end()) {
        std::swap(a.value(), b.value());
    } else if (a != imageCache.end()) {
        imageCache.insert(keyB, a.value());
        imageCache.remove(keyA);
    } else if (b != imageCache.end()) {
        imageCache.insert(keyA, b.value());
        imageCache.remove(keyB);
    }
}

void Label::SetLayerArtwork(const QVector<EditorArtworkRecord>& rasters, int layerIndex, int side)
{
    if (layerIndex < 0 || layerIndex >= layers.size())
        return;
    Layer& layer = layers[layerIndex];
    layer.SetArtwork(rasters, side);
    const bool front = side == 0;
    // The clip region is the cut-out's: artwork of other layers or of the back leaves it, so a
    // refreshed artwork layer does not lose the cut-out.
    if (front && layer.type == Layer::CutoutLayer) {
        if (layer.frontLayerArt.isEmpty()) {
            SetClipRegion(QRectF());
        } else {
            const QRectF& bounds = layer.frontLayerArt.first().artBounds;
            SetClipRegion(QRectF(bounds.x() / width, bounds.y() / height, bounds.width() / width,
                                 bounds.height() / height));
        }
    }
    if (layer.type == Layer::EffectLayer)
        DropWholeLabelImages(front);
    DropLayerImages(front, layerIndex, {Layer::EffectLayer, Layer::ArtworkLayer, Layer::CutoutLayer});
}

void Label::ClearLayerArtwork(quint32 layerId, bool front)
{
    for (int i = 0; i < layers.size(); ++i) {
        Layer& layer = layers[i];
        if (layer.id != layerId)
            continue;
        (front ? layer.frontLayerArt : layer.backLayerArt).clear();
        if (layer.type == Layer::CutoutLayer) {
            DropLayerImages(front, i, {Layer::CutoutLayer});
            if (front)
                SetClipRegion(QRectF());
            continue;
        }
        DropLayerImages(front, i, {Layer::EffectLayer, Layer::ArtworkLayer});
        if (layer.type == Layer::EffectLayer)
            DropWholeLabelImages(front);
    }
}

void Label::ClearCutouts()
{
    for (int i = 0; i < layers.size(); ++i) {
        if (layers[i].type != Layer::CutoutLayer)
            continue;
        layers[i].frontLayerArt.clear();
        DropLayerImages(true, i, {Layer::CutoutLayer});
        SetClipRegion(QRectF());
    }
}

void Label::ClearBackArtwork()
{
    for (Layer& layer : layers) {
        if (layer.name == QLatin1String("Artwork"))
            layer.backLayerArt.clear();
    }
    for (auto it = imageCache.begin(); it != imageCache.end();) {
        if (it.key() & kImageFrontBit)
            ++it;
        else
            it = imageCache.erase(it);
    }
}

void Label::SetArtworkFile(const QVector<unsigned char>& bytes, bool back, float version, int source)
{
    (back ? backAIFile : frontAIFile) = bytes;
    aiFileVersion = version;
    artSource = source;
}

void Label::SetWidth(float value)
{
    (originalWidth != 0.0f && bendAmount != 0.0f ? originalWidth : width) = value;
    placementHashValid = false;
}

void Label::SetHeight(float value)
{
    (originalHeight != 0.0f && bendAmount != 0.0f ? originalHeight : height) = value;
    placementHashValid = false;
}

float Label::GetWidth() const
{
    return originalWidth != 0.0f && bendAmount != 0.0f ? originalWidth : width;
}

float Label::GetHeight() const
{
    return originalHeight != 0.0f && bendAmount != 0.0f ? originalHeight : height;
}

void Label::SetSize(float newWidth, float newHeight)
{
    width = newWidth;
    height = newHeight;
    placementHashValid = false;
}

void Label::SetRotation(float value)
{
    rotation = value;
    placementHashValid = false;
}

void Label::SetOverlapRight(bool value)
{
    if (overlapRight == value)
        return;
    overlapRight = value;
    placementHashValid = false;
}

void Label::SetBrightness(float value)
{
    brightness = value;
    DropArtworkAdjustments();
}

void Label::SetContrast(float value)
{
    contrast = value;
    DropArtworkAdjustments();
}

void Label::SetSaturation(float value)
{
    saturation = value;
    DropArtworkAdjustments();
}

void Label::SetHue(float value)
{
    hue = value;
    DropArtworkAdjustments();
}

quint32 Label::PlacementHash()
{
    if (placementHashValid)
        return placementHash;
    const std::array<float, 14> values = {
        float(origin.node),
        float(origin.mesh),
        float(origin.face),
        origin.b0,
        origin.b1,
        origin.b2,
        width,
        height,
        rotation,
        float(clipregion.left()),
        float(clipregion.top()),
        float(double(clipregion.left()) + double(clipregion.width())),
        float(double(clipregion.top()) + double(clipregion.height())),
        overlapRight ? 1.0f : 0.0f,
    };
    // Floats as they lie in memory, little-endian on every platform the program runs on.
    placementHash = HashBytes(values.data(), int(sizeof(float) * values.size()));
    placementHashValid = true;
    return placementHash;
}

} // namespace ka
