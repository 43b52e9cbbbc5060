#pragma once

#include <QDialog>
#include <QRectF>
#include <QString>

#include <memory>

class Ui_imagePositionerClass;

namespace ka {

class DoubleSpinBox;

/// \brief "Background Image Manager": picks the tracing picture of a 2D editor, places and sizes it
/// in millimetres and sets its opacity. Draws nothing: each change is announced at once and the
/// editor redraws; Ok and Cancel only close it (nothing is undone).
class ImagePositioner : public QDialog
{
    Q_OBJECT
public:
    /// The picture's path, its rectangle (millimetres, the caller's scene coordinates) and its
    /// opacity (0 to 100).
    ImagePositioner(const QString& path, const QRectF& rect, int opacity, QWidget* parent);
    ~ImagePositioner() override;

    /// Shows a rectangle the caller chose itself (for a newly picked picture) without announcing
    /// it; the name shown stays.
    void SetImageRect(const QRectF& rect);

    /// The file dialog's filter of Add Image: the kinds of picture every tracing picture is read as.
    static QString Filter();

Q_SIGNALS:
    /// A picture was chosen with Add Image.
    void bitmapChanged(const QString& path);
    /// The place or size changed (also after a new picture, once the caller had a chance to place it).
    void bitmapPosChanged(const QRectF& rect);
    /// Clear Image was pressed; the dialog still shows the name.
    void bitmapRemoved();
    void bitmapOpacityChanged(int opacity);

public Q_SLOTS:
    void on_frontXSpinBox_valueChanged(double);
    void on_frontYSpinBox_valueChanged(double);
    /// Keeps the picture's aspect ratio.
    void on_frontWidthSpinBox_valueChanged(double);
    /// Keeps the picture's aspect ratio.
    void on_frontHeightSpinBox_valueChanged(double);
    void on_addImageButton_clicked();
    void on_clearImageButton_clicked();
    void on_transparencySlider_valueChanged(int value);
    void accept() override;

private:
    /// Shows the rectangle and the opacity without the slots taking them as the user's changes.
    void ShowRect();
    /// The side that changed becomes `changed`; the other follows by the ratio it had.
    void KeepAspect(double changed, double& side, double& other, DoubleSpinBox* otherField);

    std::unique_ptr<Ui_imagePositionerClass> m_ui;
    QString m_path;
    double m_x;
    double m_y;
    double m_width;
    double m_height;
    int m_opacity;
    bool m_updating = false;
};

} // namespace ka
