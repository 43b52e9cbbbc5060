#pragma once

#include <QLineF>
#include <QVector>

namespace ka {

struct LayoutVertex;

/// \brief One straight line of the die-line clean-up's line graph.
///
/// Owned by the carton template dialog's segment list; vertices and error markers point to it.
struct LayoutSegment
{
    /// Line kinds: none, on the outline, crush fold, fold, cut, bridge.
    enum Kind { KindNone = 0, KindOuter = 1, KindCrush = 3, KindFold = 4, KindCut = 5, KindBridge = 7 };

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
    /// iD of the die-line edge the segment was cut from (0 for none), so that the edges rebuilt
    /// from the segments keep the fold angle and link group of their source.
    quint32 sourceEdgeID = 0;
    /// The vertices whose lists hold the segment (kept by the line graph).
    QVector<LayoutVertex*> holders;
};

} // namespace ka
