#include "document/commands/SetCartonFoldAngleCmd.h"

#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonFold.h"
#include "document/Document.h"
#include "document/commands/AnimateSwitchOn.h"

namespace ka {

SetCartonFoldAngleCmd::SetCartonFoldAngleCmd(const QSharedPointer<Document>& document, uint modelId, uint edgeId,
                                             uint foldNodeId, float angle, bool centre)
    : DocCmd(document, nullptr), m_modelId(modelId), m_edgeId(edgeId), m_foldNodeId(foldNodeId), m_angle(angle),
      m_centre(centre)
{
    setText(UndoText("Set Fold Angle"));
    Run([this] {
        if (const Model* model = this->document->ModelById(m_modelId)) {
            m_curved = model->metadata.modelType == ModelMetaData::CurvedCarton;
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
            const Model* carton = document->ModelById(m_modelId);
            m_cartonBefore = carton ? *carton : Model();
            m_cartonKept = carton != nullptr;
            document->SetFoldAngle(m_angle, m_modelId, m_edgeId, m_centre);
            Q_EMIT document->externalFoldAngleChanged();
            return;
        }
        m_keyFramesBefore = document->timeLine.Elements();
        // The switch was sampled at construction; a redo after it was turned off still keys.
        const AnimateSwitchOn animate(document->animationMode);
        int nodeIndex = -1;
        int modelIndex = -1;
        document->NodeIndexById(m_foldNodeId, &nodeIndex, &modelIndex);
        m_foldKeyReplaced = false;
        m_centringKeyReplaced = false;
        document->RecordFoldAngleKeyFrame(m_angle, m_modelId, m_foldNodeId, m_edgeId, m_foldKey, m_foldKeyReplaced);
        if (m_centre && !m_curved && modelIndex >= 0) {
            const AABoundingBox box =
                CartonBoundingBox(document->models[modelIndex], document->CurrentFrame().nodeMatrices, true);
            const QVector3D offset = box.valid ? -(box.minima + box.maxima) * 0.5f : QVector3D();
            document->RecordTranslateKeyFrame(offset, m_foldNodeId, m_centringKey, m_centringKeyReplaced);
        }
    });
}

void SetCartonFoldAngleCmd::undo()
{
    Run([this] {
        if (!m_animate) {
            document->SetFoldAngle(m_oldAngle, m_modelId, m_edgeId, m_centre);
            // Centring moved the carton by its box at the new angle; put back exactly the
            // carton the redo found rather than its recentring at the old angle.
            int modelIndex = -1;
            document->ModelIndexById(m_modelId, &modelIndex);
            if (m_cartonKept && modelIndex >= 0)
                document->ReplaceModelAt(m_cartonBefore, modelIndex);
            Q_EMIT document->externalFoldAngleChanged();
            return;
        }
        // The key frames as the redo found them: its fold and centring key frames and the time-0
        // base ones the time line added for them go, overwritten ones come back.
        document->RestoreTimeLineElements(m_keyFramesBefore);
    });
}

} // namespace ka
