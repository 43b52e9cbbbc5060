#pragma once

#include <QVector>
#include <QVector2D>

namespace ka {

/// A dense smooth curve through points: one cubic Bezier piece per span, whose inner control
/// points follow the midpoints of the neighbouring spans split in the ratio of their lengths, so
/// the curve passes through every point without overshooting short spans. Each piece is sampled at
/// 25 points; the end a piece shares with the next is kept once.
///
/// With a lead distance other than 0, guide points lead - below the first point and lead + above
/// the last (in y) shape the curve's ends; the curve still runs from the first point to the last.
/// Without it the end spans start and end straight towards their neighbours. Fewer than three points
/// give an empty curve. unused is accepted for the callers that pass it and ignored.
QVector<QVector2D> SimplifyOutline(const QVector<QVector2D>& points, float lead, float unused = 0.0f);

} // namespace ka
