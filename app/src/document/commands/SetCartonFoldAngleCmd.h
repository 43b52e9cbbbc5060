#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"
#include "scene/TimeLineElement.h"

#include <QVector>

namespace ka {

/// Sets one fold of a carton, or, when the animate switch was on at construction, records the
/// change as key frames at the time line's current time (with centring, a translation key frame
/// of the carton too). Undo sets the angle read at construction and gives back the carton as the
/// redo found it, or gives back the key frames as the redo found them (its own and the time-0
/// base key frames the time line added for them go, overwritten ones come back).
class SetCartonFoldAngleCmd : public DocCmd
{
public:
    SetCartonFoldAngleCmd(const QSharedPointer<Document>& document, uint modelId, uint edgeId, uint foldNodeId,
                          float angle, bool centre);
    void redo() override;
    void undo() override;

private:
    uint m_modelId;
    uint m_edgeId;
    uint m_foldNodeId;
    float m_angle;
    float m_oldAngle = 0.0f;
    bool m_centre;
    TimeLineElement m_foldKey;
    bool m_foldKeyReplaced = false;
    TimeLineElement m_centringKey;
    bool m_centringKeyReplaced = false;
    bool m_animate = false;
    bool m_curved = false;
    /// What the last redo changed, for an exact undo: the carton, or the key frames.
    Model m_cartonBefore;
    bool m_cartonKept = false;
    QVector<TimeLineElement> m_keyFramesBefore;
};

} // namespace ka
