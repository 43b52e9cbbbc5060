#pragma once

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "model/Model.h"

#include <QString>

namespace ka {

/// A folded or curved carton: its nodes move as one through the root, and its folds animate.
inline bool IsDocumentCarton(const Model& model)
{
    return model.metadata.modelType == ModelMetaData::FoldedCarton ||
           model.metadata.modelType == ModelMetaData::CurvedCarton;
}

/// The project file extension of the branding, "zun" when it names none.
inline QString DocumentProjectExtension()
{
    const Oem* oem = AppGlobals::Branding();
    const QString extension = oem ? oem->String(Oem::ProjectExtension) : QString();
    return extension.isEmpty() ? QStringLiteral("zun") : extension;
}

} // namespace ka
