#pragma once

#include <QPointF>
#include <QVector>

namespace ka {

struct LayoutSegment;

/// \brief A point of the die-line clean-up's line graph where segments end.
///
/// Owned by the carton template dialog's vertex list; it lists its segments without owning them.
struct LayoutVertex
{
    QPointF pos;
    /// From the process-wide vertex counter; imports restart it, so ids start at 1.
    int id = 0;
    QVector<LayoutSegment*> segments;
    /// Marked for removal by the next purge.
    bool deleted = false;
    /// A loose end the loose-end pass has already dealt with.
    bool handled = false;
};

} // namespace ka
