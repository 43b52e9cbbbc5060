#pragma once

#include <QDialog>

#include <memory>

class Ui_videoClass;

namespace ka {

/// \brief The movie export's options: size, frame rate, renderer, ray-tracing samples and hiding of
/// rear-facing labels, remembered in the settings store between runs.
class VideoExport : public QDialog
{
    Q_OBJECT
public:
    VideoExport(bool hideRearFacing, QWidget* parent);
    ~VideoExport() override;

    Ui_videoClass* Form() const { return m_ui.get(); }

    /// 0 screen size, 1 640 x 480, 2 320 x 240.
    int quality = 0;
    /// 10 or 30.
    int framesPerSecond = 10;
    /// 0 standard renderer, 1 ray tracer.
    int renderStyle = 0;
    int samples = 32;
    bool hideRearFacing = false;

private Q_SLOTS:
    void on_saveButton_clicked();
    void on_rendererComboBox_currentIndexChanged(int index);

private:
    std::unique_ptr<Ui_videoClass> m_ui;
};

} // namespace ka
