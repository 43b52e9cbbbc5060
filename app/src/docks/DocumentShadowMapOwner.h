#pragma once

#include "scene/ShadowMapOwner.h"

#include <QSharedPointer>

namespace ka {

class Document;

/// \brief The document's shadow map as the shadow map editor sees it: read by value, replaced
/// whole and announced to the views, with no undo step (the caller records the change once the
/// editor is accepted).
class DocumentShadowMapOwner : public ShadowMapOwner
{
public:
    explicit DocumentShadowMapOwner(const QSharedPointer<Document>& document);

    ka::ShadowMap ShadowMap() const override;
    void SetShadowMap(const ka::ShadowMap& map) override;

private:
    QSharedPointer<Document> m_document;
};

} // namespace ka
