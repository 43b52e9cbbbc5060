#pragma once

#include "model/EditorPdfRecord.h"
#include "model/Layer.h"
#include "model/Material.h"
#include "model/core/Serialise.h"

#include <QColor>
#include <QImage>
#include <QHash>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QVector3D>

#include <functional>
#include <initializer_list>

namespace ka {

class Model;

/// \brief One piece of artwork placed on a model: a printed rectangle (a label, a sleeve, a
/// carton's printed face) with its size, its stack of layers, the materials of its two faces,
/// where it sits on the model's surface, and what the artwork editors, templates and renderers
/// attach to it.
///
/// Models keep their labels by value and store them after their nodes and meshes, so the origin's
/// node and mesh and the valid nodes are stored as positions through the serialise id table. The
/// identifier is fresh in every run and never stored; copies keep it, CopyAsNew gives a new one.
class Label : public Serialise
{
public:
    /// Bits of flags (other bits are kept and stored unchanged).
    enum Flag : qint32 {
        /// Carries a model's base artwork: no "Cutout" layer, the artwork layer marked as base.
        BaseArtwork = 0x01,
        /// Both bits mark a shrink label.
        ShrinkA = 0x02,
        ShrinkB = 0x04,
        DoubleSided = 0x08,
        /// Left out of the shrink membranes a model stores.
        NotInMembranes = 0x10,
        /// A shrink sleeve whose membrane the model builds around the label's nodes.
        ShrinkSleeve = 0x20,
    };

    /// \brief The point of one face of a mesh on which the label is centred.
    ///
    /// In memory node and mesh are identifiers (0 for none); in files they are positions in the
    /// model, where 0 also stands for the first node or mesh (the label's reader resolves that).
    class Origin : public Serialise
    {
    public:
        /// Not valid, on no node and no mesh.
        Origin() = default;
        /// A valid origin.
        Origin(uint node, uint mesh, int face, float b0, float b1, float b2);
        Origin(const Origin& other) = default;
        Origin& operator=(const Origin& other) = default;

        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;

        /// Every member, floats exactly.
        bool operator==(const Origin& other) const;
        bool operator!=(const Origin& other) const { return !(*this == other); }

        /// The origin names a real face point; otherwise the label has not been placed yet.
        bool valid = false;
        quint32 node = 0;
        quint32 mesh = 0;
        /// Index of the face in the mesh's face array.
        qint32 face = 0;
        /// Barycentric weights of the face's three corners.
        float b0 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
    };

    /// One optional-content layer of the label's PDF artwork.
    class LabelPDFLayerInfo : public Serialise
    {
    public:
        LabelPDFLayerInfo() = default;
        LabelPDFLayerInfo(const LabelPDFLayerInfo& other) = default;
        LabelPDFLayerInfo& operator=(const LabelPDFLayerInfo& other) = default;

        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;

        bool operator==(const LabelPDFLayerInfo& other) const { return name == other.name && isOn == other.isOn; }
        bool operator!=(const LabelPDFLayerInfo& other) const { return !(*this == other); }

        QString name = QStringLiteral("unknown");
        bool isOn = false;
    };

    /// \brief What the PDF editor and the artwork-editor link know of the label's PDF artwork.
    class LabelPDFMetaData : public Serialise
    {
    public:
        LabelPDFMetaData() = default;
        /// From the artwork editors' record: layer names decoded from UTF-8, the rest one to one.
        explicit LabelPDFMetaData(const EditorPdfRecord& record);
        LabelPDFMetaData(const LabelPDFMetaData& other) = default;
        LabelPDFMetaData& operator=(const LabelPDFMetaData& other) = default;

        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;

        bool operator==(const LabelPDFMetaData& other) const;
        bool operator!=(const LabelPDFMetaData& other) const { return !(*this == other); }

        /// The PDF's optional-content layers in document order.
        QVector<LabelPDFLayerInfo> pdflayers;
        /// Where the PDF editor put the front and the back page.
        float xPos = 0.0f;
        float yPos = 0.0f;
        float xBackPos = 0.0f;
        float yBackPos = 0.0f;
        bool overprintIsActive = false;
        bool mirrorOutput = false;
        /// The other members mean something.
        bool hasPdfMetaData = false;
        /// Index into pdflayers of the layer holding the cut line; -1 none.
        qint32 cutLayerIndex = -1;
    };

    /// \brief The layout numbers a template gives to the label's artwork; held and stored here,
    /// filled and read by the templates, the material baking and the ray tracer.
    class LayoutDetails : public Serialise
    {
    public:
        LayoutDetails() = default;
        LayoutDetails(const LayoutDetails& other) = default;
        LayoutDetails& operator=(const LayoutDetails& other) = default;

        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;

        bool operator==(const LayoutDetails& other) const;
        bool operator!=(const LayoutDetails& other) const { return !(*this == other); }

        float rearFlapSize = 0.0f;
        /// Set by the templates and stored unchanged.
        qint32 rearFlapType = 0;
        float rearFlapOffset = 0.0f;
        float artworkHeightOffset = 0.0f;
        float templateWidth = 0.0f;
        float templateHeight = 0.0f;
        float templateDepth = 0.0f;
        float longLapSize = 0.0f;
    };

    /// "New Label", 40 by 40 millimetres, no layers, with a new identifier.
    Label();
    /// A label with its "Artwork" layer and, unless flags has BaseArtwork, its "Cutout" layer, and
    /// white front and back materials named after it.
    Label(const QString& name, const int& flags, float width, float height);
    /// Every member and the identifier, but no cached images and no legacy placement.
    Label(const Label& other);
    /// As the copy constructor; the cached images are dropped (they belong to the replaced
    /// artwork), the legacy placement is kept.
    Label& operator=(const Label& other);

    /// Assigns other, then takes a new identifier for the label and each of its layers.
    void CopyAsNew(const Label& other);

    /// Content equality; the identifier, the shrink offset, the editor documents, the PDF
    /// metadata, the visibility, the colour adjustments and what is cached are not compared.
    bool operator==(const Label& other) const;
    bool operator!=(const Label& other) const { return !(*this == other); }

    /// Reads the label, honouring the older flag keys, placement keys and layout keys. Call while
    /// the serialise id table holds the model being read.
    void Read(DocumentReader& reader) override;
    /// Writes the label; the save option "noartwork" leaves out the editor documents. Call while
    /// the serialise id table holds the model being written.
    void Write(DocumentWriter& writer) const override;

    /// Replaces pdfMetaData with what the artwork editors report.
    void SetPdfMetaDataFromEditor(const EditorPdfRecord& record);
    /// pdfMetaData for the artwork editors (layer names as UTF-8).
    EditorPdfRecord PdfMetaDataForEditor() const;

    // Placement and identifier operations (LabelOperations.cpp).
    /// Replaces validNodes, sorted ascending.
    void SetValidNodes(const QVector<uint>& nodeIds);
    /// The key under which the model keeps the label's shrink membrane; never cached.
    quint32 ContentHash() const;
    /// Replaces the valid nodes and the origin's node and mesh that are keys of map.
    void RemapIds(const QHash<uint, uint>& map);
    /// Brings a label read from an archive of that version up to date: a legacy centre becomes
    /// an origin on the model's surface, and an old world-space up moves into the node's space.
    void UpgradePlacement(Model& model, int version);

    // Layers, artwork, size and colour, with the image cache kept in step (LabelOperations.cpp).
    /// Layer field of the two image-cache slots that depend on all effect layers of a side.
    static constexpr int kWholeLabelSlotA = 0xFFFF;
    static constexpr int kWholeLabelSlotB = 0xFFFE;
    /// Image-cache key: bit 31 the front, bits 8 to 23 the layer index (or a whole-label slot),
    /// bits 0 to 7 the layer type (0 for a whole-label slot).
    static quint32 ImageKey(bool front, int layerIndex, int type);

    /// The first layer named "Artwork"; null when none.
    Layer* ArtworkLayer();
    const Layer* ArtworkLayer() const;
    /// The first layer with that identifier; null when none.
    Layer* FindLayer(quint32 layerId);
    const Layer* FindLayer(quint32 layerId) const;
    /// Puts the layer on top (index 0).
    void AddLayer(const Layer& layer);
    /// Inserts at index 0 to the layer count (the count appends); false, changing nothing,
    /// outside that range.
    bool InsertLayer(int index, const Layer& layer);
    /// What RemoveLayer took out: the layer, the index it had and the cached images that went with
    /// it (its own, and the whole-label slots when it is an effect layer).
    struct TakenLayer
    {
        Layer layer;
        int index = -1;
        QMap<quint32, QImage> images;
    };
    /// False when no layer has that identifier; taken (when given) receives what went.
    bool RemoveLayer(quint32 layerId, TakenLayer* taken = nullptr);
    /// Puts back exactly what RemoveLayer took: the layer at its index, the layers below it with
    /// their images one lower again, and its images, which are of this data again. False, changing
    /// nothing, for an index outside 0 to the layer count.
    bool RestoreLayer(const TakenLayer& taken);
    /// Exchanges two layers and their cached images; false, changing nothing, when an index is
    /// outside the list (true at once when both are the same).
    bool SwapLayers(int a, int b);
    /// Exchanges the cached images of two keys; a single image moves to the other key.
    void SwapLayerImages(quint32 keyA, quint32 keyB);

    /// Gives the rasters to the layer at index for the side (0 the front, other values the back)
    /// and drops the images made from the old ones; new front cut-out artwork sets the clip region
    /// from its bounds. An index outside the list does nothing.
    void SetLayerArtwork(const QVector<EditorArtworkRecord>& rasters, int layerIndex, int side);
    /// Empties one side's artwork of every layer with that identifier and drops its images.
    void ClearLayerArtwork(quint32 layerId, bool front);
    /// Empties the front artwork of every cut-out layer; the label is no longer clipped.
    void ClearCutouts();
    /// Empties the back artwork of every "Artwork" layer and drops every back image.
    void ClearBackArtwork();
    /// Replaces the outside editor's document of one side.
    void SetArtworkFile(const QVector<unsigned char>& bytes, bool back, float version, int source);

    /// A bent label (originalWidth and bendAmount not 0) keeps its size in originalWidth and
    /// originalHeight; others in width and height.
    void SetWidth(float value);
    void SetHeight(float value);
    float GetWidth() const;
    float GetHeight() const;
    /// Stores width and height directly, whatever the bend.
    void SetSize(float newWidth, float newHeight);
    void SetRotation(float value);
    void SetOverlapRight(bool value);

    /// Colour adjustments; each drops the adjusted images of the artwork layers.
    void SetBrightness(float value);
    void SetContrast(float value);
    void SetSaturation(float value);
    void SetHue(float value);

    /// Hash of the placement members, cached until one of them changes.
    quint32 PlacementHash();

    quint32 id;
    QString name = QStringLiteral("New Label");
    qint32 flags = 0;
    qint32 shrinkOffset = 0;
    QVector<float> horizGuides;
    QVector<float> vertGuides;
    QVector<float> cartonGuides;
    QVector<float> shrinkGuides;
    Material labelFrontMaterial{false, false};
    Material labelBackMaterial{false, false};
    /// Spot colours of the artwork by colour name.
    QMap<QString, QColor> spotList;
    quint32 placementHash = 0;
    bool placementHashValid = false;
    /// Raw bytes of the outside editors' documents of the two sides.
    QVector<unsigned char> frontAIFile;
    QVector<unsigned char> backAIFile;
    float aiFileVersion = 0.0f;
    /// Where the artwork came from (values of the artwork-editor link and the PDF editor).
    qint32 artSource = 0;
    float gapJumpingDistance = 0.0f;
    float bendAmount = 0.0f;
    float bendNudge = 0.0f;
    /// The unbent size of a bent label.
    float originalWidth = 0.0f;
    float originalHeight = 0.0f;
    qint32 origArtDirection = 0;
    qint32 newArtDirection = 0;
    LayoutDetails artLayoutDetails;
    /// Images derived from the layers; never stored, never copied. A cache: the material baking
    /// fills it while it reads the label.
    mutable QMap<quint32, QImage> imageCache;
    LabelPDFMetaData pdfMetaData;
    /// Millimetres.
    float width = 40.0f;
    float height = 40.0f;
    float rotation = 0.0f;
    /// The part kept by the cut-out, in fractions of width and height; all zero: no clipping.
    QRectF clipregion;
    Origin origin;
    /// The label's up direction in the space of the origin's node.
    QVector3D up;
    bool overlapRight = true;
    /// Identifiers of the nodes the label may extend over.
    QVector<quint32> validNodes;
    /// Placement of files from before origins, read only; the model places such labels later.
    QVector3D centre;
    QVector3D centrenormal;
    /// Index 0 on top.
    QVector<Layer> layers;
    /// Display state set by the docks.
    qint32 visibility = 1;
    float brightness = 0.0f;
    float contrast = 1.0f;
    float saturation = 1.0f;
    float hue = 0.0f;

private:
    // Every member but the identifier, the image cache and the legacy placement.
    void CopyContent(const Label& other);
    // Rebuilds the image cache with each layer index moved to what newIndex gives (-1 drops the
    // entry); the whole-label slots keep their keys.
    void RenumberImages(const std::function<int(int)>& newIndex);
    void DropWholeLabelImages();
    void DropWholeLabelImages(bool front);
    void DropLayerImages(bool front, int layerIndex, std::initializer_list<int> types);
    void DropArtworkAdjustments();
    void SetClipRegion(const QRectF& region);
};

} // namespace ka
