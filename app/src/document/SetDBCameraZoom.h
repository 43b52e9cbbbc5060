#pragma once

#include "document/DocCmd.h"

namespace ka {

/// The viewing distance a dynamic background brings along; the document keeps it within 2..10000.
class SetDBCameraZoom : public DocCmd
{
public:
    SetDBCameraZoom(const QSharedPointer<Document>& document, float zoom);
    void redo() override;
    void undo() override;

private:
    float m_old;
    float m_new;
};

} // namespace ka
