#pragma once

#include "model/core/Serialise.h"

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief A stored set of texture coordinates (three floats each) under "m_uvs": the alternative
/// artwork layouts a template model ships with, one file per layout.
class UVDataWriter : public Serialise
{
public:
    UVDataWriter() = default;
    explicit UVDataWriter(const QVector<QVector3D>& uvs) : m_uvs(uvs) {}

    QVector<QVector3D> UVs() const { return m_uvs; }

    /// Reads "m_uvs" when present; otherwise the held list stays as it is.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

private:
    QVector<QVector3D> m_uvs;
};

} // namespace ka
