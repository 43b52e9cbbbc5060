#pragma once

#include "model/core/Exception.h"

namespace ka::testing {

/// Runs f and returns the ka::Exception it threw; one with code -1 and "no failure" when it threw none.
template <typename F>
ka::Exception CaughtException(F f)
{
    try {
        f();
    } catch (const ka::Exception& e) {
        return e;
    }
    return ka::Exception(QStringLiteral("no failure"), -1);
}

} // namespace ka::testing
