#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace ka {

class ByteBuffer;
class Document;

// Interim: the document's label exchange with the artwork editors is not built yet. These stand in
// for its operations under their names and contracts, doing only what is noted on each; the link
// calls nothing else, so the document's own operations replace them one for one.

/// Appends a label packet of the document's visible labels, built with its editor version pair.
/// Interim: each label's name, size, id, flags 8 and 1, guides, editor files and their version,
/// bend and original size, visibility code and layer descriptions; no spot colours or PDF fields.
bool WriteLabelDataSet(const Document& document, ByteBuffer& buffer, bool afterNewLabel);
/// Rewinds, reads a packet with the document's version pair and applies it. Interim: only each
/// layer's front and back artwork (layer by id, or by name and type for id 0) and the editor files;
/// reports "Artwork updated successfully" or "No Artwork sent from %1", then emits
/// allLabelMaterialsChanged() and aISaveDataUpdated().
void UpdateArtworkFromEditor(Document& document, ByteBuffer& buffer, const QString& editorName, int artSource,
                             bool silent);
/// Reads a packet from the buffer's position and returns its record count. Interim: adds no label,
/// so newLabelId stays as it is.
int AddLabelsFromEditor(Document& document, ByteBuffer& buffer, uint* newLabelId, int artSource);
/// Interim: no distortion envelope is computed; points stay empty.
void LabelDistortionGrid(const Document& document, uint labelId, uint columns, uint rows, const QRectF& area,
                         int style, const float& scale, QVector<QPointF>& points);

} // namespace ka
