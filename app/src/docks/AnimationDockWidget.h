#pragma once

#include "document/Document.h"

#include <QDockWidget>
#include <QSharedPointer>

#include <memory>

class QPushButton;
class Ui_animationDWClass;

namespace ka {

class AnimEditorScene;
class AnimTimeBar;

/// \brief The dock in which the user edits the project's key-frame animation: transport, the
/// animation-mode and camera-animation switches, generated camera turns, the frame count, and
/// the frame ruler above the time line.
///
/// The dock owns no animation data: it sets the document's playback and animation flags, the time
/// line's current frame and frame count, and adds camera key frames. The render view runs playback
/// from the flags.
class AnimationDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    AnimationDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                        Qt::WindowFlags flags = Qt::WindowFlags());
    ~AnimationDockWidget() override;

    void SetDocument(const QSharedPointer<Document>& document);

    AnimEditorScene* EditorScene() const { return m_editorScene; }
    AnimTimeBar* TimeBar() const { return m_timeBar; }
    QPushButton* DeleteButton() const;
    const Ui_animationDWClass& Form() const { return *m_ui; }

public Q_SLOTS:
    void on_gotoStartButton_clicked();
    void on_rewindButton_pressed();
    void on_rewindButton_released();
    void on_playButton_clicked();
    void on_fastForwardButton_pressed();
    void on_fastForwardButton_released();
    void on_gotoEndButton_clicked();
    void on_playloopButton_toggled(bool on);
    void playbackFlagsChanged(AnimPlaybackFlags flags);
    void on_animateButton_clicked();
    void on_cameraEditButton_toggled();
    void on_delElement_clicked();
    void on_loopButton_clicked();
    void on_pingPongButton_clicked();
    void on_framesSpinBox_valueChanged(int value);
    void timeLineUpdated();
    void modelAdded(int index);
    void modelRemoved(int index);
    void timeLineScenePosChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool HasKeys() const;
    void ChangeFlags(int clear, int set);
    void AddCameraTurn(const float yaws[5]);
    void Rebuild();

    std::unique_ptr<Ui_animationDWClass> m_ui;
    QSharedPointer<Document> m_document;
    bool m_updating = false;
    AnimTimeBar* m_timeBar = nullptr;
    AnimEditorScene* m_editorScene = nullptr;
};

} // namespace ka
