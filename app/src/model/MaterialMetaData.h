#pragma once

#include "model/core/Serialise.h"

#include <QIcon>
#include <QString>

namespace ka {

/// \brief The library description of a material: its file, name, category, icon and type number.
///
/// A material writes it as its first field ("meta"), so the material lists can read just this
/// record from each library file. Keep it small: the icon is its only large member.
class MaterialMetaData : public Serialise
{
public:
    /// "New Material" in the category "General".
    MaterialMetaData();
    /// That file name, with an empty name and category.
    explicit MaterialMetaData(const QString& filename);
    MaterialMetaData(const MaterialMetaData& other) = default;
    MaterialMetaData& operator=(const MaterialMetaData& other) = default;

    /// Reads the record; a material without an icon gets the program's material picture.
    void Read(DocumentReader& reader) override;
    /// Writes the record; the picture a read gave in place of a missing icon is not written, so
    /// the record stores the same bytes in every generation.
    void Write(DocumentWriter& writer) const override;

    /// Name, category and type; the file name and icon are not compared.
    bool operator==(const MaterialMetaData& other) const;
    bool operator!=(const MaterialMetaData& other) const { return !(*this == other); }

    /// The icon a material read without one is shown with.
    static QIcon DefaultIcon();

    /// The library file the material belongs to; empty, not null, by default.
    QString filename = QStringLiteral("");
    QString name;
    QString category;
    QIcon icon;
    qint32 type = 0;

private:
    /// Cache key of the picture Read put in place of a missing icon; 0 none.
    qint64 m_defaultIconKey = 0;
};

} // namespace ka
