#pragma once

#include "geometry/primitives/AABoundingBox.h"
#include "model/core/Serialise.h"
#include "templates/BagTemplateFields.h"
#include "templates/Shape.h"

#include <QString>

namespace ka {

/// \brief Every parameter of a flexible bag or pouch: what the bag dialogs save in bag data files
/// and what a bag model carries in the project so that its dialog can open it again.
///
/// A plain value. Fields are read by key: absent keys keep their values, unknown keys are skipped.
class BagTemplateInfo : public Serialise
{
public:
    BagTemplateInfo() = default;
    BagTemplateInfo(const BagTemplateInfo& other) = default;
    BagTemplateInfo& operator=(const BagTemplateInfo& other) = default;

    /// Reads the fields present and puts the template file name into the local template folder.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Only the file name of a stored template path survives: the path becomes the shared data
    /// folder's "/Templates/Flexibles" and that name.
    static QString ReRootTemplateFile(const QString& stored);

#define ZUNO_BAG_TYPE_F float
#define ZUNO_BAG_TYPE_I qint32
#define ZUNO_BAG_TYPE_E qint32
#define ZUNO_BAG_TYPE_B bool
#define ZUNO_BAG_TYPE_S QString
#define ZUNO_BAG_TYPE_U quint32
#define ZUNO_BAG_TYPE_R AABoundingBox
#define ZUNO_BAG_TYPE_H Shape
#define ZUNO_BAG_DECLARE(kind, field, value) ZUNO_BAG_TYPE_##kind field = value;
    ZUNO_BAG_FIELDS(ZUNO_BAG_DECLARE)
#undef ZUNO_BAG_DECLARE
};

/// \brief The root record of a bag data file (and of the bytes a bag model carries): one
/// BagTemplateInfo under "data".
class BagTemplateWriter : public Serialise
{
public:
    BagTemplateWriter() = default;

    void SetData(const BagTemplateInfo& info) { data = info; }
    /// Reads "data" when present; otherwise the held record stays as it is.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    BagTemplateInfo data;
};

} // namespace ka
