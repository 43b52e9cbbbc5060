#include "materials/EditableMaterial.h"

#include "document/Document.h"
#include "model/Label.h"
#include "model/Layer.h"
#include "model/Model.h"

namespace ka {

EditableMaterial::EditableMaterial(const QSharedPointer<Document>& document, int modelIndex, int materialIndex)
    : QObject(nullptr)
    , Material(false, false)
    , m_document(document)
    , m_modelIndex(modelIndex)
    , m_materialIndex(materialIndex)
{
    if (m_document && modelIndex >= 0 && modelIndex < m_document->models.size()) {
        const Model& model = static_cast<const Document&>(*m_document).models[modelIndex];
        m_modelId = uint(model.Id());
        m_modelTarget = true;
        for (const Node& node : model.nodes) {
            if (node.deleted || node.baseArtworkIndex == -1)
                continue;
            for (quint32 mesh : node.meshes) {
                if (mesh < quint32(model.meshes.size()) && int(model.meshes[mesh].materialIndex) == materialIndex &&
                    node.baseArtworkIndex >= 0 && node.baseArtworkIndex < model.labels.size())
                    m_labelId = model.labels[node.baseArtworkIndex].id;
            }
        }
    } else {
        m_modelIndex = -1;
    }
    WatchDocument();
}

EditableMaterial::EditableMaterial(const QSharedPointer<Document>& document, uint labelId, LabelPart part,
                                   uint layerId)
    : QObject(nullptr)
    , Material(false, false)
    , m_document(document)
    , m_labelId(labelId)
    , m_labelPart(part)
    , m_layerId(layerId)
{
    WatchDocument();
}

EditableMaterial::EditableMaterial(const EditableMaterial& other)
    : QObject(nullptr)
    , Material(false, false)
    , m_document(other.m_document)
    , m_modelTarget(other.m_modelTarget)
    , m_modelId(other.m_modelId)
    , m_modelIndex(other.m_modelIndex)
    , m_materialIndex(other.m_materialIndex)
    , m_labelId(other.m_labelId)
    , m_labelPart(other.m_labelPart)
    , m_layerId(other.m_layerId)
    , m_lost(other.m_lost)
{
    WatchDocument();
}

EditableMaterial& EditableMaterial::operator=(const EditableMaterial& other)
{
    if (this == &other)
        return *this;
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = other.m_document;
    m_modelTarget = other.m_modelTarget;
    m_modelId = other.m_modelId;
    m_modelIndex = other.m_modelIndex;
    m_materialIndex = other.m_materialIndex;
    m_labelId = other.m_labelId;
    m_labelPart = other.m_labelPart;
    m_layerId = other.m_layerId;
    m_lost = other.m_lost;
    WatchDocument();
    return *this;
}

EditableMaterial::~EditableMaterial() = default;

void EditableMaterial::WatchDocument()
{
    if (!m_document)
        return;
    Document* document = m_document.data();
    connect(document, &Document::modelRemove, this, &EditableMaterial::CheckTarget);
    connect(document, &Document::modelAdd, this, &EditableMaterial::CheckTarget);
    connect(document, &Document::labelRemoved, this, &EditableMaterial::CheckTarget);
    connect(document, &Document::layerRemoved, this, &EditableMaterial::CheckTarget);
    connect(document, &Document::newDocumentCreated, this, &EditableMaterial::CheckTarget);
}

void EditableMaterial::CheckTarget()
{
    if (m_lost || Target())
        return;
    m_lost = true;
    Q_EMIT targetLost();
}

int EditableMaterial::ModelIndex() const
{
    if (!m_document || !m_modelTarget)
        return -1;
    const QVector<Model>& models = static_cast<const Document&>(*m_document).models;
    // The position it had first: a removal elsewhere moves it, so search when it is not there.
    if (m_modelIndex >= 0 && m_modelIndex < models.size() && uint(models[m_modelIndex].Id()) == m_modelId)
        return m_modelIndex;
    for (int i = 0; i < models.size(); ++i) {
        if (uint(models[i].Id()) == m_modelId)
            return i;
    }
    return -1;
}

const Material* EditableMaterial::Target() const
{
    if (!m_document)
        return nullptr;
    const Document& document = *m_document;
    if (m_modelTarget) {
        const int index = ModelIndex();
        if (index < 0)
            return nullptr;
        const Model& model = document.models[index];
        if (m_materialIndex < 0 || m_materialIndex >= model.materials.size())
            return nullptr;
        return &model.materials[m_materialIndex];
    }
    if (m_labelId == 0)
        return nullptr;
    const Label* label = document.LabelById(m_labelId);
    if (!label)
        return nullptr;
    switch (m_labelPart) {
    case LabelPart::Front:
        return &label->labelFrontMaterial;
    case LabelPart::Back:
        return &label->labelBackMaterial;
    case LabelPart::LayerEffect: {
        const Layer* layer = label->FindLayer(m_layerId);
        return layer ? &layer->effectMaterial : nullptr;
    }
    }
    return nullptr;
}

Material* EditableMaterial::TargetToEdit()
{
    if (!Target())
        return nullptr;
    Document& document = *m_document;
    if (m_modelTarget)
        return &document.models[ModelIndex()].materials[m_materialIndex];
    Label* label = document.LabelById(m_labelId);
    switch (m_labelPart) {
    case LabelPart::Front:
        return &label->labelFrontMaterial;
    case LabelPart::Back:
        return &label->labelBackMaterial;
    case LabelPart::LayerEffect:
        return &label->FindLayer(m_layerId)->effectMaterial;
    }
    return nullptr;
}

void EditableMaterial::Notify()
{
    m_document->NotifyMaterialChanged(m_modelTarget ? ModelIndex() : -1, m_modelTarget ? m_materialIndex : -1,
                                      m_labelId);
}

bool EditableMaterial::operator==(const EditableMaterial& other) const
{
    const Material* a = Target();
    const Material* b = other.Target();
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

void EditableMaterial::Read(DocumentReader& reader)
{
    if (Material* target = TargetToEdit()) {
        target->Read(reader);
        Notify();
    }
}

void EditableMaterial::Write(DocumentWriter& writer) const
{
    if (const Material* target = Target())
        target->Write(writer);
}

const QString& EditableMaterial::Name() const
{
    const Material* target = Target();
    return target ? target->Name() : m_emptyText;
}

void EditableMaterial::SetName(const QString& name)
{
    if (Material* target = TargetToEdit()) {
        target->SetName(name);
        Notify();
    }
}

const QString& EditableMaterial::Category() const
{
    const Material* target = Target();
    return target ? target->Category() : m_emptyText;
}

void EditableMaterial::SetCategory(const QString& category)
{
    if (Material* target = TargetToEdit()) {
        target->SetCategory(category);
        Notify();
    }
}

const QIcon& EditableMaterial::Icon() const
{
    const Material* target = Target();
    return target ? target->Icon() : m_nullIcon;
}

void EditableMaterial::SetIcon(const QIcon& icon)
{
    if (Material* target = TargetToEdit()) {
        target->SetIcon(icon);
        Notify();
    }
}

int EditableMaterial::Type() const
{
    const Material* target = Target();
    return target ? target->Type() : 0;
}

void EditableMaterial::SetType(int type)
{
    if (Material* target = TargetToEdit()) {
        target->SetType(type);
        Notify();
    }
}

void EditableMaterial::SetSource(int channel, const ColourSource& source)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    if (Material* target = TargetToEdit()) {
        target->SetSource(channel, source);
        Notify();
    }
}

const Material::ColourSource& EditableMaterial::Source(int channel) const
{
    const Material* target = Target();
    if (!target || channel < 0 || channel >= target->sources.size())
        return m_defaultSource;
    return target->Source(channel);
}

int EditableMaterial::Template() const
{
    const Material* target = Target();
    return target ? target->Template() : 3;
}

void EditableMaterial::SetTemplate(int templateNumber)
{
    const Material* current = Target();
    if (!current || current->Template() == templateNumber)
        return;
    TargetToEdit()->SetTemplate(templateNumber);
    Notify();
}

bool EditableMaterial::UseDiffuseMapAlpha() const
{
    const Material* target = Target();
    return target ? target->UseDiffuseMapAlpha() : false;
}

void EditableMaterial::SetUseDiffuseMapAlpha(bool on)
{
    if (Material* target = TargetToEdit()) {
        target->SetUseDiffuseMapAlpha(on);
        Notify();
    }
}

bool EditableMaterial::TwoSided() const
{
    const Material* target = Target();
    return target ? target->TwoSided() : false;
}

void EditableMaterial::SetTwoSided(bool on)
{
    if (Material* target = TargetToEdit()) {
        target->SetTwoSided(on);
        Notify();
    }
}

bool EditableMaterial::Transparent() const
{
    const Material* target = Target();
    return target ? target->Transparent() : false;
}

uint EditableMaterial::Hash() const
{
    const Material* target = Target();
    return target ? target->Hash() : 0u;
}

} // namespace ka
