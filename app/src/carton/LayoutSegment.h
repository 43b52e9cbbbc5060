#pragma once

#include <QLineF>

namespace ka {

/// \brief One straight line of the die-line clean-up's line graph.
///
/// Owned by the carton template dialog's segment list; vertices and error markers point to it.
struct LayoutSegment
{
    /// Line kinds: none, on the outline, fold, cut, bridge.
    enum Kind { KindNone = 0, KindOuter = 1, KindFold = 4, KindCut = 5, KindBridge = 7 };

    /// Its ends are snapped onto vertex positions.
    QLineF line;
    /// From the process-wide segment counter; imports restart it, so ids start at 1.
    int id = 0;
    int lineKind = KindNone;
    /// Marked for removal by the next purge.
    bool deleted = false;
    /// A loose end left unjoined; kept out of the later passes and of face building.
    bool dangling = false;
    /// The path type of the edge it came from, 0 for segments made by the clean-up itself.
    int pathType = 0;
};

} // namespace ka
