#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Sets the gap between the packs and the floor, never below 0. A run of these with nothing in between is one undo step.
class SetFloorReflectionOffset : public DocCmd
{
public:
    SetFloorReflectionOffset(const QSharedPointer<Document>& document, float offset);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    void Apply(float value);

    float m_old;
    float m_new;
};

} // namespace ka
