#pragma once

#include "templates/displacement/DisplacementTarget.h"

#include <QImage>
#include <QPointF>
#include <QSharedPointer>
#include <QSize>
#include <QVector>

namespace ka {

class Document;
class Label;
class Material;
class Model;

/// \brief What the bump displacement template can displace in a selection, and the height image
/// of each source.
///
/// The render view collects and checks the targets of a drop before it opens the dialog; the
/// dialog takes its height image from here. Nothing here reports errors: ids that resolve to
/// nothing contribute nothing, a source without a usable picture gives a null image.
class DisplacementTargets
{
public:
    /// The targets of the selected models, nodes, meshes and labels. A label picked directly
    /// contributes only its front; its model, node or mesh contributes the back of a
    /// double-sided label too.
    static DisplacementTargetSet CollectTargets(const QSharedPointer<Document>& document,
                                                const QVector<uint>& selection);
    static DisplacementTargetSet LabelTargets(const Model& model, int modelIndex, const Label& label, int labelIndex,
                                              bool frontOnly);
    /// A valid, enabled height-map texture (type 2) with a scale other than 0.
    static bool HasHeightBump(const Material& material);
    /// 2 for no targets, 1 when they span several models, 0 when they belong to one.
    static int CheckTargets(const DisplacementTargetSet& targets);

    /// The grey-scale picture whose values become heights; null when the source has none.
    static QImage HeightImage(const Document& document, const DisplacementTarget& target);
    /// The first target in the defined order whose height image is not null, with that image;
    /// false when none gives one.
    static bool ChooseTarget(const Document& document, const DisplacementTargetSet& targets,
                             DisplacementTarget& chosen, QImage& image);

    /// An effect layer's height image on a canvas of the label's aspect, 1024 pixels on its longer
    /// side: black where the layer has no artwork, all black (1024 x 1024) when its scale is 0.
    static QImage LayerHeightImage(const Label& label, int layerIndex, int side);
    /// The layer's adjusted picture from the label's cache, or its rendition-0 raster placed on an
    /// opaque black canvas; null when the layer has neither.
    static QImage LayerArtworkImage(const Label& label, int layerIndex, const QSize& canvas,
                                    const QPointF& pixelsPerMillimetre, int side);
};

} // namespace ka
