#pragma once

#include <QString>

namespace ka {

class Shape;

/// \brief What a shape list asks of the window that owns it before it drags a library shape: the
/// window's own copy of the library, by shape name.
///
/// The shape modeller implements it; the shape selector does not, so its list starts no drags.
class ShapeLibraryOwner
{
public:
    virtual ~ShapeLibraryOwner() = default;
    /// Fills shape with the library shape of that name (its filename the file it was read from);
    /// false when the library holds none.
    virtual bool FindLibraryShape(const QString& name, Shape& shape) const = 0;
};

} // namespace ka
