#pragma once

#include "document/commands/DocCmd.h"
#include "scene/TimeLineElement.h"

#include <QMatrix4x4>
#include <QVector3D>
#include <QVector>

namespace ka {

/// Moves, scales or rotates nodes (mode 0, 1, 2). The commands of one drag merge into the first,
/// which keeps the values from before the drag; with the document's animate switch on at
/// construction, translations and rotations become key frames instead. A rotation about a common
/// centre places each node from where it stood before the drag, so steps and redos never add up.
class TransformNode : public DocCmd
{
public:
    enum Mode { Translation = 0, Scaling = 1, Rotation = 2 };

    TransformNode(const QSharedPointer<Document>& document, int mode, const QVector<uint>& nodeIds,
                  const QVector<QVector3D>& newValues, const QVector<QVector3D>& rotationOffsets, bool merge);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    // Identifiers beyond the values given are left alone.
    int Count() const;
    void Apply(const QVector<QVector3D>& values, bool undoing);
    void RecordKeyFrames();

    QVector<uint> m_nodeIds;
    int m_mode;
    QVector<QVector3D> m_newValues;
    QVector<QVector3D> m_oldValues;
    bool m_merge;
    bool m_keyFrameMode;
    QVector<TimeLineElement> m_replaced;
    QVector<bool> m_overwritten;
    QVector<TimeLineElement> m_timeLineBefore;
    QVector<QVector3D> m_rotationOffsets;
    // Rotations: each node's translation and transformation before the drag.
    QVector<QVector3D> m_startTranslations;
    QVector<QMatrix4x4> m_startTransformations;
};

} // namespace ka
