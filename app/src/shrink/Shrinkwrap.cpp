#include "shrink/Shrinkwrap.h"

namespace ka {

// Out of line so the virtual table has one home.
Shrinkwrap::~Shrinkwrap() = default;

} // namespace ka
