#pragma once

#include "templates/SealedShrinkTemplate.h"

#include <QByteArray>
#include <QString>
#include <QUndoCommand>

class QTimer;

namespace ka {

class SealedShrinkwrap;

/// Identifiers of the sealed shrink template's commands: the dialog refreshes its controls by them
/// and only commands of one identifier merge.
enum SealedShrinkCommandId
{
    SSCStartSimulationId = 0,
    SSCPlaceItemInBagId = 1,
    SSCSetBagOrientationId = 2,
    SSCSetBagWidthId = 3,
    SSCSetBagHeightId = 4,
    SSCSetSealSizeId = 5,
    SSCSetSealTypeId = 6,
    SSCSetBagNumPuckersId = 7,
    SSCSetBagOffsetId = 8,
    SSCSetBagTemplateId = 9,
    SSCResetId = 10,
};

/// \brief Base of the sealed shrink template's commands: the bag they act on (not owned), and the
/// bag's state kept as bytes (the bag as a single-object archive in memory).
class SSCommand : public QUndoCommand
{
public:
    SSCommand(const QString& text, SealedShrinkwrap* bag);

    /// The bag as bytes; empty when it cannot be written (the failure goes to the log).
    static QByteArray CaptureState(const SealedShrinkwrap& bag);
    /// Puts the bag back as the bytes hold it; bytes that cannot be read leave it as it was.
    static void RestoreState(SealedShrinkwrap& bag, const QByteArray& state);

protected:
    SealedShrinkwrap* m_bag;
};

/// A command that changes the design and sets the bag up again from it.
class SSCBagParamsModifier : public SSCommand
{
public:
    using ShrinkParams = SealedShrinkTemplate::ShrinkParams;

    SSCBagParamsModifier(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params);
    void RebuildBag();

protected:
    ShrinkParams* m_params;
};

/// One number field of the design; a run of edits of the field merges into one step unless the
/// kind never merges.
template <typename T>
class SSCSetBagField : public SSCBagParamsModifier
{
public:
    SSCSetBagField(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, T ShrinkParams::*field,
                   T oldValue, T newValue, int id, bool merges)
        : SSCBagParamsModifier(text, bag, params), m_field(field), m_old(oldValue), m_new(newValue), m_id(id),
          m_merges(merges)
    {
    }
    void redo() override
    {
        m_params->*m_field = m_new;
        RebuildBag();
    }
    void undo() override
    {
        m_params->*m_field = m_old;
        RebuildBag();
    }
    int id() const override { return m_id; }
    bool mergeWith(const QUndoCommand* other) override
    {
        if (!m_merges || other->id() != m_id)
            return false;
        m_new = static_cast<const SSCSetBagField<T>*>(other)->m_new;
        return true;
    }
    T OldValue() const { return m_old; }
    T NewValue() const { return m_new; }

private:
    T ShrinkParams::*m_field;
    T m_old;
    T m_new;
    int m_id;
    bool m_merges;
};

class SSCSetBagOrientation : public SSCSetBagField<int>
{
public:
    SSCSetBagOrientation(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, int orientation);
};

class SSCSetBagWidth : public SSCSetBagField<float>
{
public:
    SSCSetBagWidth(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, float oldWidth, float newWidth);
};

class SSCSetBagHeight : public SSCSetBagField<float>
{
public:
    SSCSetBagHeight(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, float oldHeight,
                    float newHeight);
};

class SSCSetBagNumPuckers : public SSCSetBagField<int>
{
public:
    SSCSetBagNumPuckers(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, int oldCount,
                        int newCount);
};

class SSCSetBagOffset : public SSCSetBagField<float>
{
public:
    SSCSetBagOffset(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, float oldOffset,
                    float newOffset);
};

/// The size of one seal; merges only with edits of the same seal.
class SSCSetSealSize : public SSCBagParamsModifier
{
public:
    SSCSetSealSize(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, int seal, float oldSize,
                   float newSize);
    void redo() override;
    void undo() override;
    int id() const override { return SSCSetSealSizeId; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    int m_seal;
    float m_old;
    float m_new;
};

/// The seam curve of a seal; the seal grows to the curve's smallest size when it is smaller.
class SSCSetSealType : public SSCBagParamsModifier
{
public:
    SSCSetSealType(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, int seal, const QString& type);
    void redo() override;
    void undo() override;
    int id() const override { return SSCSetSealTypeId; }

private:
    int m_seal;
    QString m_oldType;
    QString m_newType;
    float m_oldSize;
};

/// Applies a bag preset file, keeping the products' centre; a path without a file keeps the design.
class SSCSetBagTemplate : public SSCBagParamsModifier
{
public:
    SSCSetBagTemplate(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, const QString& oldPath,
                      const QString& newPath);
    void redo() override;
    void undo() override;
    int id() const override { return SSCSetBagTemplateId; }

    /// The path the last redo or undo applied.
    const QString& AppliedPath() const { return m_appliedPath; }
    /// Why the last redo could not read its file (empty when it could, or there was none).
    const QString& LoadError() const { return m_loadError; }

private:
    QString m_oldPath;
    QString m_newPath;
    QString m_appliedPath;
    ShrinkParams m_kept;
    QVector3D m_keptCentre;
    QString m_loadError;
};

/// Returns the design to the default and the bag to empty.
class SSCReset : public SSCBagParamsModifier
{
public:
    SSCReset(const QString& text, SealedShrinkwrap* bag, ShrinkParams* params, int* stage,
             const ShrinkParams& resetParams);
    void redo() override;
    void undo() override;
    int id() const override { return SSCResetId; }

private:
    int* m_stage;
    ShrinkParams m_old;
    ShrinkParams m_reset;
    QByteArray m_before;
    int m_oldStage;
};

/// A command whose result is only known once the dialog has run it: the bag before it and, once
/// the dialog records it, after it.
class SSCStateCommand : public SSCommand
{
public:
    SSCStateCommand(const QString& text, SealedShrinkwrap* bag, int* stage);
    void SetAfterState(const QByteArray& state) { m_after = state; }
    const QByteArray& AfterState() const { return m_after; }
    const QByteArray& BeforeState() const { return m_before; }

protected:
    int* m_stage;
    QByteArray m_before;
    QByteArray m_after;
    int m_oldStage;
};

/// An inflation, vacuum or shrink run: the first redo starts the dialog's timer, later ones put the
/// recorded result back.
class SSCStartSimulation : public SSCStateCommand
{
public:
    SSCStartSimulation(const QString& text, SealedShrinkwrap* bag, int* stage, int activity, QTimer* timer);
    void redo() override;
    void undo() override;
    int id() const override { return SSCStartSimulationId; }
    /// The timed activity the run started (the template's `PhysicsActivity`).
    int Activity() const { return m_activity; }

private:
    QTimer* m_timer;
    int m_activity;
    int m_newStage;
};

class SSCPlaceItemInBag : public SSCStateCommand
{
public:
    SSCPlaceItemInBag(const QString& text, SealedShrinkwrap* bag, int* stage);
    void redo() override;
    void undo() override;
    int id() const override { return SSCPlaceItemInBagId; }
};

} // namespace ka
