#pragma once

#include <QPointF>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

#include <optional>

namespace ka {

class Model;

/// A face carrying a label, in world space, with its label coordinates (u across, v up, 0 to 1
/// over the label's sheet).
struct LabelTriangle
{
    QVector3D p[3];
    QVector2D uv[3];
};

/// The faces that carry the label: a base artwork's faces (filled: a bag between its flat and
/// filled shape by its fill, as the view shows it; else laid flat), any other label's faces as the
/// exports lay it on a copy of the model.
QVector<LabelTriangle> LabelTriangles(const Model& model, int labelIndex, bool filled);

/// \brief Where new artwork shows on a pack: the point of a label's sheet that the Front view
/// (looking down -z) sees at the middle of the pack, the middle of its front panel.
///
/// The label's millimetres (x across, y down, x mirrored for the back side); none when no part of
/// the label faces the front at the pack's middle. A base artwork reads its faces' texture
/// coordinates; any other label (a sleeve's) is laid on a copy of the model as the exports lay it.
std::optional<QPointF> LabelFrontPoint(const Model& model, int labelIndex, bool back);

} // namespace ka
