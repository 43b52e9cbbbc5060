#pragma once

#include "document/DocCmd.h"

namespace ka {

/// Turns the rear seal of a label with a rear flap to the other side; undo turns it back.
class ChangeRearSealDirection : public DocCmd
{
public:
    ChangeRearSealDirection(const QSharedPointer<Document>& document, uint labelId, bool direction);
    void redo() override;
    void undo() override;

private:
    uint m_labelId;
    bool m_direction;
};

} // namespace ka
