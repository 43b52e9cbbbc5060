/*
 * Connects the dock's buttons, spin box and keyboard to the document's time line, its playback
 * flags and the editor scene. Key additions, removals and restored contents come back as document
 * signals that rebuild the editor scene, as do added and removed models. SetDocument resets modes
 * and buttons before it hands the document to the scene, so the scene is drawn from the reset
 * state. While m_updating is set, the slots that test it ignore changes the code itself makes to
 * the widgets.
 */
#include "docks/AnimationDockWidget.h"
#include "ui_animationDW.h"

#include "dialogs/prompt/Prompt.h"
#include "docks/AnimEditorScene.h"
#include "docks/AnimTimeBar.h"
#include "scene/TimeLineElement.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace ka {

AnimationDockWidget::AnimationDockWidget(const QSharedPointer<Document>& document, const QString& title,
                                         QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags), m_ui(std::make_unique<Ui_animationDWClass>())
{
    m_ui->setupUi(this);
    // Needs the widgets from setupUi, as it resets several buttons. The scenes do not exist yet;
    // the editor scene receives m_document through its constructor below.
    SetDocument(document);

    // The ruler scene has to exist first, because the editor scene's constructor already draws
    // into it.
    m_timeBar = new AnimTimeBar(this);
    QGraphicsView* ruler = m_ui->timeSegmentView;
    ruler->setScene(m_timeBar);
    ruler->setDragMode(QGraphicsView::NoDrag);
    ruler->setFocusPolicy(Qt::ClickFocus);
    ruler->setMouseTracking(true);
    ruler->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QGraphicsView* rows = m_ui->timeLineView;
    m_editorScene = new AnimEditorScene(m_document, m_timeBar, rows->height(), this);
    rows->setScene(m_editorScene);
    rows->setMouseTracking(true);
    rows->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rows->setFocusPolicy(Qt::ClickFocus);
    rows->setDragMode(QGraphicsView::NoDrag);

    m_ui->cameraEditButton->setChecked(false);
    m_ui->animateButton->setStyleSheet(
        QStringLiteral("QPushButton { }QPushButton:checked { background-color: red; }"));
    // The ruler view has to follow the rows sideways, or its numbers would stand over the wrong
    // columns.
    connect(rows->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &AnimationDockWidget::timeLineScenePosChanged);
}

// Deleting the form needs its complete type, which the included ui header supplies.
AnimationDockWidget::~AnimationDockWidget() = default;

QPushButton* AnimationDockWidget::DeleteButton() const
{
    return m_ui->delElement;
}

void AnimationDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    // Signals of a document set before would rebuild this dock from the wrong time line.
    if (m_document && m_document != document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    // setChecked on the camera button below can fire its toggled slot, which would write to the
    // document and rebuild in the middle of the reset.
    m_updating = true;
    if (m_document)
        m_document->cameraAnimation = false;
    m_ui->cameraEditButton->setChecked(false);
    m_ui->loopButton->setEnabled(false);
    m_ui->pingPongButton->setEnabled(false);
    if (m_document)
        m_document->animationMode = false;
    m_ui->animateButton->setChecked(false);
    // Comes before the editor scene's SetDocument, which reads the time line's time to place its
    // cursor.
    if (m_document)
        m_document->timeLine.SetCurrentFrame(0);
    m_updating = false;
    if (m_editorScene)
        m_editorScene->SetDocument(m_document);
    if (!m_document)
        return;
    Document* d = m_document.data();
    connect(d, &Document::timeLineElementAdded, this, &AnimationDockWidget::timeLineUpdated, Qt::UniqueConnection);
    connect(d, &Document::timeLineElementRemoved, this, &AnimationDockWidget::timeLineUpdated,
            Qt::UniqueConnection);
    // Undo of a key-frame command puts the time line's list back whole.
    connect(d, &Document::timeLineElementContentsChanged, this, &AnimationDockWidget::timeLineUpdated,
            Qt::UniqueConnection);
    connect(d, &Document::playbackFlagsChanged, this, &AnimationDockWidget::playbackFlagsChanged,
            Qt::UniqueConnection);
    connect(d, &Document::modelAdd, this, &AnimationDockWidget::modelAdded, Qt::UniqueConnection);
    connect(d, &Document::modelRemove, this, &AnimationDockWidget::modelRemoved, Qt::UniqueConnection);
}

bool AnimationDockWidget::HasKeys() const
{
    // Also the null check for the transport buttons: ChangeFlags and SetPlaybackFlags are reached
    // through it without another test of m_document.
    return m_document && !m_document->timeLine.Elements().isEmpty();
}

void AnimationDockWidget::ChangeFlags(int clear, int set)
{
    // Clearing comes first, so a flag named in both arguments ends up set and flags named in
    // neither keep their value.
    m_document->SetPlaybackFlags((m_document->playbackFlags & ~clear) | set);
}

void AnimationDockWidget::Rebuild()
{
    if (m_editorScene)
        m_editorScene->UpdateAnimationView();
}

void AnimationDockWidget::on_gotoStartButton_clicked()
{
    if (HasKeys())
        m_document->timeLine.SetCurrentFrame(0);
}

void AnimationDockWidget::on_rewindButton_pressed()
{
    // Clears both directions and sets one, so rewind and fast forward are not on together: play
    // with fast forward becomes play with rewind.
    if (HasKeys())
        ChangeFlags(AnimRewind | AnimFastForward, AnimRewind);
}

void AnimationDockWidget::on_rewindButton_released()
{
    if (HasKeys())
        ChangeFlags(AnimRewind, 0);
}

void AnimationDockWidget::on_playButton_clicked()
{
    // XOR flips the play flag alone, so the same button starts and stops playback.
    if (HasKeys())
        m_document->SetPlaybackFlags(m_document->playbackFlags ^ AnimPlay);
}

void AnimationDockWidget::on_fastForwardButton_pressed()
{
    if (HasKeys())
        ChangeFlags(AnimRewind | AnimFastForward, AnimFastForward);
}

void AnimationDockWidget::on_fastForwardButton_released()
{
    if (HasKeys())
        ChangeFlags(AnimFastForward, 0);
}

void AnimationDockWidget::on_gotoEndButton_clicked()
{
    if (HasKeys())
        m_document->timeLine.SetCurrentFrame(m_document->timeLine.NumFrames());
}

void AnimationDockWidget::on_playloopButton_toggled(bool on)
{
    // Looping can be chosen before there are keys, so only the document is tested.
    if (m_document)
        ChangeFlags(AnimLoop, on ? AnimLoop : 0);
}

void AnimationDockWidget::playbackFlagsChanged(AnimPlaybackFlags flags)
{
    m_ui->playButton->setIcon(QIcon((flags & AnimPlay) ? QStringLiteral(":/resource/stop.png")
                                                        : QStringLiteral(":/resource/play.png")));
}

void AnimationDockWidget::on_animateButton_clicked()
{
    const bool on = m_ui->animateButton->isChecked();
    m_ui->gotoStartButton->setEnabled(!on);
    m_ui->rewindButton->setEnabled(!on);
    m_ui->playButton->setEnabled(!on);
    m_ui->fastForwardButton->setEnabled(!on);
    m_ui->gotoEndButton->setEnabled(!on);
    // Set before the rebuild, which takes the palette and the header colours from it.
    if (m_document)
        m_document->animationMode = on;
    Rebuild();
    // The rebuild has dropped the header selection but does not touch the button, so it is
    // switched off here.
    if (on && m_ui->delElement->isEnabled())
        m_ui->delElement->setEnabled(false);
    m_ui->loopButton->setEnabled(on);
    m_ui->pingPongButton->setEnabled(on);
}

void AnimationDockWidget::on_cameraEditButton_toggled()
{
    if (m_updating || !m_document)
        return;
    // The rebuild is needed because the camera row's icon and its grey fill depend on this flag.
    m_document->cameraAnimation = m_ui->cameraEditButton->isChecked();
    Rebuild();
}

void AnimationDockWidget::on_delElement_clicked()
{
    if (m_updating || !m_editorScene)
        return;
    const PromptButton::Value answer = Prompt::Warning(
        this, tr("Keyframe Deletion Warning "),
        tr("You are about to delete all the keys on the selected animation.\n\nAre you sure you want to continue?"),
        PromptButton::Yes | PromptButton::No, PromptButton::No);
    if (answer == PromptButton::Yes)
        m_editorScene->DeleteSelectedAnimations();
}

void AnimationDockWidget::AddCameraTurn(const float yaws[5])
{
    // Seconds at the time line's own frame rate, as playback runs them.
    const TimeLine& timeLine = m_document->timeLine;
    // 100 frames at 10 per second make 10 seconds, so the five keys fall at 0, 2.5, 5, 7.5 and 10
    // seconds.
    const float length = float(timeLine.NumFrames()) / float(timeLine.FramesPerSecond());
    const float fractions[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i)
        m_document->AddTimeLineElement(TimeLineElement(fractions[i] * length, 0.0f, yaws[i], QVector3D(), QVector3D()));
    // The turn's keys are no undo step: the project is changed all the same.
    Q_EMIT m_document->modified(true);
    Rebuild();
}

void AnimationDockWidget::on_loopButton_clicked()
{
    if (m_updating || !m_document)
        return;
    // The yaw rises by 90 in each quarter and ends at 360 instead of 0, so the values never step
    // back.
    const float yaws[5] = {0, 90, 180, 270, 360};
    AddCameraTurn(yaws);
}

void AnimationDockWidget::on_pingPongButton_clicked()
{
    if (m_updating || !m_document)
        return;
    // 359, not 360, at the far end: the camera turns back the way it came.
    const float yaws[5] = {0, 180, 359, 180, 0};
    AddCameraTurn(yaws);
}

void AnimationDockWidget::on_framesSpinBox_valueChanged(int value)
{
    if (m_updating || !m_document || !m_editorScene)
        return;
    TimeLine& timeLine = m_document->timeLine;
    if (value == timeLine.NumFrames())
        return;
    const int frames = m_ui->framesSpinBox->value();
    // A key exactly at the new end stays: 50 frames at 10 per second end at 5 seconds, so a key at
    // 5.0 passes and one at 5.1 brings up the question.
    const float end = AnimEditorScene::TimeOfFrame(frames, timeLine.FramesPerSecond());
    const QVector<TimeLineElement> keys = timeLine.Elements();
    for (const TimeLineElement& e : keys) {
        if (e.time <= end)
            continue;
        // One key past the end is enough to ask; both answers leave the loop, so the question
        // appears once.
        const PromptButton::Value answer =
            Prompt::Warning(this, tr("Animation Warning"),
                            tr("Some animations fall outside the changed time specified by the new number of frames "
                               "and will be deleted\n\nAre you sure you want to continue?"),
                            PromptButton::Yes | PromptButton::No, PromptButton::No);
        if (answer != PromptButton::Yes) {
            // setValue fires this slot again before it returns. The flag makes that inner call
            // leave at once while the box goes back to the time line's count.
            m_updating = true;
            m_ui->framesSpinBox->setValue(timeLine.NumFrames());
            m_updating = false;
            return;
        }
        break;
    }
    m_editorScene->SetNumFrames(m_ui->framesSpinBox->value());
}

void AnimationDockWidget::timeLineUpdated()
{
    Rebuild();
}

void AnimationDockWidget::modelAdded(int)
{
    Rebuild();
}

void AnimationDockWidget::modelRemoved(int)
{
    Rebuild();
}

void AnimationDockWidget::timeLineScenePosChanged(int value)
{
    // setTransform replaces the former shift instead of adding to it, so the scroll bar's absolute
    // value can be used: 30 puts the ruler 30 to the left.
    m_ui->timeSegmentView->setTransform(QTransform::fromTranslate(-value, 0));
    m_ui->timeSegmentView->viewport()->update();
}

void AnimationDockWidget::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_editorScene)
        m_editorScene->DeleteSelectedKeyFrame();
    // Accepts every key, handled or not, so none is passed on to the parent widget.
    event->accept();
}

void AnimationDockWidget::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // The rebuild creates a new line with the height stored earlier; SetViewHeight must follow to
    // give it the view's current height.
    Rebuild();
    if (m_editorScene)
        m_editorScene->SetViewHeight(m_ui->timeLineView->height());
}

} // namespace ka
