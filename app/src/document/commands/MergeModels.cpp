#include "document/commands/MergeModels.h"

#include "document/Document.h"

#include <QIcon>

namespace ka {

MergeModels::MergeModels(const QSharedPointer<Document>& document, const QVector<Model>& models, const QString& name)
    : DocCmd(document, nullptr), m_models(models), m_name(name)
{
    setText(UndoText("Merge Models"));
}

void MergeModels::redo()
{
    Run([this] {
        if (!m_made) {
            m_merged = Model(m_models, m_name, QIcon(QStringLiteral(":/resources/model.png")), nullptr);
            m_made = true;
        }
        m_removedIndices.clear();
        m_keyFrames.clear();
        m_removed.clear();
        m_shelves.clear();
        m_timeLineBefore = document->timeLine.Elements();
        for (const Model& source : qAsConst(m_models)) {
            Model removed;
            int index = -1;
            QVector<TimeLineElement> keyFrames;
            QVector<ShelfData> shelves;
            document->TakeModel(uint(source.Id()), removed, &index, &keyFrames, &shelves);
            m_shelves.append(shelves);
            m_removedIndices.append(index);
            m_keyFrames.append(keyFrames);
            m_removed.append(removed);
        }
        document->AddModel(m_merged, &m_mergedIndex);
        Q_EMIT document->modelChanged();
    });
}

void MergeModels::undo()
{
    Run([this] {
        int index = -1;
        document->ModelIndexById(uint(m_merged.Id()), &index);
        if (index >= 0)
            document->RemoveModel(uint(index));
        for (int i = m_models.size() - 1; i >= 0; --i) {
            // A source that was not in the document when the merge ran stays out.
            if (i >= m_removedIndices.size() || m_removedIndices[i] < 0)
                continue;
            Model copy = m_removed[i];
            int at = m_removedIndices[i];
            document->ReinsertModel(copy, &at, {}, &m_shelves[i]);
        }
        // The key frames go back as the list was: added again one by one they would go behind
        // others of the same time.
        document->RestoreTimeLineElements(m_timeLineBefore);
        Q_EMIT document->modelChanged();
    });
}

} // namespace ka
