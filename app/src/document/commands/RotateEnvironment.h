#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Turns the environment by a pitch and a yaw change (degrees). Built with merge set (arrow keys,
/// rotation boxes), it absorbs the rotations pushed after it, whatever their own flag; undo puts
/// back the rotation read at construction.
class RotateEnvironment : public DocCmd
{
public:
    RotateEnvironment(const QSharedPointer<Document>& document, bool merge, float pitchChange, float yawChange);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    bool m_merge;
    float m_pitchChange;
    float m_yawChange;
    float m_oldPitch;
    float m_oldYaw;
};

} // namespace ka
