#pragma once

#include "document/DocCmd.h"

namespace ka {

/// The camera pitch a dynamic background brings along; undo restores the stored pitch.
class SetDBCameraPitch : public DocCmd
{
public:
    SetDBCameraPitch(const QSharedPointer<Document>& document, float pitch);
    void redo() override;
    void undo() override;

private:
    float m_old;
    float m_new;
};

} // namespace ka
