#pragma once

#include "model/EditorArtworkRecord.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QVector>

namespace ka {

class Document;

// Interim: the document's label and layer operations are not built yet. These stand in for the
// few that the primitives and the artwork-editor exchange call, under the operations' names and
// with their arguments, doing only what each notes; the document's own replace them one for one.
namespace interim {

/// A label with a fresh identifier appended to the model (no unique base-artwork name, no
/// placement); labelAdded. 0 for a bad model index.
uint AddLabel(Document& document, int modelIndex, const QString& name, int flags, const QVector<uint>& validNodes,
              float width, float height, float gapJumpingDistance, float templateWidth, float templateHeight,
              const QVector<float>& cartonGuides);
/// One side's rasters of every layer with that identifier in the first label with labelId.
void SetLayerArtwork(Document& document, uint labelId, uint layerId, const QVector<EditorArtworkRecord>& artwork,
                     bool front);
void ClearLayerArtwork(Document& document, uint layerId, bool front);
void SetLabelArtworkFile(Document& document, float version, uint labelId, const QVector<unsigned char>& bytes,
                         int side, int artSource);
/// Replaces or merges into the spot colours; effect layers whose colour is gone stay.
void SetLabelSpotList(Document& document, uint labelId, const QMap<QString, QColor>& spots, bool merge);
QMap<QString, QColor> LabelSpotList(const Document& document, uint labelId);

} // namespace interim

} // namespace ka
