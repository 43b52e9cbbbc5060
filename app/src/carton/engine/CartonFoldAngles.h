#pragma once

#include <QHash>
#include <QVector>

namespace ka {

class Model;

// The signature of a curved carton's fold angles (model type 4): the document rebuilds a carton
// when the angles it would fold to no longer hash to the one it was built with.

/// The hash over the folds' angles plus the offsets of their edges, in fold order.
quint32 CurvedFoldHash(const Model& model, const QHash<uint, float>& angleOffsets);
/// The same hash over any list of floats (their bytes in memory order).
quint32 HashFloatList(const QVector<float>& values);

} // namespace ka
