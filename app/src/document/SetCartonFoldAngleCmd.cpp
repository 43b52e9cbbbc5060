/*
 * Changes one fold angle as an undoable step, in one of two ways fixed at construction by the
 * document's animation mode: setting the angle directly or recording key frames. The constructor
 * also reads the old angle and whether the carton is curved. In the key frame case redo keeps the
 * keys and replaced flags it gets back, and undo works from them, so it relies on a redo having
 * run.
 */
#include "document/SetCartonFoldAngleCmd.h"

#include "carton/CartonCommon.h"
#include "carton/CartonFold.h"
#include "document/Document.h"

namespace ka {

SetCartonFoldAngleCmd::SetCartonFoldAngleCmd(const QSharedPointer<Document>& document, uint modelId, uint edgeId,
                                             uint foldNodeId, float angle, bool centre)
    : DocCmd(document, nullptr), m_modelId(modelId), m_edgeId(edgeId), m_foldNodeId(foldNodeId), m_angle(angle),
      m_centre(centre)
{
    setText(UndoText("Set Fold Angle"));
    Run([this] {
        // The lambda captures only this, so the member must be named explicitly; plain document
        // would mean the constructor's parameter.
        if (const Model* model = this->document->ModelById(m_modelId)) {
            m_curved = model->metadata.modelType == ModelMetaData::CurvedCarton;
            // Without a matching entry m_oldAngle stays 0, and that is the angle undo then sets.
            for (const CartonFoldEntry& entry : CartonFoldEntries(*model)) {
                if (uint(entry.edgeID) == m_edgeId) {
                    m_oldAngle = entry.angle;
                    break;
                }
            }
        }
    });
    m_animate = document->animationMode;
}

void SetCartonFoldAngleCmd::redo()
{
    Run([this] {
        if (!m_animate) {
            document->SetFoldAngle(m_angle, m_modelId, m_edgeId, m_centre);
            Q_EMIT document->externalFoldAngleChanged();
            return;
        }
        int nodeIndex = -1;
        int modelIndex = -1;
        document->NodeIndexById(m_foldNodeId, &nodeIndex, &modelIndex);
        // Cleared on every run, since a redo after an undo may meet a different time line.
        m_foldKeyReplaced = false;
        m_centringKeyReplaced = false;
        document->RecordFoldAngleKeyFrame(m_angle, m_modelId, m_foldNodeId, m_edgeId, m_foldKey, m_foldKeyReplaced);
        if (m_centre && !m_curved && modelIndex >= 0) {
            // Moves the centre of the box to the origin: minima (0, 0, 0) and maxima (4, 2, 6)
            // give (-2, -1, -3). An invalid box records a zero offset.
            const AABoundingBox box =
                CartonBoundingBox(document->models[modelIndex], document->CurrentFrame().nodeMatrices, true);
            const QVector3D offset = box.valid ? -(box.minima + box.maxima) * 0.5f : QVector3D();
            document->RecordTranslateKeyFrame(offset, m_foldNodeId, m_centringKey, m_centringKeyReplaced);
        }
    });
}

void SetCartonFoldAngleCmd::RemoveLoneBaseKeyFrame(uint listedId, uint nodeId, int type)
{
    // listedId says whose key frames are counted, nodeId whose key frame is removed; for centring
    // these are the model's root and the fold node.
    const QVector<TimeLineElement> left = document->timeLine.ElementsForModel(int(listedId));
    if (left.size() == 1 && left.first().time == 0.0f) {
        TimeLineElement removed;
        document->RemoveKeyFrame(0.0f, nodeId, type, removed);
    }
}

void SetCartonFoldAngleCmd::undo()
{
    Run([this] {
        if (!m_animate) {
            document->SetFoldAngle(m_oldAngle, m_modelId, m_edgeId, m_centre);
            Q_EMIT document->externalFoldAngleChanged();
            return;
        }
        if (m_foldKeyReplaced) {
            document->AddTimeLineElement(m_foldKey);
            if (m_centre && m_centringKeyReplaced)
                document->AddTimeLineElement(m_centringKey);
            return;
        }
        TimeLineElement removed;
        // The recorded key must go first; only then can the base key be the last one left and be
        // recognised below.
        document->RemoveKeyFrame(m_foldKey.time, m_foldNodeId, m_foldKey.type, removed);
        RemoveLoneBaseKeyFrame(m_foldNodeId, m_foldNodeId,
                               m_curved ? TimeLineElement::CartonFold : TimeLineElement::HingeAngle);
        if (m_centre && !m_curved) {
            int nodeIndex = -1;
            int modelIndex = -1;
            document->NodeIndexById(m_foldNodeId, &nodeIndex, &modelIndex);
            if (modelIndex >= 0) {
                document->RemoveKeyFrame(m_centringKey.time, m_foldNodeId, m_centringKey.type, removed);
                const uint rootId = document->RootNodeIdOfModel(uint(document->models[modelIndex].Id()));
                RemoveLoneBaseKeyFrame(rootId, m_foldNodeId, TimeLineElement::NodeTransform);
            }
        }
    });
}

} // namespace ka
