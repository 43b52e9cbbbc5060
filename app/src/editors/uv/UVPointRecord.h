#pragma once

#include <QMetaType>
#include <QVector3D>

namespace ka {

/// \brief One moved UV point: its index and its new position in UV pixels (z 0).
///
/// Lists of these carry every partial UV change between the UV editor, its view and its undo steps.
struct UVPointRecord
{
    int index = 0;
    QVector3D position;
};

} // namespace ka

Q_DECLARE_TYPEINFO(ka::UVPointRecord, Q_MOVABLE_TYPE);
