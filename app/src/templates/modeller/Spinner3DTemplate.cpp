// The shape modeller dialog: its widgets, the three views with their tools, zoom and keys, the
// tracing picture, the splitter and reset. The derived sections are in Spinner3DSections.cpp.

#include "templates/modeller/Spinner3DTemplate.h"

#include "ui_spinner3DTemplateClass.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/ImagePositioner.h"
#include "dialogs/SplitProgressBar.h"
#include "document/Document.h"
#include "dialogs/prompt/Prompt.h"
#include "gl/GLFormats.h"
#include "templates/ShapeLibrary.h"
#include "templates/ShapeSelector.h"
#include "templates/TemplateCmdStack.h"
#include "templates/modeller/Spinner3DScene.h"
#include "templates/turned/BackgroundImage.h"
#include "templates/turned/Spinner3DObject.h"
#include "templates/turned/Spinner3DStoreCommand.h"
#include "templates/turned/SpinnerPreview.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListWidgetItem>
#include <QSettings>
#include <QStyleFactory>
#include <QTransform>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

const QString kTemplateGeometryKey = QStringLiteral("Templates/Spinner3DGeom");
constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 706;
constexpr int kBaseSize = 151;

QSettings* Settings()
{
    return AppGlobals::Settings();
}

QCursor ToolCursor(const char* path)
{
    return QCursor(QPixmap(QLatin1String(path)), 7, 3);
}

/// The key with its modifiers as text, for comparison with the platform's undo and redo keys.
QTransform Flipped()
{
    QTransform flip;
    flip.rotate(180.0, Qt::XAxis);
    return flip;
}

} // namespace

Spinner3DTemplate::Spinner3DTemplate(const QSharedPointer<Document>& document, QWidget* parent)
    : QDialog(parent), TemplateBase(document), ui(std::make_unique<Ui_spinner3DTemplateClass>()),
      m_newShapeName(QStringLiteral("New Shape"))
{
    m_commands = new TemplateCmdStack(this);
    ui->setupUi(this);
    ui->shapesListWidget->SetOwner(this);
    PrepareTemplateWindow(this, kTemplateGeometryKey);
    ui->shapesListWidget->setIconSize(QSize(80, 80));
    QSettings* settings = Settings();
    if (settings) {
        restoreGeometry(settings->value(Key("Geometry"), QByteArray()).toByteArray());
        resize(settings->value(Key("xSize"), kDefaultWidth).toInt(), settings->value(Key("ySize"), kDefaultHeight).toInt());
    } else {
        resize(kDefaultWidth, kDefaultHeight);
    }
    ShowInchDecimals(
        {ui->xPosSpinBox, ui->yPosSpinBox, ui->widthSpinBox, ui->depthSpinBox, ui->lineLengthSpinBox});
    if (SystemUnits() == UnitInches)
        SetFineSteps(false);

    ui->addIterimShapesCheckBox->setChecked(false);
    for (QWidget* w : {static_cast<QWidget*>(ui->addPointButton), static_cast<QWidget*>(ui->removeButton),
                       static_cast<QWidget*>(ui->label_3), static_cast<QWidget*>(ui->selectShapeCombo),
                       static_cast<QWidget*>(ui->newShapeButton), static_cast<QWidget*>(ui->deleteShapeButton)})
        w->hide();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"))) {
        fusion->setParent(this);
        ui->previewProgressBar->setStyle(fusion);
        ui->smallerIncrementsButton->setStyle(fusion);
    }
    ui->previewProgressBar->hide();
    ui->smoothingUpdateLabel->hide();
    ui->cancelSmoothingButton->hide();

    m_commands->SetButtons(ui->undoButton, ui->redoButton);
    connect(m_commands, &TemplateCmdStack::undoredoAction, this, &Spinner3DTemplate::on_undoredoAction);
    connect(ui->splitter, &QSplitter::splitterMoved, this, &Spinner3DTemplate::localSplitterMoved);
    ui->splitter->setChildrenCollapsible(false);
    Initialise();
}

Spinner3DTemplate::~Spinner3DTemplate()
{
    delete m_pendingRecord;
    m_pendingRecord = nullptr;
    // The preview draws the shapes until it goes, and the scene holds them as items: both let go
    // of them before they are deleted.
    delete m_preview;
    m_preview = nullptr;
    if (m_scene) {
        for (Spinner3DObject* shape : qAsConst(m_shapes))
            if (shape->scene() == m_scene)
                m_scene->removeItem(shape);
        m_scene->ClearShapes();
    }
    DeleteShapes();
}

QString Spinner3DTemplate::Key(const char* name) const
{
    return QStringLiteral("Spinner3DTemplate/") + QLatin1String(name);
}

void Spinner3DTemplate::DeleteShapes()
{
    for (Spinner3DObject* shape : qAsConst(m_shapes)) {
        if (m_scene && shape->scene() == m_scene)
            m_scene->removeItem(shape);
        delete shape;
    }
    m_shapes.clear();
    if (m_scene)
        m_scene->ClearShapes();
}

void Spinner3DTemplate::SetFineSteps(bool fine)
{
    for (DoubleSpinBox* box : {ui->xPosSpinBox, ui->yPosSpinBox, ui->widthSpinBox, ui->depthSpinBox, ui->lineLengthSpinBox})
        box->SetFineSteps(fine);
}

bool Spinner3DTemplate::FindLibraryShape(const QString& name, Shape& shape) const
{
    const auto it = m_library.constFind(name);
    if (it == m_library.constEnd())
        return false;
    shape = it.value();
    return true;
}

void Spinner3DTemplate::Initialise()
{
    m_shapesFolder = SharedDataFolder() + QStringLiteral("/Shapes");
    QDir().mkpath(m_shapesFolder);

    // Made once: a reset keeps the groups.
    if (!ui->lineButton->group()) {
        auto* lines = new QButtonGroup(this);
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->lineButton), static_cast<QAbstractButton*>(ui->arcButton),
                                   static_cast<QAbstractButton*>(ui->arcByWidthButton),
                                   static_cast<QAbstractButton*>(ui->arcByDepthButton),
                                   static_cast<QAbstractButton*>(ui->arcParallelButton)})
            lines->addButton(b);
        auto* tools = new QButtonGroup(this);
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->selectButton), static_cast<QAbstractButton*>(ui->addPointButton),
                                   static_cast<QAbstractButton*>(ui->removeButton),
                                   static_cast<QAbstractButton*>(ui->zoomAreaButton),
                                   static_cast<QAbstractButton*>(ui->zoomButton)})
            tools->addButton(b);
        auto* drags = new QButtonGroup(this);
        drags->addButton(ui->editScaleButton);
        drags->addButton(ui->editMoveButton);
    }
    ui->selectButton->setChecked(true);

    m_selectCursor = ToolCursor(":/resource/selectpoint.png");
    m_addPointCursor = ToolCursor(":/resource/addpoint.png");
    m_removePointCursor = ToolCursor(":/resource/removepoint.png");
    m_zoomInCursor = ToolCursor(":/resource/zoomincur.png");
    m_zoomOutCursor = ToolCursor(":/resource/zoomoutcur.png");

    if (SystemUnits() == UnitInches) {
        ui->xPosSpinBox->setSingleStep(0.1);
        ui->yPosSpinBox->setSingleStep(0.1);
    }

    QSettings* settings = Settings();
    const auto read = [settings, this](const char* name, const QVariant& fallback) {
        return settings ? settings->value(Key(name), fallback) : fallback;
    };
    m_suppress = true;
    ui->smoothingComboBox->setCurrentIndex(read("SmoothingType", 1).toInt());
    // Without a stored angle the form's own 65 degrees stand.
    if (settings && settings->contains(Key("SmoothingAngle")))
        ui->smoothAngleSpinBox->setValue(settings->value(Key("SmoothingAngle")).toDouble());
    ui->divisionsSpinBox->setValue(read("Divisions", 20).toInt());
    ui->arcDivisionsSpinBox->setValue(read("ArcDivisions", 5).toInt());
    m_interimShapes = read("AddInterimShapes", false).toBool();
    ui->addIterimShapesCheckBox->setChecked(m_interimShapes);
    ui->linkButton->setChecked(read("LinkWidthHeight", true).toBool());
    m_arcDivisions = ui->arcDivisionsSpinBox->value();
    m_suppress = false;

    // The default stack: two circles 100 mm apart.
    if (m_scene)
        for (Spinner3DObject* shape : qAsConst(m_shapes))
            if (shape->scene() == m_scene)
                m_scene->removeItem(shape);
    DeleteShapes();
    const QVector<float> steps = DivisionSteps();
    for (float height : {0.0f, 100.0f}) {
        auto* shape = new Spinner3DObject(1, 20.0f, 20.0f, height, QVector3D(0.0f, 0.0f, 0.0f), tr("Circle"));
        shape->SetPath(steps);
        m_shapes.append(shape);
    }
    RebuildInterimShapes();

    QGraphicsView* views[3] = {ui->frontGraphicsView, ui->sideGraphicsView, ui->topGraphicsView};
    for (QGraphicsView* view : views)
        view->setTransform(Flipped());
    m_currentView = std::clamp(ui->viewsTabWidget->currentIndex(), 0, 2);
    m_viewWidget = views[m_currentView];

    Spinner3DScene* previous = m_scene;
    m_scene = new Spinner3DScene(this);
    for (QGraphicsView* view : views)
        view->setScene(nullptr);
    delete previous;
    m_viewWidget->setScene(m_scene);
    m_viewWidget->setTransform(Flipped());
    m_scene->SetMode(Spinner3DScene::ModeSelect);
    m_scene->SetArcDivisions(ui->arcDivisionsSpinBox->value());
    m_scene->SetView(m_currentView);
    m_viewWidget->setAcceptDrops(true);

    if (!m_preview) {
        m_preview = new SpinnerPreview(qSharedPointerCast<QObject>(m_document), m_shapes, ui->divisionsSpinBox->value(),
                                       ui->smoothingComboBox->currentIndex() == 1, SurfaceFormat(false), this);
        m_preview->clearColour = QColor(128, 128, 128);
        ui->previewLayout->addWidget(m_preview);
    } else {
        m_preview->smooth = ui->smoothingComboBox->currentIndex() == 1;
        m_preview->divisions = ui->divisionsSpinBox->value();
    }

    connect(m_scene, &Spinner3DScene::radiusUpdated, this, &Spinner3DTemplate::sceneRadiusUpdated);
    connect(m_scene, &Spinner3DScene::positionUpdated, this, &Spinner3DTemplate::scenePositionUpdated);
    connect(m_scene, &Spinner3DScene::groupPositionUpdated, this, &Spinner3DTemplate::sceneGroupPositionUpdated);
    connect(m_scene, &Spinner3DScene::typeUpdated, this, &Spinner3DTemplate::sceneTypeUpdated);
    connect(m_scene, &Spinner3DScene::zoomArea, this, &Spinner3DTemplate::sceneZoomArea);
    connect(m_scene, &Spinner3DScene::zoomInOut, this, &Spinner3DTemplate::ZoomScene);
    connect(m_scene, &Spinner3DScene::pointSelectionChanged, this, &Spinner3DTemplate::UpdateButtons);
    connect(m_scene, &Spinner3DScene::undoMousePress, this, &Spinner3DTemplate::UndoMousePress);
    connect(m_scene, &Spinner3DScene::undoMouseRelease, this, &Spinner3DTemplate::UndoMouseRelease);

    CreateLayout();
    RefreshPreview();
    ApplyCursor(m_selectCursor);
    RefreshLibraryList(true);
    UpdateButtons();
    ui->statusLabel->setText(QString());
}

void Spinner3DTemplate::ApplyCursor(const QCursor& cursor)
{
    if (m_viewWidget)
        m_viewWidget->setCursor(cursor);
}

QImage Spinner3DTemplate::LoadPicture(const QString& name, QString* reason) const
{
    if (name.isEmpty() || !QFileInfo::exists(name))
        return QImage();
    return BackgroundImage::TracingPicture(name, reason);
}

QRectF Spinner3DTemplate::DefaultPictureRect(const QImage& picture) const
{
    const float span = m_shapes.size() >= 2 ? m_shapes.last()->verticalPosition - m_shapes.first()->verticalPosition : 0.0f;
    const float h = std::max(100.0f, span);
    const float w = h * float(picture.width()) / float(std::max(1, picture.height()));
    return QRectF(-w / 2.0f, 0.0, w, h);
}

void Spinner3DTemplate::CreateLayout()
{
    for (Spinner3DObject* shape : qAsConst(m_shapes))
        if (shape->scene() == m_scene)
            m_scene->removeItem(shape);
    m_scene->ClearShapes();
    m_scene->RemoveBackgroundImage();
    m_scene->ClearPoints();
    m_scene->setBackgroundBrush(Qt::white);

    // Placing the points reports their positions: the shapes are where they already are.
    const bool wasSuppressed = m_suppress;
    m_suppress = true;
    const bool front = m_currentView == 0;
    m_scene->BeginPoints();
    for (Spinner3DObject* shape : qAsConst(m_shapes)) {
        const QString tip = tr("Shape: %1").arg(shape->name);
        if (m_currentView == 2) {
            m_scene->AddShape(shape);
            continue;
        }
        const QRectF r = shape->BoundingRect2D();
        const int style = shape->arcStyle;
        const bool arc = style != 0 && !(front && style == 3) && !(!front && style == 2);
        const float radius = style == 4 ? shape->ParallelRadius(front) : shape->arcRadius;
        const float angle = front ? shape->Angle(true) : -shape->Angle(false);
        m_scene->AddPoint(arc ? DrawType::Arc : DrawType::Line, style, shape->selected, tip, false,
                          float(front ? r.x() : r.y()), shape->verticalPosition, radius,
                          float(front ? r.width() : r.height()), angle, shape->isSplitPoint);
    }
    m_scene->EndPoints();
    m_suppress = wasSuppressed;

    QSettings* settings = Settings();
    m_pictureName = settings ? settings->value(Key("BackgroundImageName"), QString()).toString() : QString();
    m_pictureRect = settings ? settings->value(Key("BackgroundImagePos"), QRectF()).toRectF() : QRectF();
    m_pictureOpacity = settings ? settings->value(Key("BackgroundImageOpacity"), 100).toInt() : 100;
    const QImage picture = LoadPicture(m_pictureName);
    if (!picture.isNull()) {
        if (m_pictureRect.x() == 0 && m_pictureRect.y() == 0 && m_pictureRect.width() == 0 && m_pictureRect.height() == 0)
            m_pictureRect = DefaultPictureRect(picture);
        m_scene->SetBackgroundImage(picture, m_pictureRect, m_pictureOpacity);
    }

    m_viewWidget->setMouseTracking(true);
    m_viewWidget->setFocus();
    FitView();
}

void Spinner3DTemplate::RefreshLibraryList(bool reload)
{
    if (reload) {
        m_library.clear();
        LoadShapeFolder(m_shapesFolder, m_library);
    }
    // Cleared also when the library is empty: the last deleted shape must not stay listed.
    ui->shapesListWidget->clear();
    const QString search = ui->searchLineEdit->text().toLower();
    for (auto it = m_library.cbegin(); it != m_library.cend(); ++it) {
        if (!search.isEmpty() && !it.key().contains(search, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(it.value().icon, it.key());
        item->setToolTip(ShapeSelector::ShapeSummary(it.value()));
        item->setData(kLibraryPathRole, it.value().filename);
        ui->shapesListWidget->addItem(item);
    }
}

void Spinner3DTemplate::on_searchLineEdit_textEdited(const QString&)
{
    RefreshLibraryList(false);
}

// ---------------------------------------------------------------------------------------------
// The views

void Spinner3DTemplate::SetView(int view)
{
    m_currentView = std::clamp(view, 0, 2);
    m_scene->SetView(m_currentView);
    CreateLayout();
    RebuildInterimShapes();
    RebuildAllArcShapes();
    UpdateButtons();
}

void Spinner3DTemplate::on_viewsTabWidget_currentChanged(int index)
{
    if (m_suppress || !m_scene)
        return;
    QGraphicsView* views[3] = {ui->frontGraphicsView, ui->sideGraphicsView, ui->topGraphicsView};
    index = std::clamp(index, 0, 2);
    for (int i = 0; i < 3; ++i)
        if (i != index)
            views[i]->setScene(nullptr);
    m_viewWidget = views[index];
    m_viewWidget->setScene(m_scene);
    m_viewWidget->setAcceptDrops(true);
    ApplyCursor(m_scene->Mode() == Spinner3DScene::ModeSelect ? m_selectCursor : m_viewWidget->cursor());
    SetView(index);
    static const char* const labels[3][2] = {{"X:", "Y:"}, {"Z:", "Y:"}, {"X:", "Z:"}};
    ui->xLabel->setText(tr(labels[index][0]));
    ui->yLabel->setText(tr(labels[index][1]));
}

QRectF Spinner3DTemplate::SceneExtent() const
{
    QRectF extent;
    bool any = false;
    for (const Spinner3DObject* shape : m_shapes) {
        const QRectF r = shape->BoundingRect2D();
        QRectF part;
        if (m_currentView == 0)
            part = QRectF(r.x(), shape->verticalPosition, r.width(), 1.0);
        else if (m_currentView == 1)
            part = QRectF(r.y(), shape->verticalPosition, r.height(), 1.0);
        else
            part = r;
        extent = any ? extent.united(part) : part;
        any = true;
    }
    return extent;
}

void Spinner3DTemplate::FitView()
{
    if (!m_viewWidget)
        return;
    const QRectF r = SceneExtent();
    const QWidget* port = m_viewWidget->viewport();
    const double vw = std::max(1, port->width());
    const double vh = std::max(1, port->height());
    const double a = vh > vw ? vh / vw : vw / vh;
    const double w = a * (2.0 * r.width() + 40.0);
    const QRectF fitted(-w / 2.0, r.y() - 20.0, w, r.height() + 40.0);
    m_viewWidget->setSceneRect(fitted);
    m_viewWidget->fitInView(fitted, Qt::KeepAspectRatio);
    m_scene->update();
}

void Spinner3DTemplate::on_fitToViewButton_clicked()
{
    FitView();
}

void Spinner3DTemplate::ZoomScene(QPointF p)
{
    QGraphicsView* view = m_viewWidget;
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    const double w = visible.width(), h = visible.height();
    const double d = 2.0 * (w / 10.0);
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

void Spinner3DTemplate::sceneZoomArea(QRectF r)
{
    m_viewWidget->fitInView(r.normalized(), Qt::KeepAspectRatio);
}

void Spinner3DTemplate::wheelEvent(QWheelEvent* event)
{
    if (m_viewWidget && m_viewWidget->underMouse()) {
        QRectF r = m_viewWidget->sceneRect();
        if (event->angleDelta().y() >= 0)
            r.adjust(-2.0, -2.0, 2.0, 2.0);
        else
            r.adjust(2.0, 2.0, -2.0, -2.0);
        m_viewWidget->setSceneRect(r);
        m_viewWidget->fitInView(r, Qt::KeepAspectRatio);
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// The tools

void Spinner3DTemplate::on_selectButton_clicked()
{
    m_scene->SetMode(Spinner3DScene::ModeSelect);
    ApplyCursor(m_selectCursor);
}

void Spinner3DTemplate::on_removeButton_clicked()
{
    m_scene->SetMode(Spinner3DScene::ModeRemovePoint);
    ApplyCursor(m_removePointCursor);
    m_viewWidget->viewport()->update();
}

void Spinner3DTemplate::on_zoomAreaButton_toggled(bool)
{
    m_scene->SetMode(Spinner3DScene::ModeZoomArea);
    ApplyCursor(m_zoomInCursor);
}

void Spinner3DTemplate::on_zoomButton_toggled(bool)
{
    m_scene->SetMode(Spinner3DScene::ModeZoom);
    ApplyCursor(m_zoomInCursor);
}

void Spinner3DTemplate::on_panButton_toggled(bool)
{
    m_scene->SetMode(Spinner3DScene::ModePan);
    ApplyCursor(QCursor(Qt::ClosedHandCursor));
}

void Spinner3DTemplate::UpdateButtons()
{
    if (!m_scene)
        return;
    const bool wasSuppressed = m_suppress;
    m_suppress = true;
    QVector<int> selection = m_currentView == 2 ? m_scene->SelectedShapeIndices() : m_scene->SelectedIndices();
    for (int i = 0; i < m_shapes.size(); ++i)
        m_shapes[i]->selected = selection.contains(i);

    ui->splitMeshButton->setIcon(QIcon(QStringLiteral(":/resource/breakmesh.png")));
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->splitMeshButton, ui->lineButton, ui->arcButton, ui->arcByWidthButton, ui->arcByDepthButton,
             ui->arcParallelButton, ui->radiusSpinBox, ui->xPosSpinBox, ui->yPosSpinBox, ui->widthSpinBox,
             ui->depthSpinBox, ui->lineLengthSpinBox, ui->delButton, ui->rotationSpinBox, ui->editShapeButton})
        w->setEnabled(false);
    ui->rotationSpinBox->setValue(0.0);

    const bool side = m_currentView == 1;
    if (selection.size() == 1) {
        const int s = selection.first();
        const Spinner3DObject* shape = m_shapes.value(s);
        const DrawPoint* point = m_scene->PointAt(s);
        ui->splitMeshButton->setEnabled(true);
        ui->editShapeButton->setEnabled(true);
        if (point && point->splitMeshPoint)
            ui->splitMeshButton->setIcon(QIcon(QStringLiteral(":/resource/joinmesh.png")));
        ui->lineButton->setEnabled(true);
        ui->lineButton->setChecked(true);
        if (s + 1 < m_shapes.size()) {
            for (QWidget* w : {static_cast<QWidget*>(ui->arcButton), static_cast<QWidget*>(ui->arcByWidthButton),
                               static_cast<QWidget*>(ui->arcByDepthButton), static_cast<QWidget*>(ui->arcParallelButton),
                               static_cast<QWidget*>(ui->lineLengthSpinBox)})
                w->setEnabled(true);
            ui->lineLengthSpinBox->SetMetricValue(m_scene->ConnectionLength(s));
        }
        if (s > 0 && s + 1 < m_shapes.size())
            ui->delButton->setEnabled(true);
        if (shape && shape->arcStyle != 0) {
            ui->radiusSpinBox->setEnabled(true);
            QPushButton* styleButton = shape->arcStyle == 4   ? ui->arcParallelButton
                                       : shape->arcStyle == 2 ? ui->arcByWidthButton
                                       : shape->arcStyle == 3 ? ui->arcByDepthButton
                                                              : ui->arcButton;
            styleButton->setChecked(true);
        }
        if (shape) {
            const QRectF r = shape->BoundingRect2D();
            ui->widthSpinBox->setEnabled(true);
            ui->depthSpinBox->setEnabled(true);
            ui->xPosSpinBox->SetMetricValue(side ? r.y() : r.x());
            ui->yPosSpinBox->SetMetricValue(shape->verticalPosition);
            ui->widthSpinBox->SetMetricValue(r.width());
            ui->depthSpinBox->SetMetricValue(r.height());
            ui->rotationSpinBox->setEnabled(true);
            ui->rotationSpinBox->setValue(side ? -shape->SignedAngle(false) : shape->SignedAngle(true));
        }
    }
    if (!selection.isEmpty()) {
        for (QWidget* w : {static_cast<QWidget*>(ui->xPosSpinBox), static_cast<QWidget*>(ui->yPosSpinBox),
                           static_cast<QWidget*>(ui->widthSpinBox), static_cast<QWidget*>(ui->depthSpinBox)})
            w->setEnabled(true);
        if (selection.size() > 1) {
            const QPointF centre = m_scene->SelectionCentre();
            ui->xPosSpinBox->SetMetricValue(centre.x());
            ui->yPosSpinBox->SetMetricValue(centre.y());
            double wMin = 1e30, wMax = -1e30, dMin = 1e30, dMax = -1e30;
            for (int i : qAsConst(selection)) {
                const QRectF r = m_shapes[i]->BoundingRect2D();
                wMin = std::min(wMin, r.width());
                wMax = std::max(wMax, r.width());
                dMin = std::min(dMin, r.height());
                dMax = std::max(dMax, r.height());
            }
            ui->widthSpinBox->SetMetricValue((wMin + wMax) / 2.0);
            ui->depthSpinBox->SetMetricValue((dMin + dMax) / 2.0);
        }
    }
    m_suppress = wasSuppressed;
}

// ---------------------------------------------------------------------------------------------
// Keys

void Spinner3DTemplate::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        DeleteSelectedShapes();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_D) {
        if (!ui->editMoveButton->isChecked())
            ui->editMoveButton->setChecked(true);
        else
            ui->editScaleButton->setChecked(true);
        event->accept();
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) || event->key() == Qt::Key_Control) {
        m_zoomOut = true;
        if (m_scene->Mode() == Spinner3DScene::ModeZoom)
            ApplyCursor(m_zoomOutCursor);
        m_scene->SetModifierState(3);
    } else if ((event->modifiers() & Qt::AltModifier) || event->key() == Qt::Key_Alt) {
        m_scene->SetModifierState(2);
    } else if ((event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Shift) {
        m_scene->SetModifierState(1);
    }
    if (IsStandardKey(event, QKeySequence::Undo))
        RunHistory(true);
    else if (IsStandardKey(event, QKeySequence::Redo))
        RunHistory(false);
    update();
    QDialog::keyPressEvent(event);
}

void Spinner3DTemplate::keyReleaseEvent(QKeyEvent* event)
{
    m_scene->SetModifierState(0);
    if (!(event->modifiers() & Qt::ControlModifier) || event->key() == Qt::Key_Control) {
        m_zoomOut = false;
        if (m_scene->Mode() == Spinner3DScene::ModeZoom)
            ApplyCursor(m_zoomInCursor);
    }
    QWidget::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Window, splitter and closing

void Spinner3DTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QSettings* settings = Settings();
    const QList<int> sizes = ui->splitter->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    const int topDefault = total - kBaseSize;
    int top = settings ? settings->value(Key("SplitterTopSize"), topDefault).toInt() : topDefault;
    int base = settings ? settings->value(Key("SplitterBaseSize"), kBaseSize).toInt() : kBaseSize;
    if (top == 0 || top == topDefault)
        top = topDefault;
    if (base == 0 || base == kBaseSize)
        base = kBaseSize;
    if (settings) {
        settings->setValue(Key("SplitterTopSize"), top);
        settings->setValue(Key("SplitterBaseSize"), base);
    }
    ui->splitter->setSizes({top, base});
    m_suppress = true;
    ui->viewsTabWidget->setCurrentIndex(0);
    m_suppress = false;
    on_viewsTabWidget_currentChanged(0);
}

void Spinner3DTemplate::StoreSplitterSizes()
{
    const QList<int> sizes = ui->splitter->sizes();
    if (!isVisible() || sizes.size() != 2)
        return;
    if (QSettings* settings = Settings()) {
        settings->setValue(Key("SplitterTopSize"), sizes[0]);
        settings->setValue(Key("SplitterBaseSize"), sizes[1]);
    }
}

void Spinner3DTemplate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_scene) {
        m_scene->setSceneRect(m_scene->itemsBoundingRect());
        m_scene->update();
    }
    if (QSettings* settings = Settings()) {
        settings->setValue(Key("xSize"), width());
        settings->setValue(Key("ySize"), height());
    }
    StoreSplitterSizes();
    FitView();
}

void Spinner3DTemplate::localSplitterMoved(int, int)
{
    StoreSplitterSizes();
}

void Spinner3DTemplate::accept()
{
    StoreTemplateGeometry(this, kTemplateGeometryKey);
    QDialog::accept();
}

void Spinner3DTemplate::closeEvent(QCloseEvent* event)
{
    if (QSettings* settings = Settings())
        settings->setValue(Key("Geometry"), saveGeometry());
    QDialog::closeEvent(event);
}

void Spinner3DTemplate::Reset()
{
    ui->smoothingComboBox->setCurrentIndex(0);
    m_suppress = true;
    ui->smoothAngleSpinBox->setValue(45.0);
    ui->divisionsSpinBox->setValue(100);
    ui->arcDivisionsSpinBox->setValue(5);
    ui->linkButton->setChecked(true);
    ui->addIterimShapesCheckBox->setChecked(false);
    if (QSettings* settings = Settings()) {
        settings->setValue(Key("SmoothingType"), ui->smoothingComboBox->currentIndex());
        settings->setValue(Key("SmoothingAngle"), ui->smoothAngleSpinBox->value());
        settings->setValue(Key("Divisions"), ui->divisionsSpinBox->value());
        settings->setValue(Key("ArcDivisions"), ui->arcDivisionsSpinBox->value());
        settings->setValue(Key("LinkWidthHeight"), ui->linkButton->isChecked());
        settings->setValue(Key("AddInterimShapes"), ui->addIterimShapesCheckBox->isChecked());
    }
    m_suppress = false;
    Initialise();
    m_suppress = true;
    ui->viewsTabWidget->setCurrentIndex(0);
    m_suppress = false;
    on_viewsTabWidget_currentChanged(0);
    UpdateButtons();
    m_commands->Stack()->clear();
    m_dataName.clear();
    setWindowTitle(tr("Shape Modeller Template"));
}

void Spinner3DTemplate::on_resetButton_clicked()
{
    // The shapes drawn and their undo history go too, and the form opens with values of its own
    // (the last ones used) that need not be Reset's.
    const bool resetValues = ui->smoothingComboBox->currentIndex() == 0 && ui->smoothAngleSpinBox->value() == 45.0 &&
                             ui->divisionsSpinBox->value() == 100 && ui->arcDivisionsSpinBox->value() == 5 &&
                             ui->linkButton->isChecked() && !ui->addIterimShapesCheckBox->isChecked();
    if (!ResetAllowed(this, !resetValues || m_commands->Stack()->count() > 0))
        return;
    Reset();
    KeepDefaultForm(this);
}

// ---------------------------------------------------------------------------------------------
// The tracing picture

void Spinner3DTemplate::on_bitmapButton_clicked()
{
    ImagePositioner editor(m_pictureName, m_pictureRect, m_pictureOpacity, this);
    connect(&editor, &ImagePositioner::bitmapChanged, this, &Spinner3DTemplate::backgroundBitmapChanged);
    connect(&editor, &ImagePositioner::bitmapPosChanged, this, &Spinner3DTemplate::backgroundBitmapPosChanged);
    connect(&editor, &ImagePositioner::bitmapRemoved, this, &Spinner3DTemplate::backgroundBitmapRemoved);
    connect(&editor, &ImagePositioner::bitmapOpacityChanged, this, &Spinner3DTemplate::backgroundBitmapOpacityChanged);
    m_pictureEditor = &editor;
    Prompt::Exec(editor);
    m_pictureEditor = nullptr;
    StorePictureSettings();
}

void Spinner3DTemplate::StorePictureSettings()
{
    if (QSettings* settings = Settings()) {
        settings->setValue(Key("BackgroundImageName"), m_pictureName);
        settings->setValue(Key("BackgroundImagePos"), m_pictureRect);
        settings->setValue(Key("BackgroundImageOpacity"), m_pictureOpacity);
    }
}

void Spinner3DTemplate::backgroundBitmapChanged(const QString& path)
{
    if (!m_pictureEditor)
        return;
    QString reason;
    const QImage picture = LoadPicture(path, &reason);
    if (picture.isNull()) {
        // The picture shown and its placement stay as they were.
        if (QFileInfo::exists(path))
            Prompt::Warning(this, tr("Background Image"),
                            tr("The picture \"%1\" could not be read: %2").arg(QFileInfo(path).fileName(), reason));
        return;
    }
    m_pictureRect = DefaultPictureRect(picture);
    m_scene->SetBackgroundImage(picture, m_pictureRect, m_pictureOpacity);
    m_pictureName = path;
    m_pictureEditor->SetImageRect(m_pictureRect);
    StorePictureSettings();
}

void Spinner3DTemplate::backgroundBitmapPosChanged(const QRectF& r)
{
    m_pictureRect = r;
    m_scene->SetBackgroundRect(r);
    if (QSettings* settings = Settings())
        settings->setValue(Key("BackgroundImagePos"), r);
}

void Spinner3DTemplate::backgroundBitmapRemoved()
{
    m_scene->RemoveBackgroundImage();
    m_pictureRect = QRectF();
    m_pictureName.clear();
}

void Spinner3DTemplate::backgroundBitmapOpacityChanged(int opacity)
{
    m_pictureOpacity = opacity;
    m_scene->SetBackgroundOpacity(opacity);
    if (QSettings* settings = Settings())
        settings->setValue(Key("BackgroundImageOpacity"), opacity);
}

} // namespace ka
