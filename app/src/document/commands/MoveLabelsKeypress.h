#pragma once

#include "document/commands/MoveLabels.h"

namespace ka {

/// Label nudges from the arrow keys. A command of its own identifier, so that a run of nudges
/// becomes one undo step without swallowing a mouse drag of the same labels, or being swallowed
/// by one.
class MoveLabelsKeypress : public MoveLabels
{
public:
    using MoveLabels::MoveLabels;
    int id() const override;
};

} // namespace ka
