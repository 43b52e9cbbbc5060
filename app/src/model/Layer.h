#pragma once

#include "model/EditorArtworkRecord.h"
#include "model/LayerArtwork.h"
#include "model/Material.h"
#include "model/core/Serialise.h"

#include <QColor>
#include <QString>
#include <QVector>

namespace ka {

/// \brief One layer of a label: the artwork rasters of the label's front and back faces and, for
/// an effect layer, the material applied where the layer's artwork or a spot colour covers it.
///
/// Every label has an "Artwork" layer and, unless it carries base artwork, a "Cutout" layer; the
/// user adds effect layers. The identifier is fresh in every run and never stored.
class Layer : public Serialise
{
public:
    enum LayerType : qint32 { Undefined = 0, ArtworkLayer = 1, EffectLayer = 2, CutoutLayer = 3 };
    /// Bits of flags.
    enum Flag : quint32 {
        /// The ray tracer leaves the effect out.
        NoRayTrace = 0x01,
    };

    /// "Undefined", type 0, with a new identifier.
    Layer();
    /// A named layer of that type with a new identifier.
    Layer(const QString& name, int type);
    Layer(const Layer& other) = default;
    Layer& operator=(const Layer& other) = default;

    /// The stored members; the identifier is the one the layer got when it was constructed.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The layer's own description and its effect; the identifier, visibility, lock and the
    /// rasters are not compared.
    bool operator==(const Layer& other) const;
    bool operator!=(const Layer& other) const { return !(*this == other); }

    /// Replaces the rasters of one face: side 0 the front, any other value the back.
    void SetArtwork(const QVector<EditorArtworkRecord>& rasters, int side);
    /// The first raster of that rendition on the front (back false) or the back; null when none.
    const LayerArtwork* FindArtwork(int renderType, bool back) const;

    QString name = QStringLiteral("Undefined");
    qint32 type = Undefined;
    /// Identifies the layer in the running program; carried by copies, given anew by
    /// ka::Label::CopyAsNew.
    quint32 id;
    bool visible = true;
    bool locked = false;
    QVector<LayerArtwork> frontLayerArt;
    QVector<LayerArtwork> backLayerArt;
    /// The artwork layer of a base-artwork label.
    bool isBaseArtworkLayer = false;
    /// The spot colour of the label's artwork whose coverage masks the effect, and its colour.
    QString spotMaskName = QStringLiteral("");
    QColor spotMaskColor;
    Material effectMaterial{false, false};
    quint32 flags = 0;
    float effectOpacity = 1.0f;
};

} // namespace ka
