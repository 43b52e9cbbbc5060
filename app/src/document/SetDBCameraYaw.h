#pragma once

#include "document/DocCmd.h"

namespace ka {

/// The camera yaw a dynamic background brings along; undo restores the stored yaw.
class SetDBCameraYaw : public DocCmd
{
public:
    SetDBCameraYaw(const QSharedPointer<Document>& document, float yaw);
    void redo() override;
    void undo() override;

private:
    float m_old;
    float m_new;
};

} // namespace ka
