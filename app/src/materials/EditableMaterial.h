#pragma once

#include "model/Material.h"

#include <QIcon>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace ka {

class Document;

/// \brief A material of the open document as the material editor edits it in place: every read
/// and every change goes to the document's material, and each change makes the document report
/// it so that views and docks refresh. Changes are not undoable.
///
/// The target is kept as a way to find it (model and material, or label, side and layer), never
/// as a pointer: the document's model and label lists are shared copy-on-write, so any pointer
/// into them goes stale the moment an undo step or a save keeps a copy. Each call finds the target
/// anew; once it is gone every getter answers the object's own defaults, every setter does
/// nothing, and targetLost() tells the editor to close.
class EditableMaterial : public QObject, public Material
{
    Q_OBJECT

public:
    /// Which material of a label is edited.
    enum class LabelPart { Front, Back, LayerEffect };

    /// Material materialIndex of model modelIndex. When a live node carrying base artwork has a
    /// mesh of that material, changes are reported for that label (the last such node decides).
    EditableMaterial(const QSharedPointer<Document>& document, int modelIndex, int materialIndex);
    /// A label's front or back material, or (LayerEffect) the effect of its layer layerId.
    EditableMaterial(const QSharedPointer<Document>& document, uint labelId, LabelPart part, uint layerId = 0);
    /// The same target; the copy's own material is a new one.
    EditableMaterial(const EditableMaterial& other);
    /// Takes the other's target; this object's own material stays.
    EditableMaterial& operator=(const EditableMaterial& other);
    ~EditableMaterial() override;

    /// Equal when neither has a target, or both have and their materials are equal.
    bool operator==(const EditableMaterial& other) const;
    bool operator!=(const EditableMaterial& other) const { return !(*this == other); }

    /// Whether the target can still be found.
    bool HasTarget() const { return Target() != nullptr; }
    /// Position of the edited model now, -1 when it is gone or a label is edited.
    int ModelIndex() const;
    int MaterialIndex() const { return m_materialIndex; }
    uint LabelId() const { return m_labelId; }

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;
    const QString& Name() const override;
    void SetName(const QString& name) override;
    const QString& Category() const override;
    void SetCategory(const QString& category) override;
    const QIcon& Icon() const override;
    void SetIcon(const QIcon& icon) override;
    int Type() const override;
    void SetType(int type) override;
    void SetSource(int channel, const ColourSource& source) override;
    const ColourSource& Source(int channel) const override;
    int Template() const override;
    void SetTemplate(int templateNumber) override;
    bool UseDiffuseMapAlpha() const override;
    void SetUseDiffuseMapAlpha(bool on) override;
    bool TwoSided() const override;
    void SetTwoSided(bool on) override;
    bool Transparent() const override;
    uint Hash() const override;

Q_SIGNALS:
    /// The document changed its structure and the target is no longer there; the editor working
    /// on this object closes.
    void targetLost();

private:
    // The target for reading, or null.
    const Material* Target() const;
    // The target for writing (the document's lists detach here), or null.
    Material* TargetToEdit();
    void Notify();
    void WatchDocument();
    void CheckTarget();

    QSharedPointer<Document> m_document;
    // Whether a model's material is edited; then the model's identifier and the position it had.
    bool m_modelTarget = false;
    uint m_modelId = 0;
    int m_modelIndex = -1;
    int m_materialIndex = -1;
    uint m_labelId = 0;
    LabelPart m_labelPart = LabelPart::Front;
    uint m_layerId = 0;
    // Answers without a target; each object has its own, so nothing written through one reaches
    // another.
    ColourSource m_defaultSource;
    QString m_emptyText;
    QIcon m_nullIcon;
    bool m_lost = false;
};

} // namespace ka
