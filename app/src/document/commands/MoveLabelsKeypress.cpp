#include "document/commands/MoveLabelsKeypress.h"

#include "document/commands/CommandIds.h"

namespace ka {

int MoveLabelsKeypress::id() const
{
    return CommandId::MoveLabelsKeypress;
}

} // namespace ka
