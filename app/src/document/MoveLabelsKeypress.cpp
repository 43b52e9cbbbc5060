/*
 * Reports the CommandId value that identifies this kind of command.
 */
#include "document/MoveLabelsKeypress.h"

#include "document/CommandIds.h"

namespace ka {

int MoveLabelsKeypress::id() const
{
    return CommandId::MoveLabelsKeypress;
}

} // namespace ka
