#include "templates/modeller/Spinner3DShapeEditor.h"

#include "ui_spinner3DShapeEditorClass.h"

#include "common/SharedDataFolder.h"
#include "dialogs/DoubleSpinBox.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/prompt/Prompt.h"
#include "formats/io/FileNameEscapes.h"
#include "gl/GLFormats.h"
#include "gl/LinePreview.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/Shape.h"
#include "templates/ShapeOutline.h"
#include "templates/TemplateBase.h"
#include "templates/TemplateCmdStack.h"
#include "templates/modeller/Spinner3DShapeMoveCmd.h"
#include "templates/turned/Spinner3DObject.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

QCursor EditorCursor(const char* path)
{
    return QCursor(QPixmap(QLatin1String(path)), 7, 3);
}

/// The angle brought into [0, 360) by at most one turn either way.
float Wrapped(float a)
{
    if (a < 0.0f)
        a += 360.0f;
    if (a >= 360.0f)
        a -= 360.0f;
    return a;
}

QPainterPath LinesPath(const QVector<QLineF>& lines)
{
    QPainterPath path;
    if (lines.isEmpty())
        return path;
    path.moveTo(lines.first().p1());
    for (const QLineF& l : lines)
        path.lineTo(l.p2());
    return path;
}

QImage DrawnPath(const QPainterPath& path, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    return image;
}

/// The compiled-in text font of the views (DejaVu Sans), never a lookup of the system's fonts.
QString BadgeFontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/resource/DroidSans.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.value(0);
    }();
    return family;
}

} // namespace

Spinner3DShapeEditor::Spinner3DShapeEditor(const QSharedPointer<Document>&, Spinner3DObject* shape, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_spinner3DShapeEditorClass>()), m_shape(shape)
{
    m_commands = new TemplateCmdStack(this);
    ui->setupUi(this);
    TemplateBase::PrepareTemplateWindow(this, QString());
    setFocusPolicy(Qt::StrongFocus);
    ui->curveGroup->setEnabled(false);
    ui->rotateGroup->setEnabled(false);
    ui->rotationCentreButton->setEnabled(false);
    if (!m_shape)
        return;

    m_shapesFolder = SharedDataFolder() + QStringLiteral("/Shapes");
    auto* tools = new QButtonGroup(this);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->moveButton), static_cast<QAbstractButton*>(ui->curveButton),
                               static_cast<QAbstractButton*>(ui->rotateButton)})
        tools->addButton(b);
    auto* navigation = new QButtonGroup(this);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->selectButton), static_cast<QAbstractButton*>(ui->zoomButton),
                               static_cast<QAbstractButton*>(ui->zoomAreaButton), static_cast<QAbstractButton*>(ui->panButton)})
        navigation->addButton(b);
    ui->selectButton->setChecked(true);
    m_selectCursor = EditorCursor(":/resource/selectpoint.png");
    m_zoomInCursor = EditorCursor(":/resource/zoomincur.png");
    m_zoomOutCursor = EditorCursor(":/resource/zoomoutcur.png");

    m_points = EditPoints();
    if (m_shape->resetPath.isEmpty())
        m_shape->resetPath = m_points;

    m_preview = new LinePreview(m_points, SurfaceFormat(false), this);
    m_preview->SetBackgroundColour(QColor(128, 128, 128));
    m_preview->setMouseTracking(true);
    ui->previewLayout->addWidget(m_preview);
    connect(m_preview, &LinePreview::vertexSelectionChanged, this, &Spinner3DShapeEditor::localVertexSelectionChanged);
    connect(m_preview, &LinePreview::storeUndo, this, &Spinner3DShapeEditor::StoreUndoCommand);
    connect(m_preview, &LinePreview::selectionCentreChanged, this, &Spinner3DShapeEditor::UserSelectionCentreChanged);
    connect(m_preview, &LinePreview::vertCurveRadiusChanged, this, &Spinner3DShapeEditor::userVertCurveRadiusChanged);
    connect(m_preview, &LinePreview::horizCurveRadiusChanged, this, &Spinner3DShapeEditor::userHorizCurveRadiusChanged);
    connect(m_preview, &LinePreview::rotationAngleChanged, this, &Spinner3DShapeEditor::userRotationAngleChanged);
    connect(m_preview, &LinePreview::storeUndoUISettings, this, &Spinner3DShapeEditor::UserStoreUndoUISettings);
    m_commands->SetButtons(ui->undoButton, ui->redoButton);

    {
        QScopedValueRollback<bool> quiet(m_blockSlots, true);
        ui->editPointsSpinBox->setValue(std::max(0, int(m_points.size()) - 1));
    }
    ui->statusLabel->setText(tr("Tip: Use RMB to rotate, LMB to select, Mouse Wheel to zoom"));
    m_preview->setCursor(m_selectCursor);
    UpdateToolGroups();
}

Spinner3DShapeEditor::~Spinner3DShapeEditor()
{
    // The history's commands point at this dialog: they go first.
    m_commands->Stack()->clear();
}

QVector<QVector3D> Spinner3DShapeEditor::EditPoints() const
{
    if (!m_shape->editPath.isEmpty())
        return m_shape->editPath;
    QVector<QVector3D> points = m_shape->Points(true);
    for (QVector3D& p : points)
        p.setY(p.y() - m_shape->verticalPosition);
    return points;
}

void Spinner3DShapeEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_preview) {
        m_preview->RequestFit();
        m_preview->update();
    }
}

// ---------------------------------------------------------------------------------------------
// Tools and modes

void Spinner3DShapeEditor::UpdateToolGroups()
{
    ui->moveGroup->setEnabled(ui->moveButton->isChecked());
    ui->curveGroup->setEnabled(ui->curveButton->isChecked());
    ui->rotateGroup->setEnabled(ui->rotateButton->isChecked());
}

void Spinner3DShapeEditor::on_moveButton_toggled(bool)
{
    if (m_blockSlots || !m_preview)
        return;
    if (ui->moveButton->isChecked())
        m_preview->SetEditMode(LinePreview::Move);
    UpdateToolGroups();
}

void Spinner3DShapeEditor::on_curveButton_toggled(bool)
{
    if (m_blockSlots || !m_preview)
        return;
    if (ui->curveButton->isChecked())
        m_preview->SetEditMode(LinePreview::Curve);
    UpdateToolGroups();
}

void Spinner3DShapeEditor::on_rotateButton_toggled(bool)
{
    if (m_blockSlots || !m_preview)
        return;
    if (ui->rotateButton->isChecked()) {
        m_preview->SetEditMode(LinePreview::Rotate);
        m_preview->ShowRotationCentre();
    }
    UpdateToolGroups();
}

void Spinner3DShapeEditor::SetMode(int mode, const QCursor& cursor, bool editing)
{
    if (m_blockSlots || !m_preview)
        return;
    m_preview->setCursor(cursor);
    m_preview->SetMouseMode(mode);
    ui->optionGroup->setEnabled(editing);
}

void Spinner3DShapeEditor::on_selectButton_toggled(bool)
{
    if (ui->selectButton->isChecked())
        SetMode(LinePreview::Select, m_selectCursor, true);
}

void Spinner3DShapeEditor::on_panButton_toggled(bool)
{
    if (ui->panButton->isChecked())
        SetMode(LinePreview::Pan, QCursor(Qt::OpenHandCursor), false);
}

void Spinner3DShapeEditor::on_zoomButton_toggled(bool)
{
    if (ui->zoomButton->isChecked())
        SetMode(LinePreview::Zoom, m_zoomOutCursor, false);
}

void Spinner3DShapeEditor::on_zoomAreaButton_toggled(bool)
{
    if (ui->zoomAreaButton->isChecked())
        SetMode(LinePreview::ZoomArea, m_zoomInCursor, false);
}

void Spinner3DShapeEditor::on_fitToViewButton_clicked()
{
    if (!m_preview)
        return;
    m_preview->RequestFit();
    m_preview->update();
}

// ---------------------------------------------------------------------------------------------
// What the preview reports

void Spinner3DShapeEditor::localVertexSelectionChanged(const QVector<int>& indices, const QVector<QVector3D>&)
{
    {
        QScopedValueRollback<bool> quiet(m_blockSlots, true);
        ui->curveYSpinBox->SetMetricValue(500.0);
        ui->curveZSpinBox->SetMetricValue(500.0);
        ui->rotateXSpinBox->setValue(0.0);
        ui->rotateYSpinBox->setValue(0.0);
        ui->rotateZSpinBox->setValue(0.0);
        m_angleX = m_angleY = m_angleZ = 0.0f;
    }
    ui->rotationCentreButton->setEnabled(!indices.isEmpty());
}

void Spinner3DShapeEditor::UserSelectionCentreChanged(const QVector3D& centre)
{
    QScopedValueRollback<bool> quiet(m_blockSlots, true);
    DoubleSpinBox* boxes[3] = {ui->moveXSpinBox, ui->moveYSpinBox, ui->moveZSpinBox};
    for (int axis = 0; axis < 3; ++axis) {
        // A box that already shows the value is left alone: rewritten while its own typed value
        // is being taken, it would take the old text back when it loses the focus.
        if (std::fabs(boxes[axis]->MetricValue() - double(centre[axis])) > 1e-4)
            boxes[axis]->SetMetricValue(centre[axis]);
    }
}

void Spinner3DShapeEditor::userVertCurveRadiusChanged(float radius)
{
    QScopedValueRollback<bool> quiet(m_blockSlots, true);
    ui->curveYSpinBox->SetMetricValue(radius);
}

void Spinner3DShapeEditor::userHorizCurveRadiusChanged(float radius)
{
    QScopedValueRollback<bool> quiet(m_blockSlots, true);
    ui->curveZSpinBox->SetMetricValue(radius);
}

void Spinner3DShapeEditor::userRotationAngleChanged(const QVector3D& degrees)
{
    float* stored[3] = {&m_angleX, &m_angleY, &m_angleZ};
    for (int axis = 0; axis < 3; ++axis) {
        float c = degrees[axis];
        if (c >= 180.0f)
            c -= 360.0f;
        *stored[axis] = Wrapped(*stored[axis] + c);
    }
    QScopedValueRollback<bool> quiet(m_blockSlots, true);
    ui->rotateXSpinBox->setValue(m_angleX);
    ui->rotateYSpinBox->setValue(m_angleY);
    ui->rotateZSpinBox->setValue(m_angleZ);
}

void Spinner3DShapeEditor::UserStoreUndoUISettings()
{
    m_dragStartCurveRadii[0] = float(ui->curveYSpinBox->MetricValue());
    m_dragStartCurveRadii[1] = float(ui->curveZSpinBox->MetricValue());
    m_dragStartRotation = QVector3D(float(ui->rotateXSpinBox->value()), float(ui->rotateYSpinBox->value()),
                                    float(ui->rotateZSpinBox->value()));
}

void Spinner3DShapeEditor::StoreUndoCommand(const QString& text, const QVector<QVector3D>& beforePoints,
                                            const QVector<QVector3D>& beforePositions,
                                            const QVector<int>& beforeIndices, const QVector<QVector3D>& afterPoints,
                                            const QVector<QVector3D>& afterPositions, const QVector<int>& afterIndices)
{
    Spinner3DShapeMoveCmd::State before{beforePoints,           beforePositions,         beforeIndices,
                                        m_dragStartCurveRadii[0], m_dragStartCurveRadii[1], m_dragStartRotation};
    Spinner3DShapeMoveCmd::State after{afterPoints,
                                       afterPositions,
                                       afterIndices,
                                       float(ui->curveYSpinBox->MetricValue()),
                                       float(ui->curveZSpinBox->MetricValue()),
                                       QVector3D(float(ui->rotateXSpinBox->value()), float(ui->rotateYSpinBox->value()),
                                                 float(ui->rotateZSpinBox->value()))};
    m_commands->Push(new Spinner3DShapeMoveCmd(text, this, before, after));
}

void Spinner3DShapeEditor::RestoreState(const QVector<QVector3D>& vertices, const QVector<QVector3D>& positions,
                                        const QVector<int>& selection)
{
    if (!m_preview)
        return;
    m_preview->SetGeometry(vertices, positions, selection);
    m_preview->update();
    UserSelectionCentreChanged(m_preview->SelectionCentre());
}

void Spinner3DShapeEditor::SetToolSettings(float vertRadius, float horizRadius, const QVector3D& rotation)
{
    QScopedValueRollback<bool> quiet(m_blockSlots, true);
    ui->curveYSpinBox->SetMetricValue(vertRadius);
    ui->curveZSpinBox->SetMetricValue(horizRadius);
    ui->rotateXSpinBox->setValue(rotation.x());
    ui->rotateYSpinBox->setValue(rotation.y());
    ui->rotateZSpinBox->setValue(rotation.z());
    m_angleX = rotation.x();
    m_angleY = rotation.y();
    m_angleZ = rotation.z();
}

// ---------------------------------------------------------------------------------------------
// Typed edits

void Spinner3DShapeEditor::ApplyMoveSpinBoxes()
{
    if (m_blockSlots || !m_preview)
        return;
    const QVector3D target(float(ui->moveXSpinBox->MetricValue()), float(ui->moveYSpinBox->MetricValue()),
                           float(ui->moveZSpinBox->MetricValue()));
    const QVector3D delta = target - m_preview->SelectionCentre();
    // A value typed again (or confirmed twice) moves nothing and is no step.
    if (m_preview->SelectedIndices().isEmpty() || delta.lengthSquared() < 1e-12f)
        return;
    m_preview->MoveSelection(delta);
}

void Spinner3DShapeEditor::on_moveXSpinBox_valueChanged(double)
{
    ApplyMoveSpinBoxes();
}

void Spinner3DShapeEditor::on_moveYSpinBox_valueChanged(double)
{
    ApplyMoveSpinBoxes();
}

void Spinner3DShapeEditor::on_moveZSpinBox_valueChanged(double)
{
    ApplyMoveSpinBoxes();
}

void Spinner3DShapeEditor::TypedRotation(int axis, double value)
{
    if (m_blockSlots || !m_preview)
        return;
    const float v = Wrapped(float(value));
    QDoubleSpinBox* boxes[3] = {ui->rotateXSpinBox, ui->rotateYSpinBox, ui->rotateZSpinBox};
    {
        QScopedValueRollback<bool> quiet(m_blockSlots, true);
        boxes[axis]->setValue(v);
    }
    float* stored[3] = {&m_angleX, &m_angleY, &m_angleZ};
    QVector3D increment;
    increment[axis] = v - *stored[axis];
    *stored[axis] = v;
    m_preview->RotateSelection(m_preview->RotationCentre(), increment);
}

void Spinner3DShapeEditor::on_rotateXSpinBox_valueChanged(double value)
{
    TypedRotation(0, value);
}

void Spinner3DShapeEditor::on_rotateYSpinBox_valueChanged(double value)
{
    TypedRotation(1, value);
}

void Spinner3DShapeEditor::on_rotateZSpinBox_valueChanged(double value)
{
    TypedRotation(2, value);
}

void Spinner3DShapeEditor::on_curveYSpinBox_valueChanged(double)
{
    if (!m_blockSlots && m_preview)
        m_preview->SetVertCurveRadius(float(ui->curveYSpinBox->MetricValue()));
}

void Spinner3DShapeEditor::on_curveZSpinBox_valueChanged(double)
{
    if (!m_blockSlots && m_preview)
        m_preview->SetHorizCurveRadius(float(ui->curveZSpinBox->MetricValue()));
}

void Spinner3DShapeEditor::on_customSelectButton_clicked()
{
    const QString text = ui->selectLineEdit->text();
    if (text.isEmpty() || !m_preview)
        return;
    QVector<int> indices;
    const int count = m_preview->Vertices().size();
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const int index = piece.trimmed().toInt();
        // Indices the outline does not have are left out.
        if (index >= 0 && index < count)
            indices.append(index);
    }
    m_preview->SelectVertices(indices);
}

void Spinner3DShapeEditor::on_editPointsSpinBox_valueChanged(int)
{
    if (m_blockSlots || !m_preview)
        return;
    ResampleEditPoints();
}

void Spinner3DShapeEditor::ResampleEditPoints()
{
    const int n = ui->editPointsSpinBox->value();
    const QVector<QVector3D> current = m_preview->Vertices();
    QVector3D low, high;
    for (int i = 0; i < current.size(); ++i) {
        low = i ? QVector3D(std::min(low.x(), current[i].x()), std::min(low.y(), current[i].y()),
                            std::min(low.z(), current[i].z()))
                : current[i];
        high = i ? QVector3D(std::max(high.x(), current[i].x()), std::max(high.y(), current[i].y()),
                             std::max(high.z(), current[i].z()))
                 : current[i];
    }
    const QVector3D centre = current.isEmpty() ? QVector3D() : (low + high) / 2.0f;
    QVector<QVector3D> own;
    for (const QVector3D& p : current)
        own.append(p - centre);
    Spinner3DObject temp(own, centre, QStringLiteral("Temp"));
    temp.SetPath(UniformSteps(n));
    const QVector<QVector3D> samples = temp.Points(true);
    // An outline the sampling refuses keeps its points.
    if (samples.isEmpty())
        return;
    m_points = samples;
    m_preview->SetGeometry(m_points, {}, {});
    update();
}

void Spinner3DShapeEditor::on_resetGeomButton_clicked()
{
    if (m_blockSlots || !m_preview || !m_shape)
        return;
    if (!m_shape->resetPath.isEmpty())
        m_preview->SetGeometry(m_shape->resetPath, {}, {});
    update();
}

void Spinner3DShapeEditor::on_make2DButton_clicked()
{
    if (m_preview)
        m_preview->Flatten();
}

void Spinner3DShapeEditor::on_rotationCentreButton_clicked()
{
    if (m_blockSlots || !m_preview)
        return;
    m_preview->SetRotationCentreToSelection();
    m_preview->ShowRotationCentre();
}

void Spinner3DShapeEditor::on_resetRotationCentreButton_clicked()
{
    if (!m_preview)
        return;
    m_preview->ResetRotationCentre();
    m_preview->ShowRotationCentre();
}

void Spinner3DShapeEditor::on_lockToCentreCheckBox_toggled(bool on)
{
    if (m_preview)
        m_preview->SetLockToCentre(on);
}

// ---------------------------------------------------------------------------------------------
// History and keys

void Spinner3DShapeEditor::RunHistory(bool undo)
{
    QUndoStack* stack = m_commands->Stack();
    if (undo && stack->canUndo())
        m_commands->undoClicked();
    else if (!undo && stack->canRedo())
        m_commands->redoClicked();
    update();
}

void Spinner3DShapeEditor::on_undoButton_clicked()
{
    RunHistory(true);
}

void Spinner3DShapeEditor::on_redoButton_clicked()
{
    RunHistory(false);
}

void Spinner3DShapeEditor::keyPressEvent(QKeyEvent* event)
{
    struct View
    {
        int key;
        float aboutX;
        float aboutY;
    };
    static const View views[] = {{Qt::Key_F, 0, 0},  {Qt::Key_K, 0, 180}, {Qt::Key_R, 0, 270},
                                 {Qt::Key_L, 0, 90}, {Qt::Key_T, 90, 0},  {Qt::Key_B, -90, 0}};
    if (m_preview && event->key() == Qt::Key_A) {
        m_preview->RequestFit();
        m_preview->update();
        return;
    }
    for (const View& v : views) {
        if (m_preview && event->key() == v.key && !(event->modifiers() & Qt::ControlModifier)) {
            m_preview->SetViewAngles(v.aboutX, v.aboutY);
            m_preview->update();
            return;
        }
    }
    if (TemplateBase::IsStandardKey(event, QKeySequence::Undo))
        RunHistory(true);
    else if (TemplateBase::IsStandardKey(event, QKeySequence::Redo))
        RunHistory(false);
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Saving

void Spinner3DShapeEditor::accept()
{
    if (!m_shape || !m_preview) {
        QDialog::accept();
        return;
    }
    m_result = m_preview->Vertices();
    m_shape->SetOwnPoints(m_result);
    m_shape->editPath = m_result;
    QDialog::accept();
}

bool Spinner3DShapeEditor::IsThreeDimensional(const QVector<QVector3D>& points)
{
    if (points.size() < 2)
        return false;
    const float y0 = points.first().y();
    for (const QVector3D& p : points) {
        const float y = p.y();
        const bool equal = std::fabs(y - y0) * 100000.0f <= std::min(std::fabs(y), std::fabs(y0));
        if (!equal)
            return true;
    }
    return false;
}

QVector<QVector3D> Spinner3DShapeEditor::CentrePoints(const QVector<QVector3D>& points)
{
    if (points.isEmpty())
        return points;
    QVector3D low = points.first(), high = points.first();
    for (const QVector3D& p : points) {
        low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
        high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
    }
    const QVector3D centre = (low + high) / 2.0f;
    QVector<QVector3D> centred;
    for (const QVector3D& p : points)
        centred.append(p - centre);
    return centred;
}

void Spinner3DShapeEditor::MakeShapeIcon(Shape& shape, const QVector<QLineF>& frontLines, bool threeDimensional)
{
    const int s = threeDimensional ? 50 : 65;
    QPainterPath outline = LinesPath(shape.painterPath);
    QRectF r = outline.boundingRect();
    const double scale = s / (std::max(r.width(), r.height()) + 10.0);
    outline = QTransform::fromScale(scale, scale).map(outline);
    r = outline.boundingRect();
    outline.translate(-r.x() + (s - r.width()) / 2.0, -r.y() + (s - r.height()) / 2.0);
    const QImage outlineImage = DrawnPath(outline, s, s);

    QPixmap tile(75, 75);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(146, 93, 0), 1));
    painter.setBrush(QColor(251, 197, 102));
    painter.drawRoundedRect(QRectF(1, 1, 73, 73), 10, 10);
    if (!threeDimensional) {
        painter.drawImage(5, 5, outlineImage);
    } else {
        QPainterPath front = LinesPath(frontLines);
        QRectF f = front.boundingRect();
        front.translate(-f.x(), -f.y());
        front = QTransform::fromScale(65.0 / (f.width() + 10.0), std::min(15.0 / (f.height() + 4.0), 1.0)).map(front);
        f = front.boundingRect();
        front.translate(-f.x() + (65.0 - f.width()) / 2.0, -f.y() + (15.0 - f.height()) / 2.0);
        const QImage frontImage = DrawnPath(front, 65, 15);

        QFont font(BadgeFontFamily(), 20);
        font.setWeight(75);
        painter.setFont(font);
        painter.setPen(QColor(255, 211, 140));
        const QFontMetrics metrics(font);
        const int w = metrics.horizontalAdvance(QStringLiteral("3D"));
        const int h = metrics.height();
        painter.drawText(QRect((75 - w) / 2, (60 - h) / 2, w, h), Qt::AlignBaseline, QStringLiteral("3D"));
        painter.drawImage(12, 5, outlineImage);
        painter.drawImage(5, 50, frontImage);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 0, 0));
        painter.drawEllipse(QRectF(QPointF(6, 6), QPointF(11, 11)));
    }
    painter.end();
    shape.icon = QIcon();
    shape.icon.addPixmap(tile, QIcon::Normal, QIcon::Off);
}

QString Spinner3DShapeEditor::LibraryPath(const QString& name) const
{
    if (name.isEmpty())
        return {};
    // Separators and dots are written as escapes, so no name reaches a folder or hides its file.
    const QString encoded = EncodeFileNameCharacters(name);
    const QString folder = QFileInfo(m_shapesFolder).canonicalFilePath();
    if (folder.isEmpty() || encoded.isEmpty())
        return {};
    const QString path = folder + QLatin1Char('/') + encoded + QStringLiteral(".shp");
    const QFileInfo info(path);
    if (info.absoluteDir().canonicalPath() != folder || info.fileName().startsWith(QLatin1Char('.')))
        return {};
    return path;
}

bool Spinner3DShapeEditor::SaveToLibrary(const QString& name)
{
    if (!m_preview)
        return false;
    QVector<QVector3D> points = m_preview->Vertices();
    if (points.isEmpty())
        return false;
    const bool threeDimensional = IsThreeDimensional(points);
    points = CentrePoints(points);
    Shape shape;
    shape.path3D = points;
    shape.isPath3D = threeDimensional;
    QVector<QLineF> front;
    for (int i = 1; i < points.size(); ++i) {
        shape.painterPath.append(QLineF(points[i - 1].x(), points[i - 1].z(), points[i].x(), points[i].z()));
        front.append(QLineF(points[i - 1].x(), -points[i - 1].y(), points[i].x(), -points[i].y()));
    }
    const QString path = LibraryPath(name);
    if (path.isEmpty()) {
        Prompt::Warning(this, tr("Shape Name Error"),
                        tr("The name %1 cannot be used for a shape in the library.").arg(name));
        return false;
    }
    if (QFileInfo::exists(path)
        && Prompt::Warning(this, tr("Shape Overwrite Warning"),
                           tr("A shape of the same name already exists.\n\nWould you like to overwrite?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return false;
    shape.filename = path;
    shape.name = name;
    MakeShapeIcon(shape, front, threeDimensional);
    bool written = true;
    try {
        SaveSingleObject(path, shape, {}, 4);
    } catch (const Exception&) {
        written = false;
    }
    if (written && QFileInfo::exists(path)) {
        Prompt::Information(this, tr("Save Shape"), tr("Shape: %1 Successfully written to library.").arg(name));
        return true;
    }
    Prompt::Warning(this, tr("Save Shape Warning"), tr("Failed to write Shape: %1 to library.").arg(name));
    return false;
}

void Spinner3DShapeEditor::on_saveLibraryButton_clicked()
{
    if (!m_preview || m_preview->Vertices().isEmpty())
        return;
    SaveAsNoCat dialog(tr("New Shape"), this);
    if (Prompt::Exec(dialog) != QDialog::Accepted || dialog.Name().isEmpty())
        return;
    SaveToLibrary(dialog.Name());
}

} // namespace ka
