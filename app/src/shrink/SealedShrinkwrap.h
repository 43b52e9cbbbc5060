#pragma once

#include <QLineF>

namespace ka {

/// \brief The sealed shrink bag record.
///
/// Interim: only the outline segment record is here so far; the membranes read it. The record that
/// switches between the flat membrane and the simulated film is still to come.
class SealedShrinkwrap
{
public:
    /// One segment of the bag outline and the seal along it.
    struct Line
    {
        QLineF line;
        /// Index into the seal directions; -1 means no seal flange along this segment.
        int seam = -1;
    };
};

} // namespace ka
