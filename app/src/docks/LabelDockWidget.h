#pragma once

#include "document/Document.h"
#include "geometry/PackScene.h"
#include "geometry/primitives/AABoundingBox.h"

#include "ui_labelDW.h"

#include <QDockWidget>
#include <QList>
#include <QSharedPointer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

class QUndoCommand;

namespace ka {

class Label;
class Model;
struct SegmentHit;

/// \brief The "Label Settings" dock: one label of the project chosen, its name, size, rotation and
/// bend, its placement on a side of its model, and the colour correction of its artwork.
///
/// The dock follows the document's selection and holds no project data of its own: it shows the
/// one selected label and writes changes through undoable commands and the document's requests.
/// Showing a label never changes the document (neither its selection nor the label's values);
/// only what the user does in the dock's controls does.
class LabelDockWidget : public QDockWidget, public Ui_labelDWClass
{
    Q_OBJECT

public:
    /// A side of a model's box seen from outside: its top-left corner and the vectors to the
    /// top-right and bottom-left corners.
    struct SideFrame
    {
        QVector3D corner;
        QVector3D width;
        QVector3D height;
    };

    LabelDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~LabelDockWidget() override;

    /// Binds a new project: its signals reach the dock, which then shows its selection.
    void SetDocument(const QSharedPointer<Document>& document);
    /// Fills the chooser with every label of the project (models and labels in order); it then
    /// stands at "None" until the selection is shown again.
    void RebuildLabelList();
    /// The controls' enabled states and values from the chooser and the current label.
    void UpdateControls();
    /// The label shown, or null.
    Label* CurrentLabel() const { return m_label; }

    /// Side index 0 to 5 (Front, Back, Left, Right, Top, Bottom) of the box; all zero otherwise.
    static SideFrame ModelSideFrame(int side, const AABoundingBox& box);
    /// One of the nine anchors (top left to bottom right, row by row) of a side; zero otherwise.
    static QVector3D SideAnchorPoint(int anchor, const SideFrame& frame);
    /// The move over the surface from the label's anchor to its centre: x to the label's right,
    /// y along its up direction.
    static QVector2D LabelAnchorOffset(int anchor, float width, float height);
    /// The fallback when the ray from start to end misses the model: a sphere of 5 mm moved along
    /// it against the model's triangles within 5 mm of target; the nearest real contact, if any, is
    /// appended to hits (which the caller deletes).
    static void FindNearestSurfaceHit(const QVector3D& start, const QVector3D& end, Model& model,
                                      const QHash<int, QMatrix4x4>& nodeTransforms, PackScene::HitList& hits,
                                      const QVector3D& target);

    // A colour value to the slider position that shows it, against the slider's range.
    static int BrightnessToSlider(float brightness, int minimum, int maximum);
    static int ContrastToSlider(float contrast, int minimum, int maximum);
    static int SaturationToSlider(float saturation, int minimum, int maximum);
    static int HueToSlider(float hue);
    // A control position to the colour value it stands for, against the control's range.
    static float SliderToBrightness(int position, int minimum, int maximum);
    static float SliderToContrast(int position, int minimum, int maximum);
    static float SliderToSaturation(int position, int minimum, int maximum);
    static float SliderToHue(int position);

public Q_SLOTS:
    void userSelectionChanged();
    void updateSelection(const QVector<uint>& selected, const QVector<uint>& below);
    void on_editLabelButton_clicked();
    void on_removeLabelButton_clicked();
    void labelDataChanged(uint labelId);
    void on_labelComboBox_currentIndexChanged(int index);
    void modelAdded(int index);
    void modelRemoved(int index);
    void on_labelNameLineEdit_editingFinished();
    void on_widthSpinBox_valueChanged(double value);
    void on_heightSpinBox_valueChanged(double value);
    void on_rotationSpinBox_valueChanged(double value);
    void on_labelAngleSpinBox_valueChanged(int value);
    void aiConnectionStatusChanged(int status);
    void on_applyAlignmentButton_clicked();
    void on_brightnessSlider_valueChanged(int value);
    void on_brightnessSlider_sliderReleased();
    void on_brightnessSpinBox_valueChanged(int value);
    void on_contrastSlider_valueChanged(int value);
    void on_contrastSlider_sliderReleased();
    void on_contrastSpinBox_valueChanged(int value);
    void on_saturationSlider_valueChanged(int value);
    void on_saturationSlider_sliderReleased();
    void on_saturationSpinBox_valueChanged(int value);
    void on_hueSlider_sliderReleased();
    void on_hueSpinBox_valueChanged(double value);
    void on_hueSlider_valueChanged(int value);
    void BrightnessChanged(float value);
    void ContrastChanged(float value);
    void SaturationChanged(float value);
    void HueChanged(float value);
    void on_resetColorCorrectionButton_clicked();

private:
    /// One colour value's merge state: a drag of its slider is one undo step, and so is a run of
    /// typed values; anything else is a step of its own.
    struct MergeState
    {
        int token = 0;
        /// The last change of this value came from its number field.
        bool fromField = false;
    };
    enum Colour
    {
        Brightness,
        Contrast,
        Saturation,
        Hue
    };

    void ConnectDocument();
    /// The width (or else the height) field confirmed a new length.
    void SizeEdited(bool width);
    /// The chooser's current label identifier, 0 for "None", "Multiple" or an empty chooser.
    uint ChosenLabelId() const;
    /// The chosen label's identifier with its place in the document (-1 each when not found).
    uint ChosenLabelIndexes(int& labelIndex, int& modelIndex) const;
    /// The sliders and fields from the label's values (zero without one), under the guard.
    void ShowColourValues(const Label* label);
    /// A slider of the colour moved to position (the slider's range maps it to a value).
    void ColourSliderMoved(Colour colour, int position);
    /// The colour's field confirmed a value (already mapped).
    void ColourFieldChanged(Colour colour, float value);
    /// Pushes the command that brings the current label's colour value to value, if it differs.
    void PushColour(Colour colour, float value, int token);
    static float ColourValue(const Label& label, Colour colour);
    QSlider* ColourSlider(Colour colour) const;
    static void Push(QUndoCommand* command);
    void AlignmentMessage(const QString& text);

    QSharedPointer<Document> m_document;
    QVector<QMetaObject::Connection> m_connections;
    Label* m_label = nullptr;
    bool m_updating = false;
    bool m_artworkEditorConnected = false;
    MergeState m_merge[4];
    /// The alignment's casts, kept while the model and its pose are unchanged.
    PackScenes m_alignScenes{1};
};

} // namespace ka
