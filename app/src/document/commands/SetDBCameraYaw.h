#pragma once

#include "document/commands/DocCmd.h"
#include "document/Document.h"

namespace ka {

/// The camera yaw a dynamic background brings along; undo restores the stored yaw.
class SetDBCameraYaw : public DocCmd
{
public:
    SetDBCameraYaw(const QSharedPointer<Document>& document, float yaw);
    void redo() override;
    void undo() override;

private:
    float m_new;
    // What the redo changed (the stored camera, an environment locked to it, a recorded key
    // frame), put back as it was: setting the old value again would go through the animated
    // frame and its rounding, and add a key frame while recording.
    Document::CameraState m_before;
};

} // namespace ka
