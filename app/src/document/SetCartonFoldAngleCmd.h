#pragma once

#include "document/DocCmd.h"
#include "scene/TimeLineElement.h"

namespace ka {

/// Sets one fold of a carton, or, when the animate switch was on at construction, records the
/// change as key frames at the time line's current time (with centring, a translation key frame
/// of the carton too). Undo sets the angle read at construction, or takes the key frames away
/// (with the time-0 base key frames the time line added for them) or puts overwritten ones back.
class SetCartonFoldAngleCmd : public DocCmd
{
public:
    SetCartonFoldAngleCmd(const QSharedPointer<Document>& document, uint modelId, uint edgeId, uint foldNodeId,
                          float angle, bool centre);
    void redo() override;
    void undo() override;

private:
    /// Removes the object's only remaining key frame when it is the time-0 base one.
    void RemoveLoneBaseKeyFrame(uint listedId, uint nodeId, int type);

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
};

} // namespace ka
