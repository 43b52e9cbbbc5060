// The bottle dialog: its widgets, the profile view's tools, the undo steps round profile edits
// and the tracing picture. Model generation is in BottleModel.cpp, the data files and the
// import in BottleFiles.cpp.

#include "templates/turned/BottleTemplate.h"

#include "ui_bottleTemplateClass.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/ImagePositioner.h"
#include "dialogs/prompt/Prompt.h"
#include "gl/GLFormats.h"
#include "model/Model.h"
#include "templates/TemplateCmdStack.h"
#include "templates/turned/BottleScene.h"
#include "templates/turned/BottleStoreCommand.h"
#include "view/MatPreview.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSettings>
#include <QTimer>
#include <QTransform>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ka {

namespace {

const QString kGeometryKey = QStringLiteral("Templates/BottleGeom");
constexpr int kMinWidth = 1286;
constexpr int kMinHeight = 770;
constexpr float kFirstPointY = 50.0f;

// The outline a new or reset dialog starts from, so that Add Model to Scene has a bottle at once:
// (distance from the axis, height above the axis point) in millimetres, after the axis point.
// A 60 mm body 110 mm tall, a shoulder to a 24 mm neck, closed on the axis at the top.
struct DefaultPoint
{
    float radius;
    float height;
};
constexpr DefaultPoint kDefaultProfile[] = {{30.0f, 0.0f}, {30.0f, 110.0f}, {12.0f, 145.0f}, {12.0f, 170.0f},
                                            {0.0f, 170.0f}};

QSettings* Settings()
{
    return AppGlobals::Settings();
}

QString Key(const char* name)
{
    return QStringLiteral("BottleTemplate/") + QLatin1String(name);
}

QCursor ToolCursor(const char* path)
{
    return QCursor(QPixmap(QLatin1String(path)), 7, 3);
}

QRectF DefaultPictureRect(const QImage& image, float y)
{
    const float w = 150.0f * float(image.width()) / float(image.height());
    return QRectF(-w / 2.0f, y, w, 150.0);
}

} // namespace

BottleTemplate::BottleTemplate(const QSharedPointer<Document>& document, QWidget* parent)
    : QDialog(parent), TemplateBase(document), ui(new Ui::bottleTemplateClass)
{
    m_commands = new TemplateCmdStack(this);
    ui->setupUi(this);
    PrepareTemplateWindow(this, kGeometryKey);
    QSettings* settings = Settings();
    const int w = settings ? settings->value(Key("xSize"), kMinWidth).toInt() : kMinWidth;
    const int h = settings ? settings->value(Key("ySize"), kMinHeight).toInt() : kMinHeight;
    resize(std::max(w, kMinWidth), std::max(h, kMinHeight));
    ShowInchDecimals({ui->xPosSpinBox, ui->yPosSpinBox, ui->radiusSpinBox, ui->thicknessSpinBox});

    ui->statusLabel->setText(QString());
    m_commands->SetButtons(ui->undoButton, ui->redoButton);
    connect(m_commands, &TemplateCmdStack::undoredoAction, this, &BottleTemplate::on_undoredoAction);
    Initialise();
    // The default bottle is framed and previewed as it will be added, once the dialog has its size;
    // an outline drawn or loaded before then is left as it is.
    QTimer::singleShot(0, this, [this] {
        if (HoldsNoUserOutline() && m_model->meshes.isEmpty())
            ShowProfile();
    });
}

BottleTemplate::~BottleTemplate()
{
    delete m_pending;
    // The preview draws the model until it goes: it goes first.
    delete m_preview;
    m_preview = nullptr;
}

int BottleTemplate::Divisions() const
{
    return ui->divisionsSpinBox->value();
}

void BottleTemplate::Initialise()
{
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Data");
    QDir().mkpath(m_templateFolder);

    // Made once: a reset keeps the groups.
    if (!ui->lineButton->group()) {
        auto* lineGroup = new QButtonGroup(this);
        lineGroup->addButton(ui->lineButton);
        lineGroup->addButton(ui->arcButton);
        auto* toolGroup = new QButtonGroup(this);
        for (QAbstractButton* b :
             {static_cast<QAbstractButton*>(ui->selectButton), static_cast<QAbstractButton*>(ui->addPointButton),
              static_cast<QAbstractButton*>(ui->removeButton), static_cast<QAbstractButton*>(ui->zoomAreaButton),
              static_cast<QAbstractButton*>(ui->zoomButton)})
            toolGroup->addButton(b);
    }
    ui->addPointButton->setChecked(true);

    m_selectCursor = ToolCursor(":/resource/selectpoint.png");
    m_addPointCursor = ToolCursor(":/resource/addpoint.png");
    m_removePointCursor = ToolCursor(":/resource/removepoint.png");
    m_zoomInCursor = ToolCursor(":/resource/zoomincur.png");
    m_zoomOutCursor = ToolCursor(":/resource/zoomoutcur.png");

    if (SystemUnits() == UnitInches)
        for (DoubleSpinBox* box : {ui->xPosSpinBox, ui->yPosSpinBox, ui->radiusSpinBox, ui->thicknessSpinBox})
            box->setSingleStep(0.1);

    BottleScene* previous = m_scene;
    m_axisLine = nullptr;
    m_scene = new BottleScene(this);
    ui->editorGraphicsView->setScene(m_scene);
    delete previous;
    QTransform flip;
    flip.rotate(180.0, Qt::XAxis);
    ui->editorGraphicsView->setTransform(flip);
    m_scene->SetMode(BottleScene::ModeAddPoint);
    m_scene->SetThickness(float(ui->thicknessSpinBox->MetricValue()));

    if (!m_preview) {
        m_model = new Model;
        m_preview = new MatPreview(m_document, m_model, SurfaceFormat(false), this, false);
        m_preview->clearColour = QColor(128, 128, 128);
        m_preview->brightness = 0.0f;
        m_preview->contrast = 1.0f;
        m_preview->wheelZoomEnabled = true;
        m_preview->autoFit = false;
        m_preview->refitPending = true;
        ui->previewLayout->addWidget(m_preview);
        // The bottle is see-through: its layers are blended in an offscreen target, not on the
        // window, whose alpha would show through.
        m_preview->SetOffscreenPassEnabled(true);
    } else {
        *m_model = Model();
        m_preview->refitPending = true;
        m_preview->Refresh(true);
    }

    connect(m_scene, &BottleScene::radiusUpdated, this, &BottleTemplate::sceneRadiusUpdated);
    connect(m_scene, &BottleScene::positionUpdated, this, &BottleTemplate::scenePositionUpdated);
    connect(m_scene, &BottleScene::typeUpdated, this, &BottleTemplate::sceneTypeUpdated);
    connect(m_scene, &BottleScene::zoomArea, this, &BottleTemplate::sceneZoomArea);
    connect(m_scene, &BottleScene::zoomInOut, this, &BottleTemplate::ZoomScene);
    connect(m_scene, &BottleScene::pointSelectionChanged, this, &BottleTemplate::UpdateButtons);
    connect(m_scene, &BottleScene::undoMousePress, this, &BottleTemplate::UndoMousePress);
    connect(m_scene, &BottleScene::undoMouseRelease, this, &BottleTemplate::UndoMouseRelease);

    CreateLayout();

    ui->editorGraphicsView->setCursor(m_addPointCursor);
    QSettings* settings = Settings();
    {
        m_updating = true;
        ui->divisionsSpinBox->setValue(settings ? settings->value(Key("sweepSteps"), 100).toInt() : 100);
        m_updating = false;
    }
    UpdateButtons();
}

void BottleTemplate::CreateLayout()
{
    // The scene is new: Reset leaves it holding only its axis point, the default outline follows.
    m_scene->Reset();
    m_scene->setBackgroundBrush(Qt::white);

    const int h = ui->editorGraphicsView->height();
    m_axisLine = new QGraphicsLineItem(0.0, 0.0, 0.0, h);
    QPen pen(QColor(0, 255, 0, 128));
    pen.setCosmetic(true);
    m_axisLine->setPen(pen);
    m_axisLine->setEnabled(false);
    m_axisLine->setZValue(11.0);
    m_scene->addItem(m_axisLine);
    for (const DefaultPoint& p : kDefaultProfile)
        // 0 - x, not -x: the point closing on the axis stays at +0.
        m_scene->AddPoint(0.0f - p.radius, kFirstPointY + p.height, 0.0f, DrawType::Line);

    QSettings* settings = Settings();
    m_pictureName = settings ? settings->value(Key("BackgroundImageName"), QString()).toString() : QString();
    m_pictureRect = settings ? settings->value(Key("BackgroundImagePos"), QRectF()).toRectF() : QRectF();
    m_pictureOpacity = settings ? settings->value(Key("BackgroundImageOpacity"), 100).toInt() : 100;
    const QImage picture = BackgroundImage::TracingPicture(m_pictureName);
    if (!picture.isNull()) {
        if (m_pictureRect.x() == 0 && m_pictureRect.y() == 0 && m_pictureRect.width() == 0 &&
            m_pictureRect.height() == 0)
            m_pictureRect = DefaultPictureRect(picture, kFirstPointY);
        m_scene->SetBackgroundImage(picture, m_pictureRect, m_pictureOpacity);
    }

    ui->editorGraphicsView->setMouseTracking(true);
    ui->editorGraphicsView->setFocus();
}

bool BottleTemplate::HoldsNoUserOutline() const
{
    const QVector<DrawPoint*>& points = m_scene->Points();
    if (points.size() <= 1)
        return true;
    if (points.size() != 1 + int(std::size(kDefaultProfile)))
        return false;
    for (int i = 1; i < points.size(); ++i) {
        const DefaultPoint& p = kDefaultProfile[i - 1];
        const DrawPoint& drawn = *points[i];
        if (drawn.Position() != QPointF(0.0f - p.radius, kFirstPointY + p.height) || drawn.Type() != DrawType::Line
            || drawn.Radius() != 0.0f || drawn.splitMeshPoint)
            return false;
    }
    return true;
}

void BottleTemplate::Reset()
{
    delete m_pending;
    m_pending = nullptr;
    Initialise();
    ShowProfile();
    m_commands->Stack()->clear();
    on_resetZoomButton_clicked();
}

void BottleTemplate::ShowProfile()
{
    FitProfile();
    GenerateModel(true);
}

// The tools.

void BottleTemplate::on_selectButton_clicked()
{
    m_scene->SetMode(BottleScene::ModeSelect);
    ui->editorGraphicsView->setCursor(m_selectCursor);
}

void BottleTemplate::on_addPointButton_clicked()
{
    m_scene->SetMode(BottleScene::ModeAddPoint);
    ui->editorGraphicsView->setCursor(m_addPointCursor);
    ui->editorGraphicsView->viewport()->update();
}

void BottleTemplate::on_removeButton_clicked()
{
    m_scene->SetMode(BottleScene::ModeRemovePoint);
    ui->editorGraphicsView->setCursor(m_removePointCursor);
    ui->editorGraphicsView->viewport()->update();
}

void BottleTemplate::on_zoomAreaButton_toggled(bool)
{
    m_scene->SetMode(BottleScene::ModeZoomArea);
    ui->editorGraphicsView->setCursor(m_zoomInCursor);
}

void BottleTemplate::on_zoomButton_toggled(bool)
{
    m_scene->SetMode(BottleScene::ModeZoom);
    ui->editorGraphicsView->setCursor(m_zoomInCursor);
}

void BottleTemplate::on_panButton_toggled(bool)
{
    m_scene->SetMode(BottleScene::ModePan);
    ui->editorGraphicsView->setCursor(Qt::OpenHandCursor);
}

void BottleTemplate::sceneZoomArea(QRectF rect)
{
    ui->editorGraphicsView->fitInView(rect, Qt::KeepAspectRatio);
}

void BottleTemplate::ZoomScene(QPointF p)
{
    QGraphicsView* view = ui->editorGraphicsView;
    const QRectF visible = view->mapToScene(view->rect()).boundingRect();
    const float w = float(visible.width()), h = float(visible.height());
    const float d = 2.0f * (w / 10.0f);
    QRectF r;
    if (!m_zoomOut) {
        r = QRectF(p.x() - (w - d) / 2.0, p.y() - (h - d) / 2.0, w - d, h - d);
        if (r.y() < 0)
            r.moveTop(0);
    } else {
        r = QRectF(p.x() - (w + d) / 2.0, p.y() - (h + d) / 2.0, w + d, h + d);
        if (r.y() < 0) {
            r.setHeight(r.height() + std::fabs(r.y()));
            r.moveTop(0);
        }
    }
    view->setSceneRect(r);
    view->fitInView(r, Qt::KeepAspectRatio);
}

void BottleTemplate::FitProfile()
{
    QVector<QPointF> profile;
    m_scene->BuildProfile(profile, false);
    if (profile.size() <= 1)
        return;
    float minX = 1e7f, minY = 1e7f, maxX = -1e7f, maxY = -1e7f;
    for (const QPointF& p : qAsConst(profile)) {
        minX = std::min(minX, float(p.x()));
        minY = std::min(minY, float(p.y()));
        maxX = std::max(maxX, float(p.x()));
        maxY = std::max(maxY, float(p.y()));
    }
    QGraphicsView* view = ui->editorGraphicsView;
    const float vw = float(std::max(1, view->width())), vh = float(std::max(1, view->height()));
    const float a = vh > vw ? vh / vw : vw / vh;
    const float W = a * (2.0f * (maxX - minX) + 40.0f);
    const QRectF r(-W / 2.0f, minY - 20.0f, W, (maxY - minY) + 40.0f);
    view->setSceneRect(r);
    view->fitInView(r, Qt::KeepAspectRatio);
}

void BottleTemplate::on_fitToViewButton_clicked()
{
    FitProfile();
}

void BottleTemplate::on_resetZoomButton_clicked()
{
    QGraphicsView* view = ui->editorGraphicsView;
    const int w = view->width(), h = view->height();
    const QRectF r(-w / 2.0, 0.0, w, h);
    view->setSceneRect(r);
    view->fitInView(r);
    if (m_axisLine)
        m_axisLine->setLine(0.0, 0.0, 0.0, h);
    m_scene->setSceneRect(m_scene->itemsBoundingRect());
    view->viewport()->update();
}

void BottleTemplate::on_undoButton_clicked()
{
    m_commands->undoClicked();
}

void BottleTemplate::on_redoButton_clicked()
{
    m_commands->redoClicked();
}

void BottleTemplate::on_undoredoAction(const QUndoCommand*)
{
    UpdateButtons();
}

// The fields.

void BottleTemplate::sceneRadiusUpdated(float radius, bool)
{
    m_updating = true;
    ui->radiusSpinBox->SetMetricValue(double(radius));
    m_updating = false;
}

void BottleTemplate::on_radiusSpinBox_valueChanged(double)
{
    if (m_updating)
        return;
    OpenStep(tr("Radius Changed"));
    m_scene->SetSelectedRadius(float(ui->radiusSpinBox->MetricValue()));
    CloseStep();
}

void BottleTemplate::sceneTypeUpdated(DrawType type)
{
    m_updating = true;
    (type == DrawType::Arc ? ui->arcButton : ui->lineButton)->setChecked(true);
    m_updating = false;
}

void BottleTemplate::SetLineType(DrawType type)
{
    if (m_updating)
        return;
    // Every change of the outline is a step, whatever the selection: a change left out of the
    // history would be undone silently with the next step.
    QVector<int> selected;
    m_scene->SelectedIndices(selected);
    const bool any = !selected.isEmpty();
    if (any)
        OpenStep(tr("Line Type Changed"));
    m_scene->SetSelectedType(type);
    if (any)
        CloseStep();
}

void BottleTemplate::on_lineButton_clicked()
{
    SetLineType(DrawType::Line);
}

void BottleTemplate::on_arcButton_clicked()
{
    SetLineType(DrawType::Arc);
}

void BottleTemplate::scenePositionUpdated(QPointF p)
{
    m_updating = true;
    ui->xPosSpinBox->SetMetricValue(std::fabs(p.x()));
    ui->yPosSpinBox->SetMetricValue(p.y() - m_scene->FirstPointY());
    m_updating = false;
}

void BottleTemplate::MovePositionFields(const QString& text)
{
    if (m_updating)
        return;
    OpenStep(text);
    m_scene->MoveSelectionTo(-float(ui->xPosSpinBox->MetricValue()),
                             m_scene->FirstPointY() + float(ui->yPosSpinBox->MetricValue()));
    CloseStep();
}

void BottleTemplate::on_xPosSpinBox_valueChanged(double)
{
    MovePositionFields(tr("Point(s) X Position Changed"));
}

void BottleTemplate::on_yPosSpinBox_valueChanged(double)
{
    MovePositionFields(tr("Point(s) Y Position Changed"));
}

void BottleTemplate::on_thicknessSpinBox_valueChanged(double)
{
    m_scene->SetThickness(float(ui->thicknessSpinBox->MetricValue()));
}

void BottleTemplate::on_divisionsSpinBox_valueChanged(int value)
{
    if (QSettings* settings = Settings())
        settings->setValue(Key("sweepSteps"), value);
}

void BottleTemplate::on_updatePreviewButton_clicked()
{
    ui->statusLabel->setText(tr("Updating Preview. Please wait..."));
    ui->statusLabel->repaint();
    GenerateModel(true);
    ui->statusLabel->setText(QString());
}

void BottleTemplate::on_addModelButton_clicked()
{
    if (!GenerateModel(false))
        return;
    if (!AddToProject())
        return;
    StoreTemplateGeometry(this, kGeometryKey);
    QDialog::accept();
}

void BottleTemplate::accept()
{
    StoreTemplateGeometry(this, kGeometryKey);
    QDialog::accept();
}

void BottleTemplate::on_resetButton_clicked()
{
    // Reset throws the drawing and its undo history away: ask first, No by default.
    if (Prompt::Question(this, tr("Reset To Defaults"),
                         tr("Clear the profile and its undo history and start again from the default bottle?"),
                         PromptButton::Yes | PromptButton::No, PromptButton::No)
        != PromptButton::Yes)
        return;
    Reset();
    on_resetZoomButton_clicked();
}

void BottleTemplate::on_splitMeshButton_clicked()
{
    QVector<int> selected;
    m_scene->SelectedIndices(selected);
    if (!selected.isEmpty()) {
        // Recorded like every other outline change, so that undoing the next step cannot take
        // the toggle away unseen.
        OpenStep(tr("Split Mesh Changed"));
        DrawPoint* p = m_scene->Points()[selected.first()];
        p->splitMeshPoint = !p->splitMeshPoint;
        p->update();
        CloseStep();
    }
    UpdateButtons();
    m_scene->update();
}

// The history.

void BottleTemplate::OpenStep(const QString& text)
{
    delete m_pending;
    m_pending = new BottleStoreCommand(text, this, m_commands->CurrentCommand());
}

void BottleTemplate::CloseStep()
{
    if (!m_pending)
        return;
    BottleStoreCommand* step = m_pending;
    m_pending = nullptr;
    m_commands->Push(step);
}

void BottleTemplate::UndoMousePress(QString text)
{
    OpenStep(text);
}

void BottleTemplate::UndoMouseRelease()
{
    CloseStep();
}

void BottleTemplate::UpdateButtons()
{
    m_updating = true;
    ui->splitMeshButton->setIcon(QIcon(QStringLiteral(":/resource/breakmesh.png")));
    for (QWidget* w : {static_cast<QWidget*>(ui->splitMeshButton), static_cast<QWidget*>(ui->lineButton),
                       static_cast<QWidget*>(ui->arcButton), static_cast<QWidget*>(ui->radiusSpinBox),
                       static_cast<QWidget*>(ui->xPosSpinBox), static_cast<QWidget*>(ui->yPosSpinBox)})
        w->setEnabled(false);
    QVector<int> selected;
    m_scene->SelectedIndices(selected);
    const int count = selected.size();
    const int last = m_scene->Points().size() - 1;
    if (count == 1) {
        const int i = selected.first();
        if (i != 0 && i != last) {
            ui->splitMeshButton->setEnabled(true);
            const bool split = m_scene->Points()[i]->splitMeshPoint;
            ui->splitMeshButton->setChecked(split);
            ui->splitMeshButton->setIcon(
                QIcon(split ? QStringLiteral(":/resource/joinmesh.png") : QStringLiteral(":/resource/breakmesh.png")));
        }
        ui->lineButton->setEnabled(true);
        ui->arcButton->setEnabled(true);
        ui->radiusSpinBox->setEnabled(true);
    }
    if (count >= 1 && !(count == 1 && selected.first() == 0)) {
        ui->xPosSpinBox->setEnabled(true);
        ui->yPosSpinBox->setEnabled(true);
    }
    m_updating = false;
}

// Events.

void BottleTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_scene->Points().size() >= 2) {
        const QRectF r = m_scene->itemsBoundingRect();
        m_scene->setSceneRect(r);
        ui->editorGraphicsView->fitInView(r, Qt::KeepAspectRatio);
    } else {
        sceneZoomArea(QRectF(-100.0, 0.0, 200.0, 300.0));
    }
}

void BottleTemplate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_axisLine)
        m_axisLine->setLine(0.0, 0.0, 0.0, ui->editorGraphicsView->height());
    m_scene->setSceneRect(m_scene->itemsBoundingRect());
    m_scene->update();
    if (QSettings* settings = Settings()) {
        settings->setValue(Key("xSize"), width());
        settings->setValue(Key("ySize"), height());
    }
    FitProfile();
}

void BottleTemplate::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void BottleTemplate::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !event->isAutoRepeat()) {
        m_scene->DeleteSelectedPoints();
        CloseStep();
        UpdateButtons();
        event->accept();
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) || event->key() == Qt::Key_Control) {
        m_zoomOut = true;
        if (m_scene->Mode() == BottleScene::ModeZoom)
            ui->editorGraphicsView->setCursor(m_zoomOutCursor);
    }
    if (IsStandardKey(event, QKeySequence::Undo)) {
        m_commands->undoClicked();
        return;
    }
    if (IsStandardKey(event, QKeySequence::Redo)) {
        m_commands->redoClicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BottleTemplate::keyReleaseEvent(QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || event->key() == Qt::Key_Control) {
        m_zoomOut = false;
        if (m_scene->Mode() == BottleScene::ModeZoom)
            ui->editorGraphicsView->setCursor(m_zoomInCursor);
    }
    QDialog::keyReleaseEvent(event);
}

// The tracing picture. The picture editor measures y from the first point.

void BottleTemplate::on_bitmapButton_clicked()
{
    ImagePositioner editor(m_pictureName, m_pictureRect.translated(0.0, -kFirstPointY), m_pictureOpacity, this);
    connect(&editor, &ImagePositioner::bitmapChanged, this, &BottleTemplate::backgroundBitmapChanged);
    connect(&editor, &ImagePositioner::bitmapPosChanged, this, &BottleTemplate::backgroundBitmapPosChanged);
    connect(&editor, &ImagePositioner::bitmapRemoved, this, &BottleTemplate::backgroundBitmapRemoved);
    connect(&editor, &ImagePositioner::bitmapOpacityChanged, this, &BottleTemplate::backgroundBitmapOpacityChanged);
    m_pictureEditor = &editor;
    Prompt::Exec(editor);
    m_pictureEditor = nullptr;
    StorePictureSettings();
}

void BottleTemplate::StorePictureSettings()
{
    if (QSettings* settings = Settings()) {
        settings->setValue(Key("BackgroundImageName"), m_pictureName);
        settings->setValue(Key("BackgroundImagePos"), m_pictureRect);
        settings->setValue(Key("BackgroundImageOpacity"), m_pictureOpacity);
    }
}

void BottleTemplate::backgroundBitmapChanged(const QString& file)
{
    if (!m_pictureEditor)
        return;
    QString reason;
    const QImage picture = BackgroundImage::TracingPicture(file, &reason);
    if (picture.isNull()) {
        // The picture shown and its placement stay as they were.
        if (QFileInfo::exists(file))
            Prompt::Warning(this, tr("Background Image"),
                            tr("The picture \"%1\" could not be read: %2").arg(QFileInfo(file).fileName(), reason));
        return;
    }
    m_pictureRect = DefaultPictureRect(picture, kFirstPointY);
    m_scene->SetBackgroundImage(picture, m_pictureRect, m_pictureOpacity);
    m_pictureName = file;
    m_pictureEditor->SetImageRect(m_pictureRect.translated(0.0, -kFirstPointY));
    StorePictureSettings();
}

void BottleTemplate::backgroundBitmapPosChanged(const QRectF& rect)
{
    m_pictureRect = rect.translated(0.0, kFirstPointY);
    m_scene->SetBackgroundRect(m_pictureRect);
    if (QSettings* settings = Settings())
        settings->setValue(Key("BackgroundImagePos"), m_pictureRect);
}

void BottleTemplate::backgroundBitmapRemoved()
{
    m_scene->RemoveBackgroundImage();
    m_pictureRect = QRectF();
    m_pictureName.clear();
}

void BottleTemplate::backgroundBitmapOpacityChanged(int opacity)
{
    m_pictureOpacity = opacity;
    m_scene->SetBackgroundOpacity(opacity);
    if (QSettings* settings = Settings())
        settings->setValue(Key("BackgroundImageOpacity"), opacity);
}

} // namespace ka
