#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// The field of view a dynamic background brings along.
class SetDBCameraFOV : public DocCmd
{
public:
    SetDBCameraFOV(const QSharedPointer<Document>& document, float fov);
    void redo() override;
    void undo() override;

private:
    float m_old;
    float m_new;
};

} // namespace ka
