#pragma once

#include "geometry/MeshDisplacer.h"
#include "templates/TemplateBase.h"
#include "templates/displacement/DisplacementEntries.h"
#include "templates/displacement/DisplacementTarget.h"
#include "ui_displacementClass.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QSharedPointer>
#include <QVector>

namespace ka {

class Document;
class Progress;

/// \brief The "Bump Displacement" template: turns one bump source of a model into real relief on
/// a private working copy, previews it and, on "Save to Model", writes it into the document as one
/// undo step "Displace Model".
///
/// The render view opens it over a selection whose targets it has collected and checked. With no
/// target giving a height image there is nothing to work on: the dialog then rejects itself when
/// run.
class DisplacementTemplate : public QDialog, public TemplateBase, public Ui_displacementClass
{
    Q_OBJECT

public:
    DisplacementTemplate(const QSharedPointer<Document>& document, const DisplacementTargetSet& targets,
                         QWidget* parent = nullptr);
    ~DisplacementTemplate() override;

    void Initialise() override;
    void CreateLayout() override {}
    void ReCreateLayout() override {}
    void Reset() override {}
    void RelayoutArtwork() override {}

    /// Whether a target with a height image was found.
    bool HasTarget() const { return m_hasTarget; }
    const DisplacementTarget& ChosenTarget() const { return m_target; }
    const Model* WorkingModel() const { return m_model; }
    const MeshDisplacer& Displacer() const { return m_displacer; }
    const DisplacementMeshEntries& MeshEntries() const { return m_meshEntries; }
    const DisplacementMeshEntries& LabelMeshEntries() const { return m_labelMeshEntries; }
    const QVector<int>& DisplacedMeshIds() const { return m_displacedMeshIds; }

    int exec() override;

public Q_SLOTS:
    /// "Cancel": keeps the window geometry, then closes; nothing reaches the document.
    bool close();
    /// "Save to Model".
    void accept() override;

private Q_SLOTS:
    void on_displacementHeightSpinBox_valueChanged(double value);
    void on_smoothnessSlider_valueChanged(int value);
    void on_edgeSlider_valueChanged(int value);
    void on_applyToMeshRadio_toggled(bool checked);
    void on_applyToLabelRadio_toggled(bool checked);
    void on_whiteHighRadio_toggled(bool checked);
    void on_blackHighRadio_toggled(bool checked);
    void on_updatePreviewButton_clicked();
    void on_showWireframe_stateChanged(int state);
    void on_showNormals_stateChanged(int state);
    void on_meshSmoothSpinBox_valueChanged(int value);
    void on_edgeSmoothSpinBox_valueChanged(int value);
    void on_applyInverseCheckBox_stateChanged(int state);
    void on_remeshOnly_stateChanged(int state);

private:
    bool UsesLabelMeshes() const;
    /// Runs the preview update; false when it was cancelled.
    bool RunUpdate();
    void SetLabelMeshesHidden(bool hidden);
    void CreatePreview();
    void RepaintPreview();
    QString TargetDescription() const;
    const Model* DocumentModel() const;

    DisplacementTargetSet m_targets;
    DisplacementTarget m_target;
    bool m_hasTarget = false;
    QHash<int, int> m_idMap;
    bool m_flexibleBaked = false;
    MeshDisplacer m_displacer;
    DisplacementMeshEntries m_meshEntries;
    DisplacementMeshEntries m_labelMeshEntries;
    QVector<int> m_displacedMeshIds;
    /// An update has run since the dialog opened (cancelled ones do not count).
    bool m_updated = false;
    bool m_applyInverse = false;
    bool m_updatingUI = false;
    bool m_previewBusy = false;
};

} // namespace ka
