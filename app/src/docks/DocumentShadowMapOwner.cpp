#include "docks/DocumentShadowMapOwner.h"

#include "document/Document.h"

namespace ka {

DocumentShadowMapOwner::DocumentShadowMapOwner(const QSharedPointer<Document>& document) : m_document(document)
{
}

ka::ShadowMap DocumentShadowMapOwner::ShadowMap() const
{
    return m_document ? m_document->shadowLights : ka::ShadowMap();
}

void DocumentShadowMapOwner::SetShadowMap(const ka::ShadowMap& map)
{
    if (m_document)
        m_document->SetShadowLights(map);
}

} // namespace ka
