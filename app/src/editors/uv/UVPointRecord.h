#pragma once

#include <QMetaType>
#include <QVector3D>

namespace ka {

/// \brief One moved UV point: its index and its new position in UV pixels (z 0).
///
/// Lists of these carry every partial UV change between the UV editor, its view and its undo steps.
/// A record of a point as it was also keeps the texture coordinate itself: pixels and back are not
/// exact, and an undo gives back the very value.
struct UVPointRecord
{
    UVPointRecord() = default;
    UVPointRecord(int index, const QVector3D& position) : index(index), position(position) {}
    UVPointRecord(int index, const QVector3D& position, const QVector3D& uv)
        : index(index), position(position), exact(true), uv(uv)
    {
    }

    int index = 0;
    QVector3D position;
    /// uv is the point's texture coordinate as stored, written instead of position's conversion.
    bool exact = false;
    QVector3D uv;
};

} // namespace ka

Q_DECLARE_TYPEINFO(ka::UVPointRecord, Q_MOVABLE_TYPE);
