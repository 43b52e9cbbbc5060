#pragma once

#include "model/Model.h"
#include "shrink/SleevedShrinkwrap.h"
#include "templates/ShrinkTemplateCommands.h"
#include "templates/TemplateBase.h"

#include <QDialog>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <memory>

class QUndoCommand;

namespace Ui {
class shrinkTemplateClass;
}

namespace ka {

class Document;
class ShrinkSubstrateList;
class TemplateCmdStack;

/// \brief The shrink sleeve template: the user sets a sleeve of shrink film round the selected
/// packs (cut length, lay flat, laps, offset, wrap direction, substrate, film quality), shrinks it
/// onto them and adds the shrunk film to the project as a model with its artwork label.
///
/// The dialog changes the film only through the commands of its own undo stack; nothing reaches
/// the project before "Add Model to Scene", which adds the model and its label as one step.
/// Invariant of the lap slots: long + short = lay flat + overlap (film length = 2 lay flat + overlap).
class ShrinkTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    ShrinkTemplate(const QSharedPointer<Document>& document, const QVector<int>& modelIndices, QWidget* parent);
    ~ShrinkTemplate() override;

    void Initialise() override;
    void CreateLayout() override {}
    void ReCreateLayout() override {}
    /// Pushes a fresh vertical film round the pack.
    void Reset() override;
    void RelayoutArtwork() override {}

    /// The cell size of a quality position (outside 0..6: the finest).
    static float CellSizeForIndex(int index);
    /// The first position whose cell size is exactly cellSize, else the finest.
    static int CellSizeIndex(float cellSize);

    // What the tests read.
    Ui::shrinkTemplateClass& Form() { return *ui; }
    const SleevedShrinkwrap& Film() const { return m_film; }
    TemplateCmdStack* CommandStack() const { return m_cmdStack; }
    const QVector<Model>& PackModels() const { return m_packModels; }
    const QTimer& SimulationTimer() const { return m_timer; }
    /// The simulation ticks run since the dialog opened.
    int TickCount() const { return m_ticks; }
    /// The film's points the check after the last run found inside the pack.
    int FilmPointsInside() const { return m_filmInside; }
    MatPreview* Preview() const { return m_preview; }
    /// The overlap position the slider shows for the film (0..180, unrounded).
    double OverlapPosition() const;

public Q_SLOTS:
    void on_cutlengthSpin_valueChanged(double value);
    void on_filmWidthSpin_valueChanged(double value);
    void on_layflatSpin_valueChanged(double value);
    void on_filmHeightSpin_valueChanged(double value);
    void on_offsetSpin_valueChanged(double value);
    void on_offsetSpin2_valueChanged(double value);
    void on_cutlengthbestfitButton_clicked();
    void on_cutlengthbestfitButton_2_clicked();
    void on_layflatbestfitButton_clicked();
    void on_layflatbestfitButton_2_clicked();
    void on_overlapPositionSlider_valueChanged(int value);
    void on_longlengthSpin_valueChanged(double value);
    void on_shortlengthSpin_valueChanged(double value);
    void on_verticalRadio_clicked();
    void on_horizontalRadio_clicked();
    void on_longlapdirectionBox_currentIndexChanged(int index);
    void on_stickToBaseCheckBox_clicked();
    void on_stickToBaseBasicCheckBox_clicked();
    void on_overlapSizeSpin_valueChanged(double value);
    void on_switchOverlapCheckBox_stateChanged(int state);
    void on_resetButton_clicked();
    void on_newSubButton_clicked();
    void on_editSubButton_clicked();
    void on_deleteSubButton_clicked();
    void on_filmQualitySlider_sliderPressed();
    void on_filmQualitySlider_sliderReleased();
    void on_filmQualitySlider_valueChanged(int value);
    void on_startButton_toggled(bool play);
    void simulationTick();
    void on_addModelButton_clicked();
    void commandAction(const QUndoCommand* command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RefreshAll();
    void FillLongLapDirections(int orientation, int start);
    void RefreshLaps();
    void RefreshPosition();
    void PopulateSubstrates();
    void ApplySubstrateShrink();
    /// What the status says of a film the last run left inside the pack.
    QString FilmInsideText() const;
    void ApplySubstrateTension();
    void UpdateFilmGroups();
    void SetCutLengthTo(double value);
    void SetOffsetTo(double value);
    /// Pushes the laps for a total split at the film's own overlap position.
    void PushLaps(float total);
    void PushBestFit(bool cutLength);
    ShrinkPack Pack();

    std::unique_ptr<Ui::shrinkTemplateClass> ui;
    QVector<int> m_modelIndices;
    SleevedShrinkwrap m_film;
    TemplateCmdStack* m_cmdStack = nullptr;
    QTimer m_timer;
    std::unique_ptr<ShrinkSubstrateList> m_substrates;
    bool m_updating = false;
    QVector<Model> m_packModels;
    QVector<int> m_packIndices;
    int m_ticks = 0;
    /// Ticks in a row in which no free particle of the film moved more than a settled film does.
    int m_stillTicks = 0;
    int m_filmInside = 0;
};

} // namespace ka
