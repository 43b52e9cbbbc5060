// The running side of the shrink template: a run of the shrink on the timer, the check and the
// kept state when it stops, and the shrunk film added to the project.

#include "templates/ShrinkTemplate.h"

#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "dialogs/SplitProgressDialog.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/core/Exception.h"
#include "model/Progress.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"

#include "ui_ShrinkTemplate.h"

#include <QUndoStack>

#include <algorithm>

namespace ka {

namespace {

constexpr int kSimulationTickInterval = 10;
constexpr int kIterationsPerTick = 10;
// A run stops by itself once the film has settled: every spring has reached its length, or no free
// particle has moved more than kSettledMove (mm) in a tick for kSettledTicks ticks in a row.
constexpr float kSettledMove = 0.001f;
constexpr int kSettledTicks = 100;
constexpr int kShrinkFilmModelType = 5;
constexpr int kArtworkLabelFlags = 65;

const char* const kRunningStatus =
    QT_TRANSLATE_NOOP("ka::ShrinkTemplate", "Processing Shrink... The run stops by itself when the film has settled; "
                                            "press Stop Simulation to end it early");

} // namespace

QString ShrinkTemplate::FilmInsideText() const
{
    return tr("the film lies inside the pack at %n of its points", nullptr, m_filmInside);
}

void ShrinkTemplate::on_startButton_toggled(bool play)
{
    if (play) {
        if (m_timer.isActive())
            return;
        ui->startButton->setText(tr("Stop Simulation"));
        ui->statusLabel->setText(tr(kRunningStatus));
        ui->statusLabel->repaint();
        for (QWidget* w : {static_cast<QWidget*>(ui->rewindButton), static_cast<QWidget*>(ui->stepButton),
                           static_cast<QWidget*>(ui->addShrinkFilmGroup), static_cast<QWidget*>(ui->substrateGroup)})
            w->setEnabled(false);
        // The run's step keeps the film as the user left it, before the substrate reaches it, so
        // that undoing the run gives back exactly that film.
        auto* run = new StartSimulation(&m_film, &m_timer);
        if (!m_film.IsShrinkStarted()) {
            ApplySubstrateShrink();
            ApplySubstrateTension();
            m_film.ApplyShrinkScales();
        }
        m_cmdStack->Push(run);
        for (QWidget* w : {ui->undoButton, ui->redoButton, ui->resetButton, ui->addModelButton, ui->cancelButton})
            w->setEnabled(false);
        return;
    }
    ui->startButton->setText(tr("Stopping Simulation..."));
    ui->startButton->repaint();
    ui->statusLabel->setText(tr("Stopping..."));
    ui->statusLabel->repaint();
    ui->rewindButton->setEnabled(true);
    ui->stepButton->setEnabled(true);
    m_timer.stop();
    m_filmInside = 0;
    {
        SplitProgressDialog progress(tr("Shrink Wrap"), tr("Checking shrink integrity"), true, false, this);
        progress.BeginSection(3, QString());
        try {
            m_film.FitToPack(m_packModels, m_packIndices, {}, &progress, 1, 0, -1);
            progress.Step();
            m_film.StandClearOfPack(m_packModels, m_packIndices, {}, &progress);
            m_filmInside = m_film.ParticlesInside(m_packModels);
        } catch (const Exception& e) {
            Prompt::Warning(this, tr("Shrink Wrap"), e.Message());
        }
        progress.setLabel(tr("Saving shrink state"));
        progress.Step();
        // Only into the run's own step: anything pushed during the run is not a run.
        if (const auto* top = dynamic_cast<const StartSimulation*>(m_cmdStack->CurrentCommand()))
            const_cast<StartSimulation*>(top)->SetAfterState(ShrinkwrapCommand::CaptureState(m_film));
        progress.EndSection();
    }
    if (m_preview)
        m_preview->update();
    ui->startButton->setText(tr("Start Simulation"));
    ui->statusLabel->setText(m_filmInside > 0 ? tr("Stopped: %1").arg(FilmInsideText()) : tr("Inactive"));
    ui->undoButton->setEnabled(m_cmdStack->Stack()->canUndo());
    ui->redoButton->setEnabled(m_cmdStack->Stack()->canRedo());
    for (QWidget* w : {ui->resetButton, ui->addModelButton, ui->cancelButton})
        w->setEnabled(true);
}

void ShrinkTemplate::simulationTick()
{
    int active = 0;
    float moved = 0.0f;
    try {
        const SleevedShrinkwrap::SleeveData* before = m_film.Data();
        const QVector<SleevedShrinkwrap::Particle> start = before ? before->particles : QVector<SleevedShrinkwrap::Particle>();
        m_film.Step(kIterationsPerTick, m_packModels, m_packIndices, {}, &active, nullptr, nullptr, nullptr);
        const SleevedShrinkwrap::SleeveData* after = m_film.Data();
        for (int i = 0; after && i < start.size() && i < after->particles.size(); ++i)
            moved = std::max(moved, (after->particles[i].position - start[i].position).length());
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Shrink Wrap"), e.Message());
        ui->startButton->setChecked(false);
        return;
    }
    ++m_ticks;
    m_stillTicks = moved <= kSettledMove ? m_stillTicks + 1 : 0;
    if (m_preview)
        m_preview->update();
    if (active == 0 || m_stillTicks >= kSettledTicks) {
        // Settled: the run ends as the user's Stop would end it.
        m_stillTicks = 0;
        ui->startButton->setChecked(false);
        ui->statusLabel->setText(m_filmInside > 0 ? tr("Finished: %1").arg(FilmInsideText())
                                                  : tr("Finished: the film has settled on the pack"));
        return;
    }
    ui->statusLabel->setText(tr(kRunningStatus));
    m_timer.start(kSimulationTickInterval);
}

void ShrinkTemplate::on_addModelButton_clicked()
{
    QUndoStack* stack = AppGlobals::UndoStack();
    // A film without data (a pack it could not be laid round) has nothing to add.
    if (!m_document || !stack || m_timer.isActive() || !m_film.Data())
        return;
    SplitProgressDialog progress(tr("Shrink Wrap"), tr("Generating Shrink model"), true, false, this);
    Model model;
    QVector<uint> nodes;
    try {
        m_film.CreateModel(model, &progress);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Shrink Wrap"), e.Message());
        return;
    }
    model.RebuildMeshTrees();
    model.metadata.modelType = ModelMetaData::ModelType(kShrinkFilmModelType);
    model.metadata.name = tr("Shrink Film");
    // The label lies on the nodes that show the film's meshes, which keep the film's own material:
    // adding a label gives the model no material of its own, and a mesh whose material is missing
    // is not drawn.
    for (int m = 0; m < model.meshes.size(); ++m) {
        if (model.meshes[m].faces.FaceCount() == 0)
            continue;
        for (const Node& node : qAsConst(model.nodes)) {
            if (node.meshes.contains(uint(m)) && !nodes.contains(uint(node.Id())))
                nodes.append(uint(node.Id()));
        }
    }
    const float filmLength = m_film.LayflatLength() + m_film.LongLength() + m_film.ShortLength();
    const bool vertical = m_film.Orientation() == 0;
    const float width = vertical ? filmLength : m_film.CutLength();
    const float height = vertical ? m_film.CutLength() : filmLength;
    QVector<float> first, second;
    m_film.PanelGuides(first, second);

    // The document's model list grows below: the preview lets go of it first.
    if (m_preview)
        m_preview->SetModel(nullptr);
    stack->beginMacro(tr("Add Shrink Template"));
    stack->push(new AddModel(m_document, model));
    stack->push(new AddLabel(m_document, m_document->models.size() - 1, tr("Shrink Film Artwork"), kArtworkLabelFlags,
                             nodes, false, width, height, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, first,
                             second, {}, {}));
    stack->endMacro();
    accept();
}

} // namespace ka
