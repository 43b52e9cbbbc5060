#include "document/commands/RemoveLayer.h"

namespace ka {

RemoveLayer::RemoveLayer(const QSharedPointer<Document>& document, uint labelId, const QString& name, int type)
    : DocCmd(document, nullptr), m_labelId(labelId), m_name(name), m_type(type)
{
    setText(UndoText("Remove Layer"));
}

RemoveLayer::RemoveLayer(const QSharedPointer<Document>& document, uint labelId, uint layerId)
    : DocCmd(document, nullptr), m_labelId(labelId), m_layerId(layerId)
{
    setText(UndoText("Remove Layer"));
}

void RemoveLayer::redo()
{
    Run([this] {
        m_removed.clear();
        m_spotsBefore = document->LabelSpotList(m_labelId);
        if (m_layerId != 0) {
            Document::RemovedLayer removed;
            if (document->RemoveLayerById(m_labelId, m_layerId, &removed))
                m_removed.append(removed);
            return;
        }
        document->RemoveLayer(m_labelId, m_name, m_type, m_removed);
    });
}

void RemoveLayer::undo()
{
    // Last removed first: each index is the one its layer had when it went, and its cached images
    // come back with it.
    Run([this] {
        for (int i = m_removed.size() - 1; i >= 0; --i)
            document->RestoreLayer(m_labelId, m_removed[i]);
        // The artwork's renderer, told of the removal, may have read the label's spot colours
        // again from the artwork: the label gets back those it had.
        if (!m_removed.isEmpty() && document->LabelSpotList(m_labelId) != m_spotsBefore)
            document->SetLabelSpotList(m_labelId, m_spotsBefore, false);
    });
}

} // namespace ka
