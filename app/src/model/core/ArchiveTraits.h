#pragma once

#include "model/core/Serialise.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QVector>

#include <type_traits>

class QByteArray;
class QColor;
class QIcon;
class QImage;
class QLineF;
class QMatrix4x4;
class QPointF;
class QRectF;
class QVector2D;
class QVector3D;
class QVector4D;
class QQuaternion;
class QSizeF;
class QString;

namespace ka {

class FloatImage;

/// Compile-time facts about the value kinds of the keyed archive, shared by the writer and reader.
namespace archive {

template <typename T>
constexpr bool IsRecord = std::is_base_of_v<Serialise, T>;

// A top-level list: an int32 count, then the elements in their own encodings.
template <typename T>
struct ListTraits : std::false_type {};
template <typename T>
struct ListTraits<QVector<T>> : std::true_type { using Element = T; };
template <typename T>
struct ListTraits<QList<T>> : std::true_type { using Element = T; };
template <typename T>
constexpr bool IsList = ListTraits<T>::value;

template <typename T>
struct IsSetType : std::false_type {};
template <typename T>
struct IsSetType<QSet<T>> : std::true_type {};

template <typename T>
struct IsMapType : std::false_type {};
template <typename K, typename V>
struct IsMapType<QMap<K, V>> : std::true_type {};

// Numbers and vectors of numbers: fixed-size values that lists read in blocks. Components is the
// count of numbers in one value; each is stored big-endian, floating point as an 8-byte double.
template <typename T>
struct PlainTraits : std::integral_constant<int, (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) ? 1 : 0> {};
template <>
struct PlainTraits<QVector2D> : std::integral_constant<int, 2> {};
template <>
struct PlainTraits<QVector3D> : std::integral_constant<int, 3> {};
template <>
struct PlainTraits<QVector4D> : std::integral_constant<int, 4> {};
template <typename T>
constexpr int PlainComponents = PlainTraits<T>::value;

// The fewest bytes one value of a kind occupies in the archive. Stored counts are checked against
// the bytes that remain before memory is reserved for them; unknown kinds count as one byte.
template <typename T>
constexpr qint64 MinEncodedSize()
{
    if constexpr (std::is_pointer_v<T>)
        return MinEncodedSize<std::remove_cv_t<std::remove_pointer_t<T>>>();
    else if constexpr (IsRecord<T>)
        return 8; // every stored record element holds at least one field header
    else if constexpr (std::is_same_v<T, bool>)
        return 1;
    else if constexpr (std::is_floating_point_v<T>)
        return 8; // the archive writes every float as a double
    else if constexpr (std::is_arithmetic_v<T>)
        return qint64(sizeof(T));
    else if constexpr (std::is_enum_v<T>)
        return 4;
    else if constexpr (std::is_same_v<T, QColor>)
        return 11;
    else if constexpr (std::is_same_v<T, QPointF> || std::is_same_v<T, QVector2D> || std::is_same_v<T, QSizeF>)
        return 16;
    else if constexpr (std::is_same_v<T, QVector3D>)
        return 24;
    else if constexpr (std::is_same_v<T, QRectF> || std::is_same_v<T, QLineF> || std::is_same_v<T, QVector4D>
                       || std::is_same_v<T, QQuaternion>)
        return 32;
    else if constexpr (std::is_same_v<T, QMatrix4x4>)
        return 128;
    else if constexpr (std::is_same_v<T, FloatImage>)
        return 8;
    else if constexpr (IsList<T> || IsSetType<T>::value || IsMapType<T>::value)
        return 4; // a count
    else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray> || std::is_same_v<T, QImage>
                       || std::is_same_v<T, QIcon>)
        return 4; // a 32-bit length or flag word
    else
        return 1;
}

// The bytes one value of a kind holds in memory once read, for the list counts that are checked
// before memory is reserved: records behind pointers count with their allocation; numbers and
// vectors of numbers (0) are never larger than their stored bytes.
template <typename T>
constexpr qint64 MemorySize()
{
    if constexpr (std::is_pointer_v<T>)
        return qint64(sizeof(std::remove_cv_t<std::remove_pointer_t<T>>)) + 16;
    else if constexpr (PlainComponents<T> > 0)
        return 0;
    else
        return qint64(sizeof(T));
}

} // namespace archive
} // namespace ka
