#pragma once

#include "model/core/Serialise.h"
#include "scene/ShadowLight.h"

#include <QString>
#include <QVector>

namespace ka {

/// \brief A named set of shadow lights: the document's shadow lights ("shadowlights") and the
/// single-object ".ism" files of the "ShadowMaps" folder of the shared data folder.
///
/// Every constructor leaves at least one light. A map read from a file holds the stored lights
/// only, which may be none: callers check before taking a light.
class ShadowMap : public Serialise
{
public:
    /// One default light and the translated name "Default Map".
    ShadowMap();
    /// One default light is added when lights is empty.
    ShadowMap(const QString& name, const QVector<ShadowLight>& lights);
    /// One default light is added when other has none.
    ShadowMap(const ShadowMap& other);
    ShadowMap& operator=(const ShadowMap& other) = default;

    /// A key missing from the file leaves its field as it was; "lights" replaces the list.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    QVector<ShadowLight> lights;
    QString name;
    /// Stored with the map; false after construction unless copied.
    bool valid = false;
};

} // namespace ka
