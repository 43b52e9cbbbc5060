#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"
#include "scene/ShelfData.h"
#include "scene/TimeLineElement.h"

#include <QString>
#include <QVector>

namespace ka {

/// Merges models into one new model appended to the list ("Merge Models"); undo takes the merged
/// model out and puts every source back, as the merge took it out, at its former position with its
/// key frames. The merged
/// model is made at the first redo; later redos append that same model, identifiers included.
class MergeModels : public DocCmd
{
public:
    MergeModels(const QSharedPointer<Document>& document, const QVector<Model>& models, const QString& name);
    void redo() override;
    void undo() override;

private:
    QVector<Model> m_models;
    QString m_name;
    int m_mergedIndex = -1;
    QVector<int> m_removedIndices;
    QVector<QVector<TimeLineElement>> m_keyFrames;
    /// The sources as the document held them when the merge took them out, with the shelf
    /// records each removal handed back, and the key frames as the merge found them.
    QVector<Model> m_removed;
    QVector<QVector<ShelfData>> m_shelves;
    QVector<TimeLineElement> m_timeLineBefore;
    Model m_merged;
    bool m_made = false;
};

} // namespace ka
