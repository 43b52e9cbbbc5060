#pragma once

#include "document/commands/DocCmd.h"
#include "document/Document.h"

namespace ka {

/// The viewing distance a dynamic background brings along; the document keeps it within 2..10000.
class SetDBCameraZoom : public DocCmd
{
public:
    SetDBCameraZoom(const QSharedPointer<Document>& document, float zoom);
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
