// What the sealed shrink template does with its bag once the design is ready: placing the products
// in it, the timed inflation, vacuum and shrink runs, and adding the shrunk film to the project.

#include "templates/SealedShrinkTemplate.h"

#include "common/AppGlobals.h"
#include "common/Units.h"
#include "dialogs/prompt/Prompt.h"
#include "dialogs/SplitProgressDialog.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/core/Exception.h"
#include "templates/SealedShrinkCommands.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"

#include "ui_SealedShrinkTemplate.h"

#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// The placement's progress: up to 60 steps of inflation, 200 of inserting, 20 of settling.
constexpr int kPlacementSteps = 278;
// Serves twice: as the inflation's share of the progress steps and, in thousandths, as the stretch
// at which inflation ends, so changing it moves both.
constexpr int kInflateSteps = 60;
constexpr int kSettlePasses = 20;
// Inflation stops at 6 % link stretch or when it stops growing; this bounds a film that does
// neither (one without links, whose stretch stays 0).
constexpr int kMaxInflatePasses = 2000;
// Shared by the inflation before a placement and by each tick of the inflate and vacuum runs.
constexpr float kStepDistance = 0.1f;
// A shrink run stops by itself once the film has shrunk as far as its substrate is rated and has
// settled: no particle has moved more than kSettledMove (mm) in a tick for kSettledTicks ticks in a
// row.
constexpr float kSettledMove = 0.001f;
// Ticks follow one another as fast as the event loop allows, so this is a count of steps and not a
// length of time.
constexpr int kSettledTicks = 100;
constexpr int kShrinkFilmModelType = 5;
constexpr int kArtworkLabelFlags = 0x41;

} // namespace

// Completes the undo command of a run that has just ended by storing the film as it is now. The
// command was pushed when the run began, so it must still be on top of the stack; a top command of
// another kind is left alone.
void SealedShrinkTemplate::RecordResult()
{
    const QUndoCommand* top = m_cmdStack->CurrentCommand();
    if (!top || (top->id() != SSCStartSimulationId && top->id() != SSCPlaceItemInBagId))
        return;
    // The stack hands out its commands read-only; the one on top is the run just finished.
    auto* command = const_cast<SSCStateCommand*>(static_cast<const SSCStateCommand*>(top));
    command->SetAfterState(SSCommand::CaptureState(m_shrinkwrap));
}

// Asks the stack itself, because a run pushes a command and the enabled states saved around it do
// not tell what can be undone now. Call it after RestoreEnabledStates so that its answer is the
// one that stays.
void SealedShrinkTemplate::RestoreUndoButtons()
{
    ui->undoButton->setEnabled(m_cmdStack->Stack()->canUndo());
    ui->redoButton->setEnabled(m_cmdStack->Stack()->canRedo());
}

// Pushes the undo command before the film moves, then inflates the bag, feeds the contents in by
// growing fractions and lets the film settle. All of it runs inside this call behind a progress
// dialog, without the timer that the other runs use.
void SealedShrinkTemplate::on_placeItemButton_clicked()
{
    // Contents go in only at stage 0 and while no timed run is moving the film.
    if (m_stage != 0 || m_physicsActivity != none || !BagCanTakeContents())
        return;
    // A bag shorter than the loop round the contents cannot hold them without being drawn through
    // them; the user may still go on, as with a film meant to stretch.
    if (BagSmallerThanContents()) {
        // At orientation 1 the design's width and height change places, as they do in
        // BuildBagOutline, so the size shown is in the bag's own order.
        const bool turned = m_params.orientation == 1;
        const QString size = FormatLength(turned ? m_params.height : m_params.width) + QStringLiteral(" x ") +
                             FormatLength(turned ? m_params.width : m_params.height);
        const QString text = tr("The bag (%1) is too small to go round the pack: it needs to be %2. Place the "
                                "pack in this bag anyway?")
                                 .arg(size, LeastSizeText());
        // Only Yes goes on. Nothing has been pushed or changed so far, so backing out leaves no
        // undo step.
        if (Prompt::Question(this, tr("Bag Too Small"), text, PromptButton::Yes | PromptButton::No,
                             PromptButton::No) != PromptButton::Yes)
            return;
    }
    ui->statusLabel->setText(tr("Adding item to bag..."));
    // The work below keeps the event loop busy, so the text is painted now instead of waiting for
    // the next paint event.
    ui->statusLabel->repaint();

    // The command is made before Physics() can touch the film but pushed only once that call has
    // succeeded. Until the push it belongs to this function, hence the delete on failure.
    auto* command = new SSCPlaceItemInBag(tr("Place Object In Bag"), &m_shrinkwrap, &m_stage);
    try {
        m_shrinkwrap.Physics();
    } catch (const Exception& e) {
        delete command;
        ui->statusLabel->setText(tr("Inactive"));
        Prompt::Warning(this, tr("Shrink Wrap"), e.Message());
        return;
    }
    m_cmdStack->Push(command);

    const QVector<bool> states = SaveEnabledStates(m_controls);
    DisableControls(m_controls, {});
    m_lastPlacement = PlacementCounts();
    {
        // The surrounding block destroys the dialog before the preview is updated and the controls
        // come back.
        SplitProgressDialog progress(tr("Inserting Contents"), tr("Adjusting bag for contents"), true, false, this);
        progress.BeginSection(kPlacementSteps, QString());
        m_lastPlacement.sectionSteps = progress.Sections().last().steps;
        // Reads the section's count afresh at each call, since every Step() changes it.
        const auto done = [&progress] { return progress.Sections().last().done; };
        try {
            // The length before the first pass, against which every later measurement is compared.
            const float l0 = m_shrinkwrap.LinksLength();
            progress.setLabel(tr("Inflating bag"));
            float previous = 0.0f;
            float threshold = 0.0f;
            for (int pass = 0; pass < kMaxInflatePasses; ++pass) {
                m_shrinkwrap.Inflate(kStepDistance);
                ++m_lastPlacement.inflatePasses;
                const float l = m_shrinkwrap.LinkStretch();
                // A film without stretch to measure has nothing to inflate.
                if (!(l > 0.0f) || !std::isfinite(l))
                    break;
                const float d = l - l0;
                // The first measured gain sets the scale: inflation ends when a pass adds less
                // than a quarter of it. If the first pass gains 0.40, the threshold is 0.10, and a
                // later pass going from 1.00 to 1.08 adds only 0.08 and is the last. While no gain
                // has been measured, previous stays 0 and the threshold is taken again.
                if (previous == 0.0f)
                    threshold = 0.25f * d;
                // The growth as thousandths of the present length: from 100 to 105 gives 1 -
                // 0.9524 = 0.0476, so p is 47; just under 106.4 it reaches 60 and the loop ends.
                const int p = int(std::floor((1.0f - l0 / l) * 1000.0f));
                // The bar moves at most one step per pass, so it may lag behind p, and it stops at
                // the inflation's share.
                if (done() != p && done() < kInflateSteps)
                    progress.Step();
                if (d - previous < threshold || p >= kInflateSteps)
                    break;
                previous = d;
            }
            // Inflation often ends early; the rest of its share is filled so that inserting starts
            // from the same place on the bar.
            while (done() < kInflateSteps)
                progress.Step();

            progress.setLabel(tr("Adding contents"));
            // The sum of float steps need not hit 1 exactly, so the loop runs until t has passed 1
            // and clamps that last pass. The contents are thus inserted at a fraction of exactly 1
            // before the loop ends.
            for (float t = 0.01f;; t += 0.005f) {
                const float fraction = std::min(t, 1.0f);
                m_shrinkwrap.InsertContents(fraction, m_contentPoints, m_contentCentre);
                progress.Step();
                ++m_lastPlacement.inserts;
                m_lastPlacement.lastFraction = fraction;
                if (t > 1.0f)
                    break;
            }

            progress.setLabel(tr("Adjusting bag"));
            // The settling passes hold the film against m_contents, while the inserting above
            // works from the content points and their centre.
            for (int i = 0; i < kSettlePasses; ++i) {
                m_shrinkwrap.Settle(m_contents);
                progress.Step();
                ++m_lastPlacement.settles;
            }
        } catch (const Exception& e) {
            Prompt::Warning(this, tr("Shrink Wrap"), e.Message());
        }
        m_lastPlacement.progressDone = done();
    }
    if (m_preview)
        m_preview->update();
    // Also reached after an exception: the command is already on the stack, so whatever state the
    // film got to is recorded as its result.
    RecordResult();
    ui->statusLabel->setText(tr("Inactive"));
    RestoreEnabledStates(m_controls, states);
    RestoreUndoButtons();
}

// Prepares one timed run: notes the activity, fixes the shrink rates, pushes the undo command and
// locks the controls. It does not start m_timer itself but hands it to the command. The steps are
// then made by simulationTick, and the button's toggled handler ends the run.
void SealedShrinkTemplate::StartActivity(PhysicsActivity activity)
{
    struct Run
    {
        QPushButton* button;
        const char* running;
        const char* undoText;
        const char* status;
    };
    // The rows must stand in the order of the PhysicsActivity values, beginning with the one whose
    // value is 1, because the activity picks its row by number.
    const Run runs[] = {
        {ui->inflateButton, QT_TR_NOOP("Stop Inflation"), QT_TR_NOOP("Inflate Bag"),
         QT_TR_NOOP("Processing Inflate... Press Stop Inflation when desired size achieved")},
        {ui->deflateButton, QT_TR_NOOP("Stop Vacuum"), QT_TR_NOOP("Vacuum Bag"),
         QT_TR_NOOP("Processing Vacuum... Press Stop Vacuum when desired size achieved")},
        {ui->startShrinkButton, QT_TR_NOOP("Stop Simulation"), QT_TR_NOOP("Shrink Bag"),
         QT_TR_NOOP("Processing Shrink... The run stops by itself when the film has settled; press Stop Simulation "
                    "to end it early")},
    };
    // The activity must not be none here, as there is no row for it.
    const Run& run = runs[int(activity) - 1];

    m_physicsActivity = activity;
    // The rates are read once at the start, so they hold for the whole run.
    if (activity == shrink) {
        const ShrinkSubstrate substrate = LoadSelectedSubstrate();
        // Each tick may shrink the film by a thousandth of the rated amount: a rating of 50 %
        // gives 0.0005 per tick, with 0.5 as the limit for the run.
        float first = substrate.vertShrink / 100.0f * 0.001f;
        float second = substrate.horizShrink / 100.0f * 0.001f;
        QVector2D rated(substrate.vertShrink / 100.0f, substrate.horizShrink / 100.0f);
        // Rates and limits are swapped together, since simulationTick pairs the first rate with
        // the x of the limit and the second with the y.
        if (ui->horizontalRadio->isChecked()) {
            std::swap(first, second);
            rated = QVector2D(rated.y(), rated.x());
        }
        m_shrinkRates[0] = first;
        m_shrinkRates[1] = second;
        m_ratedShrink = rated;
        // Still ticks counted in an earlier run must not shorten this one.
        m_stillTicks = 0;
    }
    run.button->setText(tr(run.running));
    // Pushed at the start so that the command can hold the film from before the run; RecordResult
    // adds the state after it.
    m_cmdStack->Push(new SSCStartSimulation(tr(run.undoText), &m_shrinkwrap, &m_stage, int(activity), &m_timer));
    // Kept in a member because a different handler ends the run and restores them.
    m_savedEnabled = SaveEnabledStates(m_controls);
    // The run's own button stays enabled, being the one that stops it.
    DisableControls(m_controls, {run.button});
    ui->statusLabel->setText(tr(run.status));
    ui->statusLabel->repaint();
    // Undoing during a run would take its command off the top of the stack, where RecordResult
    // looks for it.
    ui->undoButton->setEnabled(false);
    ui->redoButton->setEnabled(false);
}

// Checking the button starts a run and unchecking it ends one, but only if the activity matches,
// so a toggle during another run changes nothing. Inflation ends here directly, without the
// integrity check that vacuum and shrink go through.
void SealedShrinkTemplate::on_inflateButton_toggled(bool inflateOn)
{
    if (inflateOn) {
        if (m_physicsActivity == none)
            StartActivity(inflate);
        return;
    }
    if (m_physicsActivity != inflate)
        return;
    m_physicsActivity = none;
    ui->inflateButton->setText(tr("Inflate"));
    m_timer.stop();
    RecordResult();
    ui->statusLabel->setText(tr("Inactive"));
    RestoreEnabledStates(m_controls, m_savedEnabled);
    RestoreUndoButtons();
}

void SealedShrinkTemplate::on_deflateButton_toggled(bool deflateOn)
{
    Log(deflateOn ? "SealedShrinkTemplate::on_deflateButton_toggled true"
                  : "SealedShrinkTemplate::on_deflateButton_toggled false");
    if (deflateOn) {
        if (m_physicsActivity == none)
            StartActivity(deflate);
        return;
    }
    if (m_physicsActivity == deflate)
        StopVacuumOrShrink(false);
}

// Unchecking arrives here from the user, from simulationTick when the film has settled and from
// ActivityFailed, so all three end the run the same way.
void SealedShrinkTemplate::on_startShrinkButton_toggled(bool shrinkOn)
{
    if (shrinkOn) {
        if (m_physicsActivity == none)
            StartActivity(shrink);
        return;
    }
    if (m_physicsActivity == shrink)
        StopVacuumOrShrink(true);
}

// Ends a vacuum or shrink run: pushes the film out of the contents, counts the points still
// inside, then records the result and unlocks the controls.
void SealedShrinkTemplate::StopVacuumOrShrink(bool shrinkRun)
{
    // Cleared first, so that a tick arriving from here on returns without moving the film or
    // starting the timer again.
    m_physicsActivity = none;
    if (shrinkRun) {
        // The tick already queued runs once more, finds no activity and ends the run.
        ui->startShrinkButton->setText(tr("Start Simulation"));
    } else {
        ui->deflateButton->setText(tr("Vacuum"));
        m_timer.stop();
    }
    // A second, inner set of states: it locks the stop button too while the check runs. The states
    // from before the run stay in m_savedEnabled and are restored last.
    const QVector<bool> states = SaveEnabledStates(m_controls);
    DisableControls(m_controls, {});
    {
        SplitProgressDialog progress(tr("Shrink Wrap"), tr("Checking shrink integrity"), true, false, this);
        // If the check throws, the count stays 0 and the status falls back to Inactive.
        m_filmInside = 0;
        try {
            m_shrinkwrap.CheckShrinkIntegrity(m_rawContents, m_contents, progress);
            // What the push-out could not reach stays inside: the film is let through the pack.
            m_filmInside = m_shrinkwrap.FilmPointsInside(m_rawContents);
        } catch (const Exception& e) {
            Prompt::Warning(this, tr("Shrink Wrap"), e.Message());
        }
    }
    RestoreEnabledStates(m_controls, states);
    if (m_preview)
        m_preview->update();
    // Must follow the integrity check, so that the recorded state includes the film points it
    // moved.
    RecordResult();
    ui->statusLabel->setText(m_filmInside > 0 ? tr("Stopped: %1").arg(FilmInsideText()) : tr("Inactive"));
    RestoreEnabledStates(m_controls, m_savedEnabled);
    RestoreUndoButtons();
}

void SealedShrinkTemplate::ActivityFailed(const QString& message)
{
    Prompt::Warning(this, tr("Shrink Wrap"), message);
    // Unchecking the running button stops the run as the user would.
    for (QPushButton* button : {ui->inflateButton, ui->deflateButton, ui->startShrinkButton}) {
        // setChecked emits toggled at once, so the matching handler has ended the run by the time
        // this returns.
        if (button->isChecked())
            button->setChecked(false);
    }
}

// Makes one step of the running activity, updates the preview and starts the timer for the next
// step. Every early return skips that start, which is how a run comes to rest.
void SealedShrinkTemplate::simulationTick()
{
    try {
        switch (m_physicsActivity) {
        case none:
            Log("SealedShrinkTemplate::simulationTick m_physicsActivity == PhysicsActivity::none");
            return;
        case inflate:
            m_shrinkwrap.Inflate(kStepDistance);
            break;
        case deflate: {
            // Static, so the line is logged once per program run and not at every tick.
            static bool logged = false;
            if (!logged) {
                logged = true;
                Log("Deflate actioned");
            }
            m_shrinkwrap.Deflate(kStepDistance, m_contents);
            break;
        }
        case shrink: {
            // The film shrinks no further than its substrate is rated for; then it only settles.
            const QVector2D left = m_shrinkwrap.ShrinkLeft(m_ratedShrink);
            // The last step is cut to what is left: with a rate of 0.0005 and 0.0002 left, the
            // film shrinks by 0.0002. After that the rate is 0 and the call only lets the film
            // settle.
            m_shrinkwrap.Shrink(std::min(m_shrinkRates[0], left.x()), std::min(m_shrinkRates[1], left.y()),
                                m_contents);
            break;
        }
        }
    } catch (const Exception& e) {
        ActivityFailed(e.Message());
        return;
    }
    if (m_preview)
        m_preview->update();
    if (m_physicsActivity == shrink) {
        ++m_ticks;
        // isNull() needs both components at 0, so a film that is finished in one direction only
        // does not count as settled.
        const bool rated = m_shrinkwrap.ShrinkLeft(m_ratedShrink).isNull();
        // The ticks must be consecutive: after 99 still ticks, one move of 0.002 mm sets the count
        // back to 0.
        m_stillTicks = rated && m_shrinkwrap.LastStepMove() <= kSettledMove ? m_stillTicks + 1 : 0;
        if (m_stillTicks >= kSettledTicks) {
            // Settled: the run ends as the user's Stop would end it.
            m_stillTicks = 0;
            // This runs StopVacuumOrShrink before it returns, which updates m_filmInside and
            // writes its own status. The text below has to come afterwards to replace that status
            // and to use the new count.
            ui->startShrinkButton->setChecked(false);
            ui->statusLabel->setText(m_filmInside > 0 ? tr("Finished: %1").arg(FilmInsideText())
                                                      : tr("Finished: the film has settled on the pack"));
            return;
        }
    }
    // An interval of 0 lets pending events, such as a click on the stop button, be handled between
    // steps. Starting again only after a step is done keeps slow steps from piling up.
    m_timer.start(0);
}

// Builds the film as a model and adds it with its artwork label to the project's undo stack, which
// is separate from this dialog's m_cmdStack. The dialog closes only if that succeeds.
void SealedShrinkTemplate::on_addModelButton_clicked()
{
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!m_document || !stack)
        return;
    const QVector<bool> states = SaveEnabledStates(m_controls);
    DisableControls(m_controls, {});
    Model model;
    QVector<uint> nodes;
    QVector2D size;
    QVector<float> guides;
    // All the building happens before the macro is opened, so a failure here leaves the project
    // and its undo stack as they were.
    try {
        SplitProgressDialog progress(tr("Shrink Wrap"), tr("Generating Shrink model"), true, false, this);
        m_shrinkwrap.CreateModel(model, progress);
        model.RebuildMeshTrees();
        model.metadata.modelType = ModelMetaData::ModelType(kShrinkFilmModelType);
        model.metadata.name = tr("Sealed Shrink Film");
        for (Node& node : model.nodes) {
            if (node.meshes.isEmpty())
                continue;
            // No label is added inside the loop, so all nodes with meshes share one index, the
            // number of labels the model has now: 0 if it has none.
            node.baseArtworkIndex = model.labels.size();
            nodes.append(uint(node.Id()));
        }
        size = m_shrinkwrap.FinalLabelSize();
        m_shrinkwrap.CartonGuides(guides);
    } catch (const Exception& e) {
        RestoreEnabledStates(m_controls, states);
        Prompt::Warning(this, tr("Shrink Wrap"), e.Message());
        return;
    }
    // The document's model list grows below: the preview lets go of it first.
    if (m_preview)
        m_preview->SetModel(nullptr);
    // The macro joins model and label, so one undo removes both.
    stack->beginMacro(tr("Add Sealed Shrink Template"));
    stack->push(new AddModel(m_document, model));
    // The index counts on the push above having already added the model at the end of the list;
    // QUndoStack runs a command as it is pushed.
    stack->push(new AddLabel(m_document, m_document->models.size() - 1, tr("Shrink Film Artwork"), kArtworkLabelFlags,
                             nodes, false, size.x(), size.y(), 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {},
                             {}, guides, {}));
    stack->endMacro();
    RestoreEnabledStates(m_controls, states);
    accept();
}

} // namespace ka
