#pragma once

#include "carton/engine/DielineOutline.h"
#include "model/Model.h"
#include "model/core/Serialise.h"
#include "shrink/SealedShrinkwrap.h"
#include "shrink/ShrinkSubstrate.h"
#include "templates/TemplateBase.h"

#include <QDialog>
#include <QLineF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

#include <memory>

class QComboBox;
class QUndoCommand;

namespace Ui {
class sealedShrinkTemplateClass;
}

namespace ka {

class Document;
class ShrinkSubstrateList;
class TemplateCmdStack;

/// \brief The sealed shrink template: the user designs a flat bag with seals round the selected
/// products, places them in it, inflates, vacuums and shrinks the film, and adds the shrunk film
/// to the project as a model with its artwork label.
///
/// Every design edit and every activity is a command on the dialog's own undo stack; nothing
/// reaches the project before "Add Model to Scene". Bag presets (".sb" files in the shared
/// "SealedBags" folder) and shrink substrates (`ka::ShrinkSubstrateList`) are listed by file.
///
/// Seam types are stored as language-neutral identifiers: "straight" and "curve" for the two
/// built-in curves, the decoded file name for a user's outline file; only the lists show the
/// translated names.
class SealedShrinkTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    /// The timed activity that is running.
    enum PhysicsActivity
    {
        none = 0,
        inflate = 1,
        deflate = 2,
        shrink = 3,
    };

    /// One bag design: what the commands change and the presets store.
    class ShrinkParams : public Serialise
    {
    public:
        ShrinkParams();
        ShrinkParams(const ShrinkParams& other) = default;
        ShrinkParams& operator=(const ShrinkParams& other) = default;

        /// Seam types that are not identifiers of this release (the translated names older files
        /// stored) become identifiers; the seal lists always end with four entries.
        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;

        int orientation = 0;
        float width = 0.0f;
        float height = 0.0f;
        QVector3D centre;
        float voffset = 0.0f;
        /// Top, bottom, left, right.
        QVector<QString> seamtypes;
        QVector<float> seamsizes;
        int pucker = 0;
    };

    /// One entry of the process-wide seam curve table.
    struct SeamCurve
    {
        bool loaded = false;
        /// The file the outline is read from; empty for the built-in curves.
        QString path;
        DielineOutline outline;
        /// The name the lists show (translated for the built-in curves).
        QString displayName;
    };

    /// Identifiers of the built-in seam curves.
    static const QString& StraightSeamId();
    static const QString& CurveSeamId();

    SealedShrinkTemplate(const QSharedPointer<Document>& document, const QVector<int>& selectedModels,
                         QWidget* parent);
    ~SealedShrinkTemplate() override;

    void Initialise() override;
    void CreateLayout() override {}
    void ReCreateLayout() override {}
    void Reset() override {}
    void RelayoutArtwork() override {}

    // The bag description (process-wide seam curve table, bag outline).
    /// The seam curve identifiers, built-in ones first, then those of the ".ssc" files under
    /// folder (read on the first call only; later calls return the same list).
    static QStringList SeamCurveNames(const QString& folder);
    /// The name the lists show for a seam curve id (the id itself when the table does not know it).
    static QString SeamCurveDisplayName(const QString& id);
    /// Whether the table knows the seam curve id.
    static bool HasSeamCurve(const QString& id);
    /// The curve of id, read on its first use; an id the table does not know gives the straight
    /// curve (a warning goes to the log).
    static const SeamCurve& FindSeamCurve(const QString& id);
    /// The smallest seal size the seal's curve allows; 0 for the left and right seals.
    static float SeamBaseOffset(const ShrinkParams& params, int seal);
    /// The closed outline of the bag with the seal of each edge; seal edges and cut-outs are
    /// appended to the lists given.
    static QVector<SealedShrinkwrap::Line> BuildBagOutline(const ShrinkParams& params, QVector<QLineF>& sealLines,
                                                           QVector<QVector<QVector2D>>& cutOuts);
    /// The offset vector of each seal: top, bottom, left, right.
    static QVector<QVector2D> SeamOffsets(const ShrinkParams& params);
    /// Sets the bag up from the design (drops any film).
    static void SetupBag(SealedShrinkwrap& bag, const ShrinkParams& params);
    /// The default design for a box round the products: 1.25 times the diagonals of its footprint
    /// and of its narrower upright section; an invalid box gives an empty design.
    static ShrinkParams DefaultParams(const AABoundingBox& box);
    /// The least bag that goes round the points: half the perimeter of their section the bag goes
    /// round, x-z for the design width and y-z for the design height, rounded up to a hundredth;
    /// (0, 0) without points.
    static QVector2D LeastBagSize(const QVector<QVector3D>& points);

    // What the tests and the render view read.
    const ShrinkParams& Params() const { return m_params; }
    const ShrinkParams& DefaultDesign() const { return m_defaultParams; }
    const SealedShrinkwrap& Bag() const { return m_shrinkwrap; }
    int Stage() const { return m_stage; }
    PhysicsActivity Activity() const { return m_physicsActivity; }
    TemplateCmdStack* CommandStack() const { return m_cmdStack; }
    QVector2D ShrinkRates() const { return QVector2D(m_shrinkRates[0], m_shrinkRates[1]); }
    /// The shrink the run's substrate is rated for, as a share of the film's laid-out length, along
    /// the layout's x and y.
    QVector2D RatedShrink() const { return m_ratedShrink; }
    /// The shrink ticks run since the dialog opened.
    int TickCount() const { return m_ticks; }
    const QVector<QVector3D>& ContentPoints() const { return m_contentPoints; }
    QVector3D ContentCentre() const { return m_contentCentre; }
    MatPreview* Preview() const { return m_preview; }
    /// Whether the bag has an outline with a size, so that products can be placed in it.
    bool BagCanTakeContents() const;
    /// The least design width and height for the contents points (LeastBagSize).
    QVector2D LeastDesignSize() const { return m_leastBagSize; }
    /// Whether the design is narrower or lower than the least size for its contents.
    bool BagSmallerThanContents() const;
    /// The film's points the last check after a vacuum or shrink run found inside the pack.
    int FilmPointsInside() const { return m_filmInside; }

    /// The file of a preset name (empty name: empty path).
    QString PresetPath(const QString& name) const;
    static QString PresetNameFromPath(const QString& path);
    void RefreshBagList();
    void RefreshSubstrateList();
    /// The selected substrate; a missing file warns, selects the first entry and gives the default.
    ShrinkSubstrate LoadSelectedSubstrate();

    static QVector<bool> SaveEnabledStates(const QVector<QWidget*>& widgets);
    static void DisableControls(const QVector<QWidget*>& widgets, const QVector<QWidget*>& except);
    static void RestoreEnabledStates(const QVector<QWidget*>& widgets, const QVector<bool>& states);

    /// The placement's progress counts of the last Place Object In Bag (tests).
    struct PlacementCounts
    {
        /// The steps of the placement's progress section, and how many were made.
        int sectionSteps = 0;
        int progressDone = 0;
        int inflatePasses = 0;
        int inserts = 0;
        float lastFraction = 0.0f;
        int settles = 0;
    };
    const PlacementCounts& LastPlacement() const { return m_lastPlacement; }

Q_SIGNALS:
    /// Every diagnostic line the dialog writes to the system log.
    void logged(const QString& line);

public Q_SLOTS:
    void on_verticalRadio_clicked(bool checked);
    void on_horizontalRadio_clicked(bool checked);
    void on_widthSpinBox_valueChanged(double value);
    void on_heightSpinBox_valueChanged(double value);
    void on_topSealSpinBox_valueChanged(double value);
    void on_bottomSealSpinBox_valueChanged(double value);
    void on_leftSealSpinBox_valueChanged(double value);
    void on_rightSealSpinBox_valueChanged(double value);
    void on_topSealStyleCombo_currentIndexChanged(int index);
    void on_bottomSealStyleCombo_currentIndexChanged(int index);
    void on_verticalOffsetSpinBox_valueChanged(double value);
    void on_sidePuckeringSpinBox_valueChanged(int value);
    void on_bagCombo_currentIndexChanged(int index);
    void on_resetButton_clicked();
    void on_saveBagButton_clicked();
    void on_deleteBagButton_clicked();
    void on_newSubButton_clicked();
    void on_editSubButton_clicked();
    void on_deleteSubButton_clicked();
    void on_placeItemButton_clicked();
    void on_inflateButton_toggled(bool inflate);
    void on_deflateButton_toggled(bool deflate);
    void on_startShrinkButton_toggled(bool shrink);
    void on_addModelButton_clicked();
    // Development buttons the dialog hides.
    void on_saveSVGButton_clicked() {}
    void on_noPushOutButton_clicked() {}
    void on_pushOutButton_clicked() {}
    void on_wireframeButton_clicked() {}
    void on_normalsButton_clicked() {}
    void on_loadStateButton_clicked() {}
    void on_saveStateButton_clicked() {}

    void simulationTick();
    void commandAction(const QUndoCommand* command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateControlsFromParams(const ShrinkParams& p);
    void UpdateStageControls(int stage);
    /// Whether the film has been vacuumed onto the contents since they were placed (on the
    /// dialog's stack up to its current step, so undo and redo follow).
    bool VacuumedSincePlacement() const;
    void SelectSeamType(QComboBox* combo, const QString& id);
    void SetSealMinimum(int seal, float minimumMm);
    void PushDesignCommand(QUndoCommand* command);
    void SelectBagPreset(int index);
    void WarnUnknownSeamTypes();
    /// The file of the selected substrate (the list keeps each entry's path).
    QString SelectedSubstratePath() const;
    void StartActivity(PhysicsActivity activity);
    void StopVacuumOrShrink(bool shrinkRun);
    /// The least size in the terms of the size fields ("at least ... wide and ... high").
    QString LeastSizeText() const;
    /// What the status says of the film after a vacuum or shrink run left points inside the pack.
    QString FilmInsideText() const;
    /// Stores the bag as the after-state of the command on top when it is an activity command.
    void RecordResult();
    void RestoreUndoButtons();
    void Log(const char* line);
    /// Shows an activity's failure and returns the dialog to idle.
    void ActivityFailed(const QString& message);

    std::unique_ptr<Ui::sealedShrinkTemplateClass> ui;
    int m_stage = 0;
    QVector<int> m_selectedModels;
    PhysicsActivity m_physicsActivity = none;
    ShrinkParams m_defaultParams;
    ShrinkParams m_params;
    SealedShrinkwrap m_shrinkwrap;
    TemplateCmdStack* m_cmdStack = nullptr;
    QTimer m_timer;
    std::unique_ptr<ShrinkSubstrateList> m_substrates;
    QString m_bagFolder;
    QString m_currentBagName;
    /// The file of the preset last chosen (the list keeps each entry's file).
    QString m_currentBagPath;
    bool m_updatingControls = false;
    Model m_contents;
    Model m_rawContents;
    QVector<QVector3D> m_contentPoints;
    QVector3D m_contentCentre;
    float m_shrinkRates[2] = {0.0f, 0.0f};
    QVector2D m_ratedShrink;
    int m_ticks = 0;
    /// Shrink ticks in a row, since the rated shrink was reached, in which the film kept still.
    int m_stillTicks = 0;
    QVector<QWidget*> m_controls;
    QVector<bool> m_savedEnabled;
    PlacementCounts m_lastPlacement;
    /// LeastBagSize of the contents points.
    QVector2D m_leastBagSize;
    int m_filmInside = 0;
};

} // namespace ka
