#include "templates/ShrinkTemplate.h"

#include "common/AppGlobals.h"
#include "common/Units.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "model/core/Exception.h"
#include "model/Progress.h"
#include "shrink/ContentsModel.h"
#include "templates/ShrinkPreview.h"
#include "templates/ShrinkSubstrateList.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"

#include "ui_ShrinkTemplate.h"

#include <QApplication>
#include <QSettings>

#include <cmath>
#include <vector>

namespace ka {

namespace {

const char* const kXSizeKey = "ShrinkTemplate/xSize";
const char* const kYSizeKey = "ShrinkTemplate/ySize";
// Film quality positions 0 (coarse) to 6 (fine).
const float kCellSizes[] = {5.0f, 4.0f, 3.25f, 2.75f, 2.25f, 1.75f, 1.25f};
constexpr int kFinestQuality = 6;
// Changes smaller than this leave the film as it is (its setters ignore them too).
constexpr float kLengthTolerance = 0.01f;
constexpr double kPositionSlack = 1.0e-3;

bool Differs(float a, float b)
{
    return std::abs(a - b) >= kLengthTolerance;
}

QVector<DoubleSpinBox*> LengthFields(Ui::shrinkTemplateClass& ui)
{
    return {ui.cutlengthSpin, ui.filmWidthSpin,  ui.layflatSpin,     ui.filmHeightSpin, ui.offsetSpin,
            ui.offsetSpin2,   ui.longlengthSpin, ui.shortlengthSpin, ui.overlapSizeSpin};
}

// The share of the lap total that the long lap takes, seen from the side the laps start from.
double LapRatio(const SleevedShrinkwrap& film)
{
    const double total = double(film.LongLength()) + double(film.ShortLength());
    // A film without laps (or without data) has its overlap in the middle.
    double ratio = total > 0.0 && std::isfinite(total) ? double(film.LongLength()) / total : 0.5;
    if (film.LongLengthStart() == 1)
        ratio = 1.0 - ratio;
    return ratio;
}

// The laps of a total split at a position 0..180: (long, short).
QPair<float, float> SplitLaps(const SleevedShrinkwrap& film, double position, float total)
{
    double ratio = position / 180.0;
    if (film.LongLengthStart() == 1)
        ratio = 1.0 - ratio;
    const float longLength = float(ratio * double(total));
    return {longLength, total - longLength};
}

} // namespace

ShrinkTemplate::ShrinkTemplate(const QSharedPointer<Document>& document, const QVector<int>& modelIndices,
                               QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
    , ui(std::make_unique<Ui::shrinkTemplateClass>())
{
    for (int index : modelIndices) {
        if (document && index >= 0 && index < document->models.size() && !m_modelIndices.contains(index))
            m_modelIndices.append(index);
    }
    m_cmdStack = new TemplateCmdStack(this);
    ui->setupUi(this);
    PrepareTemplateWindow(this, QString());

    const QSettings* settings = AppGlobals::Settings();
    resize(settings ? settings->value(QLatin1String(kXSizeKey), 800).toInt() : 800,
           settings ? settings->value(QLatin1String(kYSizeKey), 600).toInt() : 600);
    if (SystemUnits() == 1) {
        for (DoubleSpinBox* field : LengthFields(*ui))
            field->setDecimals(4);
    }

    // The selected models merged into one pack in the pose of the current frame: the film
    // collides with that one model.
    m_packModels.append(Model());
    m_packIndices.append(0);
    if (m_document) {
        std::vector<Model> models;
        std::vector<int> indices;
        for (int index : qAsConst(m_modelIndices)) {
            indices.push_back(int(models.size()));
            models.push_back(m_document->models[index]);
        }
        BuildContentsModel(0.0f, models, indices, m_document->CurrentFrame().nodeMatrices, m_packModels[0]);
    }
    try {
        m_film = SleevedShrinkwrap(m_packModels, m_packIndices, {}, 0);
    } catch (const Exception& e) {
        // A pack the film cannot be laid round: the dialog opens on a film without data.
        Prompt::Warning(this, tr("Shrink Wrap"), e.Message());
    }

    connect(&m_timer, &QTimer::timeout, this, &ShrinkTemplate::simulationTick);
    m_timer.setSingleShot(true);
    qApp->installEventFilter(this);
    ui->rewindButton->hide();
    ui->stepButton->hide();

    Initialise();
}

ShrinkTemplate::~ShrinkTemplate()
{
    qApp->removeEventFilter(this);
    m_timer.stop();
    // The preview draws the film: it goes before the film does.
    delete m_preview;
    m_preview = nullptr;
}

void ShrinkTemplate::Initialise()
{
    m_updating = true;
    m_preview = CreateShrinkPreview(this, m_document, m_modelIndices, &m_film, ui->previewLayout);

    m_substrates = std::make_unique<ShrinkSubstrateList>(ui->substrateCombo, this);
    PopulateSubstrates();

    m_cmdStack->SetButtons(ui->undoButton, ui->redoButton);
    connect(ui->undoButton, &QPushButton::pressed, m_cmdStack, &TemplateCmdStack::undoClicked);
    connect(ui->redoButton, &QPushButton::pressed, m_cmdStack, &TemplateCmdStack::redoClicked);
    connect(m_cmdStack, &TemplateCmdStack::undoredoAction, this, &ShrinkTemplate::commandAction);
    RefreshAll();
    m_updating = false;
}

float ShrinkTemplate::CellSizeForIndex(int index)
{
    return index >= 0 && index <= kFinestQuality ? kCellSizes[index] : kCellSizes[kFinestQuality];
}

int ShrinkTemplate::CellSizeIndex(float cellSize)
{
    for (int i = 0; i <= kFinestQuality; ++i) {
        if (kCellSizes[i] == cellSize)
            return i;
    }
    return kFinestQuality;
}

double ShrinkTemplate::OverlapPosition() const
{
    return 180.0 * LapRatio(m_film);
}

ShrinkPack ShrinkTemplate::Pack()
{
    return {&m_packModels, &m_packIndices, &DefaultProgress()};
}

void ShrinkTemplate::Reset()
{
    m_cmdStack->Push(new ResetCommand(&m_film, Pack()));
}

void ShrinkTemplate::SetCutLengthTo(double value)
{
    if (!m_updating && Differs(float(value), m_film.CutLength()))
        m_cmdStack->Push(new SetCutLength(float(value), &m_film));
}

void ShrinkTemplate::SetOffsetTo(double value)
{
    if (!m_updating && Differs(float(value), m_film.Offset()))
        m_cmdStack->Push(new SetOffset(float(value), &m_film));
}

void ShrinkTemplate::on_cutlengthSpin_valueChanged(double)
{
    SetCutLengthTo(ui->cutlengthSpin->MetricValue());
}

void ShrinkTemplate::on_filmWidthSpin_valueChanged(double)
{
    SetCutLengthTo(ui->filmWidthSpin->MetricValue());
}

void ShrinkTemplate::on_layflatSpin_valueChanged(double)
{
    if (m_updating)
        return;
    const float overlap = m_film.LongLength() + m_film.ShortLength() - m_film.LayflatLength();
    const float layflat = float(ui->layflatSpin->MetricValue());
    const QPair<float, float> laps = SplitLaps(m_film, OverlapPosition(), overlap + layflat);
    if (Differs(layflat, m_film.LayflatLength()) || Differs(laps.first, m_film.LongLength()) ||
        Differs(laps.second, m_film.ShortLength()))
        m_cmdStack->Push(new SetLayflatAndShortAndLongLength(layflat, laps.second, laps.first, &m_film));
}

void ShrinkTemplate::on_filmHeightSpin_valueChanged(double)
{
    if (m_updating)
        return;
    const float overlap = m_film.LongLength() + m_film.ShortLength() - m_film.LayflatLength();
    const float layflat = (float(ui->filmHeightSpin->MetricValue()) - overlap) * 0.5f;
    const QPair<float, float> laps = SplitLaps(m_film, OverlapPosition(), overlap + layflat);
    if (Differs(layflat, m_film.LayflatLength()) || Differs(laps.first, m_film.LongLength()) ||
        Differs(laps.second, m_film.ShortLength()))
        m_cmdStack->Push(new SetLayflatAndShortAndLongLength(layflat, laps.second, laps.first, &m_film));
}

void ShrinkTemplate::on_offsetSpin_valueChanged(double)
{
    SetOffsetTo(ui->offsetSpin->MetricValue());
}

void ShrinkTemplate::on_offsetSpin2_valueChanged(double)
{
    SetOffsetTo(ui->offsetSpin2->MetricValue());
}

void ShrinkTemplate::PushBestFit(bool cutLength)
{
    if (cutLength)
        m_cmdStack->Push(new SetCutLengthBestFit(&m_film, Pack()));
    else
        m_cmdStack->Push(new SetLayflatBestFit(&m_film, Pack()));
}

void ShrinkTemplate::on_cutlengthbestfitButton_clicked()
{
    PushBestFit(true);
}

void ShrinkTemplate::on_cutlengthbestfitButton_2_clicked()
{
    PushBestFit(true);
}

void ShrinkTemplate::on_layflatbestfitButton_clicked()
{
    PushBestFit(false);
}

void ShrinkTemplate::on_layflatbestfitButton_2_clicked()
{
    PushBestFit(false);
}

void ShrinkTemplate::PushLaps(float total)
{
    const QPair<float, float> laps = SplitLaps(m_film, OverlapPosition(), total);
    if (Differs(laps.first, m_film.LongLength()) || Differs(laps.second, m_film.ShortLength()))
        m_cmdStack->Push(new SetShortAndLongLength(laps.second, laps.first, &m_film));
}

void ShrinkTemplate::on_overlapPositionSlider_valueChanged(int value)
{
    if (m_updating)
        return;
    const float total = m_film.LongLength() + m_film.ShortLength();
    const QPair<float, float> laps = SplitLaps(m_film, double(value), total);
    if (Differs(laps.first, m_film.LongLength()) || Differs(laps.second, m_film.ShortLength()))
        m_cmdStack->Push(new SetShortAndLongLength(laps.second, laps.first, &m_film));
}

void ShrinkTemplate::on_longlengthSpin_valueChanged(double)
{
    if (m_updating)
        return;
    const float longLength = float(ui->longlengthSpin->MetricValue());
    float shortLength = float(ui->shortlengthSpin->MetricValue());
    const float layflat = float(ui->layflatSpin->MetricValue());
    // The laps go round the whole sleeve at least.
    if (longLength + shortLength < layflat) {
        shortLength = layflat - longLength;
        m_updating = true;
        ui->shortlengthSpin->SetMetricValue(double(shortLength));
        m_updating = false;
    }
    if (Differs(longLength, m_film.LongLength()) || Differs(shortLength, m_film.ShortLength()))
        m_cmdStack->Push(new SetShortAndLongLength(shortLength, longLength, &m_film));
}

void ShrinkTemplate::on_shortlengthSpin_valueChanged(double)
{
    if (m_updating)
        return;
    float longLength = float(ui->longlengthSpin->MetricValue());
    const float shortLength = float(ui->shortlengthSpin->MetricValue());
    const float layflat = float(ui->layflatSpin->MetricValue());
    if (longLength + shortLength < layflat) {
        longLength = layflat - shortLength;
        m_updating = true;
        ui->longlengthSpin->SetMetricValue(double(longLength));
        m_updating = false;
    }
    if (Differs(longLength, m_film.LongLength()) || Differs(shortLength, m_film.ShortLength()))
        m_cmdStack->Push(new SetShortAndLongLength(shortLength, longLength, &m_film));
}

void ShrinkTemplate::on_overlapSizeSpin_valueChanged(double)
{
    if (!m_updating)
        PushLaps(m_film.LayflatLength() + float(ui->overlapSizeSpin->MetricValue()));
}

void ShrinkTemplate::on_verticalRadio_clicked()
{
    // A click on the direction already set would only lay the same film out again.
    if (!m_updating && m_film.Orientation() != 0)
        m_cmdStack->Push(new SetOrientation(&m_film, Pack(), 0));
}

void ShrinkTemplate::on_horizontalRadio_clicked()
{
    if (!m_updating && m_film.Orientation() != 1)
        m_cmdStack->Push(new SetOrientation(&m_film, Pack(), 1));
}

void ShrinkTemplate::on_longlapdirectionBox_currentIndexChanged(int index)
{
    if (!m_updating && index >= 0 && index != m_film.LongLengthStart())
        m_cmdStack->Push(new SetLongLengthStart(&m_film, index));
}

void ShrinkTemplate::on_stickToBaseCheckBox_clicked()
{
    if (!m_updating)
        m_cmdStack->Push(new StickToBase(&m_film, ui->stickToBaseCheckBox->isChecked()));
}

void ShrinkTemplate::on_stickToBaseBasicCheckBox_clicked()
{
    if (!m_updating)
        m_cmdStack->Push(new StickToBase(&m_film, ui->stickToBaseBasicCheckBox->isChecked()));
}

void ShrinkTemplate::on_switchOverlapCheckBox_stateChanged(int)
{
    const bool checked = ui->switchOverlapCheckBox->isChecked();
    if (!m_updating && checked != (m_film.LongLengthStart() == 1))
        m_cmdStack->Push(new SetSwitchOverlap(&m_film, checked));
}

void ShrinkTemplate::on_resetButton_clicked()
{
    Reset();
}

void ShrinkTemplate::PopulateSubstrates()
{
    m_substrates->Populate();
}

void ShrinkTemplate::on_newSubButton_clicked()
{
    m_substrates->EditSelected(false);
}

void ShrinkTemplate::on_editSubButton_clicked()
{
    m_substrates->EditSelected(true);
}

void ShrinkTemplate::on_deleteSubButton_clicked()
{
    m_substrates->DeleteSelected();
}

void ShrinkTemplate::ApplySubstrateShrink()
{
    ShrinkSubstrate substrate;
    if (!m_substrates->LoadSelected(substrate))
        return;
    // Crosswise as the film has always taken it: the substrate's horizontal shrink scales the
    // film's vertical springs.
    m_film.SetVertScale(1.0f - substrate.horizShrink / 100.0f);
    m_film.SetHorzScale(1.0f - substrate.vertShrink / 100.0f);
}

void ShrinkTemplate::ApplySubstrateTension()
{
    ShrinkSubstrate substrate;
    if (!m_substrates->LoadSelected(substrate))
        return;
    m_film.SetVertTension(2.0f * substrate.vertTension);
    m_film.SetHorzTension(2.0f - m_film.VertTension());
}

void ShrinkTemplate::on_filmQualitySlider_sliderPressed()
{
    m_updating = true;
}

void ShrinkTemplate::on_filmQualitySlider_sliderReleased()
{
    m_updating = false;
    const float cellSize = CellSizeForIndex(ui->filmQualitySlider->value());
    if (cellSize != m_film.CellSize())
        m_cmdStack->Push(new SetCellSize(cellSize, &m_film));
}

void ShrinkTemplate::on_filmQualitySlider_valueChanged(int value)
{
    const float cellSize = CellSizeForIndex(value);
    if (!m_updating && cellSize != m_film.CellSize())
        m_cmdStack->Push(new SetCellSize(cellSize, &m_film));
}

void ShrinkTemplate::FillLongLapDirections(int orientation, int start)
{
    ui->longlapdirectionBox->clear();
    if (orientation == 0)
        ui->longlapdirectionBox->addItems({tr("Long Lap Left"), tr("Long Lap Right")});
    else
        ui->longlapdirectionBox->addItems({tr("Long Lap Top"), tr("Long Lap Bottom")});
    if (start == 0 || start == 1)
        ui->longlapdirectionBox->setCurrentIndex(start);
}

void ShrinkTemplate::RefreshPosition()
{
    // Truncated to a whole position, after allowing for the float error of the laps, so that the
    // position just chosen is shown again rather than the one below it.
    const double position = OverlapPosition();
    const int shown = std::isfinite(position) ? int(position + kPositionSlack) : 90;
    ui->overlapPositionSlider->setValue(shown);
    // The number box follows the slider only when the slider's value changes.
    ui->spinBox->setValue(shown);
}

void ShrinkTemplate::RefreshLaps()
{
    const float layflat = m_film.LayflatLength(), longLength = m_film.LongLength(), shortLength = m_film.ShortLength();
    ui->longlengthSpin->SetMetricValue(double(longLength));
    ui->shortlengthSpin->SetMetricValue(double(shortLength));
    ui->overlapSizeSpin->SetMetricValue(double(longLength + shortLength - layflat));
    ui->filmHeightSpin->SetMetricValue(double(layflat + longLength + shortLength));
    RefreshPosition();
}

void ShrinkTemplate::RefreshAll()
{
    const int orientation = m_film.Orientation();
    (orientation == 0 ? ui->verticalRadio : ui->horizontalRadio)->setChecked(true);
    for (QCheckBox* box : {ui->stickToBaseCheckBox, ui->stickToBaseBasicCheckBox}) {
        box->setEnabled(orientation == 1);
        box->setChecked(m_film.StickToBase());
    }
    ui->cutlengthSpin->SetMetricValue(double(m_film.CutLength()));
    ui->filmWidthSpin->SetMetricValue(double(m_film.CutLength()));
    ui->layflatSpin->SetMetricValue(double(m_film.LayflatLength()));
    ui->offsetSpin->SetMetricValue(double(m_film.Offset()));
    ui->offsetSpin2->SetMetricValue(double(m_film.Offset()));
    RefreshLaps();
    FillLongLapDirections(orientation, m_film.LongLengthStart());
    ui->switchOverlapCheckBox->setChecked(m_film.LongLengthStart() == 1);
    ui->filmQualitySlider->setValue(CellSizeIndex(m_film.CellSize()));
}

void ShrinkTemplate::UpdateFilmGroups()
{
    const bool editable = !m_timer.isActive() && !m_film.IsShrinkStarted();
    ui->addShrinkFilmGroup->setEnabled(editable);
    ui->substrateGroup->setEnabled(editable);
}

void ShrinkTemplate::commandAction(const QUndoCommand* command)
{
    if (!command)
        return;
    m_updating = true;
    QVector<int> ids;
    if (command->childCount() == 0) {
        ids << command->id();
    } else {
        for (int i = 0; i < command->childCount(); ++i)
            ids << command->child(i)->id();
    }
    for (int id : qAsConst(ids)) {
        switch (id) {
        case SetCutLengthId:
            ui->cutlengthSpin->SetMetricValue(double(m_film.CutLength()));
            ui->filmWidthSpin->SetMetricValue(double(m_film.CutLength()));
            break;
        case SetOffsetId:
            ui->offsetSpin->SetMetricValue(double(m_film.Offset()));
            ui->offsetSpin2->SetMetricValue(double(m_film.Offset()));
            break;
        case SetLongLengthStartId:
            FillLongLapDirections(m_film.Orientation(), m_film.LongLengthStart());
            ui->switchOverlapCheckBox->setChecked(m_film.LongLengthStart() == 1);
            // The position is seen from the side the laps start from.
            RefreshPosition();
            break;
        case SetShortAndLongLengthId:
            RefreshLaps();
            break;
        case SetLayflatAndShortAndLongLengthId:
            ui->layflatSpin->SetMetricValue(double(m_film.LayflatLength()));
            RefreshLaps();
            break;
        case SetSwitchOverlapId:
            FillLongLapDirections(m_film.Orientation(), m_film.LongLengthStart());
            RefreshLaps();
            ui->switchOverlapCheckBox->setChecked(m_film.LongLengthStart() == 1);
            break;
        case SetCellSizeId:
            ui->filmQualitySlider->setValue(CellSizeIndex(m_film.CellSize()));
            break;
        case SetLayflatBestFitId:
        case SetCutLengthBestFitId:
        case SetOrientationId:
        case StartSimulationId:
        case ResetCommandId:
        case StickToBaseId:
            RefreshAll();
            UpdateFilmGroups();
            break;
        default:
            break;
        }
    }
    if (m_preview)
        m_preview->update();
    m_updating = false;
}

bool ShrinkTemplate::eventFilter(QObject* watched, QEvent* event)
{
    TurnPreviewByKey(this, m_preview, event);
    return QDialog::eventFilter(watched, event);
}

void ShrinkTemplate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (QSettings* settings = AppGlobals::Settings()) {
        settings->setValue(QLatin1String(kXSizeKey), width());
        settings->setValue(QLatin1String(kYSizeKey), height());
    }
}

} // namespace ka
