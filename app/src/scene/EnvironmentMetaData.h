#pragma once

#include "model/core/Serialise.h"

#include <QImage>

namespace ka {

/// \brief What lists of environment maps show of a map: its preview picture (220 × 110 pixels when
/// the environment was built from images). Stored as the environment's nested record "meta".
class EnvironmentMetaData : public Serialise
{
public:
    EnvironmentMetaData() = default;
    explicit EnvironmentMetaData(const QImage& preview) : preview(preview) {}
    EnvironmentMetaData(const EnvironmentMetaData& other) = default;
    EnvironmentMetaData& operator=(const EnvironmentMetaData& other) = default;

    /// An absent "preview" leaves the preview as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    QImage preview;
};

} // namespace ka
