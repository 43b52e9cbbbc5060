#include "shell/MainWin.h"
#include "lighting/GPUTask.h"

#include "ui_MainWin.h"

#include "shell/UpdateChecker.h"

#include "artwork/AIHandler.h"
#include "common/AppGlobals.h"
#include "common/CustomEvents.h"
#include "common/FaintIcon.h"
#include "common/Oem.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/MainStatusBar.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/AnimationDockWidget.h"
#include "docks/BackgroundDockWidget.h"
#include "docks/CartonDockWidget.h"
#include "docks/LabelDockWidget.h"
#include "docks/LayerDockWidget.h"
#include "docks/LightingEditorDockWidget.h"
#include "docks/LumoDockWidget.h"
#include "raytrace/ui/LumoConfig.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "docks/MaterialDockWidget.h"
#include "docks/MaterialEditor.h"
#include "docks/ModelLibraryDockWidget.h"
#include "docks/ObjectDockWidget.h"
#include "docks/SFXDockWidget.h"
#include "docks/ShelfDockWidget.h"
#include "docks/TemplateDockWidget.h"
#include "docks/TransformDockWidget.h"
#include "docks/WebLibraryDockWidget.h"
#include "document/commands/DocCmd.h"
#include "document/Document.h"
#include "editors/points/PointEditor.h"
#include "editors/uv/UVEditor.h"
#include "editors/uv/UVPreview.h"
#include "gl/LightingMaps.h"
#include "shell/About.h"
#include "shell/CameraSettings.h"
#include "shell/WindowPlacement.h"
#include "view/CameraRecording.h"
#include "view/RenderView.h"
#include "view/VideoExporter.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QWindow>

#include <utility>

namespace ka {

namespace {

QVariant MainWinSetting(const QString& key, const QVariant& fallback)
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback) : fallback;
}

/// The Edit menu's Undo or Redo: its text and enabled state follow the stack, and its trigger
/// reaches nothing until the window connects it. The stack's own actions come connected to the
/// stack through a string-form connection that a pointer-form disconnect does not find, so that
/// one trigger would step the stack twice.
QAction* StepAction(QUndoStack& stack, const QString& prefix, bool redo, QObject* parent)
{
    auto* action = new QAction(parent);
    const auto show = [action, prefix](const QString& command) {
        action->setText(command.isEmpty() ? prefix : prefix + QLatin1Char(' ') + command);
    };
    show(redo ? stack.redoText() : stack.undoText());
    action->setEnabled(redo ? stack.canRedo() : stack.canUndo());
    QObject::connect(&stack, redo ? &QUndoStack::canRedoChanged : &QUndoStack::canUndoChanged, action,
                     &QAction::setEnabled);
    QObject::connect(&stack, redo ? &QUndoStack::redoTextChanged : &QUndoStack::undoTextChanged, action, show);
    return action;
}

} // namespace

MainWin::MainWin(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWinClass>()), m_debugMenu(tr("Debug"))
{
    // The offscreen task context lives as long as the window, for the docks and exporters that
    // run GPU image tasks without a view of their own.
    GPUTask::AcquireSharedContext();
    ui->setupUi(this);
    setAcceptDrops(true);
    setDockOptions(AllowNestedDocks | AllowTabbedDocks);
    m_document = QSharedPointer<Document>::create(true);
    // The special-effect designers below the docks open the material editor through this.
    MaterialEditor::InstallAsRunner();
    // The link to an outside artwork editor; saves wait for it while a plug-in is connected.
    m_aiHandler = std::make_unique<AIHandler>(m_document);
    CreateCentralView();
    setWindowFlags(Qt::Window);
    // The program's other windows open on the screen, their title bars on it.
    KeepShownWindowsOnScreen();
    CreateDocks();
    const bool restored = restoreGeometry(MainWinSetting(QStringLiteral("MainWin/geometry"), QByteArray()).toByteArray());
    const QByteArray state = MainWinSetting(QStringLiteral("MainWin/state"), QByteArray()).toByteArray();
    if (restoreState(state, 0))
        m_restoredState = state;
    else
        TabifyFirstLayout();
    // A first start, or a layout saved on a larger or a missing screen: the whole window on one.
    PlaceWindowOnScreen(*this, restored);
    CreateUndoActions();
    // Made after the restored state, so the saved layout never moves it.
    CreateAdditionalToolBar();
    setUnifiedTitleAndToolBarOnMac(false);
    if (const Oem* oem = AppGlobals::Branding()) {
        setWindowIcon(oem->Image(1));
        setWindowTitle(oem->String(Oem::ApplicationName));
    }
    UpdateRecentFileActions();
    ConnectDocument(QString(), false);
    CreateRenderOptionActions();
    SwitchArtworkRenderer();
}

MainWin::~MainWin()
{
    // Requests still under way end here, without reaching the slots of a window being taken down;
    // their private folders go with the window's members.
    for (QNetworkAccessManager* manager : {m_vantryVerifyManager.data(), m_vantryUploadManager.data(),
                                           m_augmentLoginManager.data(), m_augmentUploadManager.data()}) {
        if (manager != nullptr) {
            disconnect(manager, nullptr, this, nullptr);
            delete manager;
        }
    }
    GPUTask::ReleaseSharedContext();
}

void MainWin::CreateCentralView()
{
    m_renderView = new RenderView(m_document, 0, nullptr);
    m_renderView->setAcceptDrops(true);
    setCentralWidget(m_renderView);

    for (QAction*& action : m_recentFileActions) {
        action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &MainWin::openRecentFile);
        ui->menuFile->insertAction(ui->actionExit, action);
    }
    m_recentFileSeparator = ui->menuFile->insertSeparator(ui->actionExit);

    m_toolGroup = new QActionGroup(ui->toolBar);
    for (QAction* tool : {ui->actionSelect, ui->actionTransform, ui->actionScale, ui->actionRotate, ui->actionZoom,
                          ui->actionPan})
        m_toolGroup->addAction(tool);
    m_toolGroup->setExclusive(true);
    ui->actionSelect->setChecked(true);
    connect(m_toolGroup, &QActionGroup::triggered, m_renderView, &RenderView::actionTriggered);

    connect(ui->menuEdit, &QMenu::aboutToShow, this, &MainWin::aboutToShowEditMenu);
    setContextMenuPolicy(Qt::NoContextMenu);
    ui->toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
}

void MainWin::TabifyFirstLayout()
{
    // The order of the program's first-run layout: each pair puts the second behind the first.
    const std::pair<QDockWidget*, QDockWidget*> pairs[] = {
        {m_sfxDock, m_layerDock},           {m_layerDock, m_backgroundDock},
        {m_backgroundDock, m_transformDock}, {m_transformDock, m_objectDock},
        {m_objectDock, m_lightingEditorDock}, {m_animationDock, m_templateDock},
        {m_templateDock, m_materialDock},    {m_materialDock, m_modelLibraryDock}};
    for (const auto& pair : pairs) {
        if (pair.first && pair.second)
            tabifyDockWidget(pair.first, pair.second);
    }
    // A newcomer starts from a template: its tab is the one in front.
    if (m_templateDock)
        m_templateDock->raise();
    // Under the tab group in one column there would be room for none of the label, pack option
    // and ray-traced picture forms: the labels and the pack options (hidden at first) get a
    // column of their own beside the group, and the picture a tab of the group's full height.
    if (m_labelDock && m_cartonDock && m_shelfDock && m_rayTraceDock && m_lightingEditorDock) {
        const std::initializer_list<QDockWidget*> moved{m_labelDock, m_cartonDock, m_shelfDock, m_rayTraceDock};
        QVector<bool> shown;
        for (QDockWidget* dock : moved) {
            shown.append(dock->isVisibleTo(this));
            removeDockWidget(dock);
            dock->setVisible(true);
        }
        addDockWidget(Qt::RightDockWidgetArea, m_cartonDock, Qt::Horizontal);
        splitDockWidget(m_cartonDock, m_labelDock, Qt::Vertical);
        tabifyDockWidget(m_cartonDock, m_shelfDock);
        tabifyDockWidget(m_lightingEditorDock, m_rayTraceDock);
        int index = 0;
        for (QDockWidget* dock : moved)
            dock->setVisible(shown[index++]);
        m_lightingEditorDock->raise();
    }
}

template <class Dock>
Dock* MainWin::AddDock(const QString& title, const char* objectName, Qt::DockWidgetArea area,
                       Qt::DockWidgetAreas allowed, bool shown)
{
    auto* dock = new Dock(m_document, title, this, Qt::WindowFlags());
    dock->setObjectName(QString::fromLatin1(objectName));
    addDockWidget(area, dock);
    dock->setAllowedAreas(allowed);
    dock->setFloating(false);
    dock->setVisible(shown);
    return dock;
}

void MainWin::CreateDocks()
{
    setTabPosition(Qt::LeftDockWidgetArea, QTabWidget::West);
    setTabPosition(Qt::RightDockWidgetArea, QTabWidget::East);
    setTabPosition(Qt::TopDockWidgetArea, QTabWidget::North);
    setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::South);
    setTabShape(QTabWidget::Rounded);

    const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    const Qt::DockWidgetAreas ends = Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea;
    const Qt::DockWidgetArea right = Qt::RightDockWidgetArea;
    const Qt::DockWidgetArea bottom = Qt::BottomDockWidgetArea;
    m_animationDock = AddDock<AnimationDockWidget>(tr("Animation"), "Animation", bottom, ends, true);
    m_labelDock = AddDock<LabelDockWidget>(tr("Labels"), "Label Setting", right, sides, true);
    m_layerDock = AddDock<LayerDockWidget>(tr("Layers"), "Layers", right, sides, true);
    m_backgroundDock = AddDock<BackgroundDockWidget>(tr("Background"), "Background", right, sides, true);
    m_lightingEditorDock =
        AddDock<LightingEditorDockWidget>(tr("Lighting Editor"), "Lighting Editor", right, sides, true);
    m_materialDock = AddDock<MaterialDockWidget>(tr("Materials"), "Materials", bottom, Qt::AllDockWidgetAreas, true);
    m_modelLibraryDock =
        AddDock<ModelLibraryDockWidget>(tr("Model Library"), "ModelLibrary", bottom, Qt::AllDockWidgetAreas, true);
    m_templateDock =
        AddDock<TemplateDockWidget>(tr("Template Library"), "Template Library", bottom, Qt::AllDockWidgetAreas, true);
    m_objectDock = AddDock<ObjectDockWidget>(tr("Objects"), "Objects", right, sides, true);
    // The saved layout is keyed by these names; "Tranformation" is what layouts already hold.
    m_transformDock = AddDock<TransformDockWidget>(tr("Transformation"), "Tranformation", right, sides, true);
    connect(m_toolGroup, &QActionGroup::triggered, m_transformDock, &TransformDockWidget::actionTriggered);
    m_sfxDock = AddDock<SFXDockWidget>(tr("Special FX"), "Special FX", right, sides, true);
    m_shelfDock = AddDock<ShelfDockWidget>(tr("Shelf Layout"), "Shelf Layout", right, sides, false);
    // Its own name: under the shelf dock's name a saved layout could not tell the two apart.
    m_cartonDock = AddDock<CartonDockWidget>(tr("Carton Options"), "Carton Options", right, sides, false);

    LumoConfig::RegisterWithPreferences();
    m_rayTracePanel = new LumoRenderWidget(m_document, this);
    m_rayTraceDock = new LumoDockWidget(m_rayTracePanel, tr("Lumo Renderer"), this, Qt::WindowFlags());
    m_rayTraceDock->setObjectName(QStringLiteral("Lumo Renderer"));
    addDockWidget(Qt::RightDockWidgetArea, m_rayTraceDock);
    m_rayTraceDock->setAllowedAreas(sides);
    m_rayTraceDock->setFloating(false);
    m_rayTraceDock->setVisible(false);
    // The online library's dock starts hidden; its Window menu entry opens it.
    m_webLibraryDock = AddDock<WebLibraryDockWidget>(tr("Warrow Web Library"), "webLibDWClass", bottom, ends, false);

    // Each entry shows the tick while its dock is shown, and nothing while it is hidden.
    const QIcon tick(QStringLiteral(":/resource/tick-on.png"));
    for (QDockWidget* dock : Docks()) {
        QAction* toggle = dock->toggleViewAction();
        const auto showTick = [toggle, tick](bool shown) { toggle->setIcon(shown ? tick : QIcon()); };
        showTick(toggle->isChecked());
        connect(toggle, &QAction::toggled, toggle, showTick);
        toggle->setMenuRole(QAction::NoRole);
        ui->menuWindow->addAction(toggle);
        WatchDockShown(dock);
    }
    ui->menuWindow->addSeparator();
    QAction* showAll = ui->menuWindow->addAction(tr("Show All Windows"));
    showAll->setObjectName(QStringLiteral("actionShowAllWindows"));
    QAction* hideAll = ui->menuWindow->addAction(tr("Hide All Windows"));
    hideAll->setObjectName(QStringLiteral("actionHideAllWindows"));
    connect(showAll, &QAction::triggered, this, &MainWin::showAllWindowsTriggered);
    connect(hideAll, &QAction::triggered, this, &MainWin::hideAllWindowsTriggered);
}

QVector<QDockWidget*> MainWin::Docks() const
{
    return {m_animationDock, m_labelDock,  m_layerDock,     m_backgroundDock, m_lightingEditorDock,
            m_materialDock,  m_modelLibraryDock, m_templateDock, m_objectDock, m_transformDock,
            m_sfxDock,       m_shelfDock,  m_cartonDock,    m_rayTraceDock, m_webLibraryDock};
}

void MainWin::CreateUndoActions()
{
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return;
    // Undoing back to the saved state clears the modified mark; a redo from there sets it again.
    connect(stack, &QUndoStack::cleanChanged, this, &MainWin::RefreshModifiedMark);
    QAction* undo = StepAction(*stack, tr("&Undo"), false, this);
    // Grey arrows: Qt's own disabled look would leave them looking usable beside the menu's.
    undo->setIcon(WithFaintDisabledState(QIcon(QStringLiteral(":/resource/undo.png")), QSize(24, 24)));
    undo->setObjectName(QStringLiteral("actionUndo"));
    QAction* redo = StepAction(*stack, tr("&Redo"), true, this);
    redo->setIcon(WithFaintDisabledState(QIcon(QStringLiteral(":/resource/redo.png")), QSize(24, 24)));
    redo->setObjectName(QStringLiteral("actionRedo"));
    // The keys are the actions' own, shown in the menu; a shown editor takes them in place of
    // the project.
    connect(undo, &QAction::triggered, this, &MainWin::UndoFromWindow);
    connect(redo, &QAction::triggered, this, &MainWin::RedoFromWindow);
    undo->setShortcuts(QKeySequence::Undo);
    // Ctrl+Y first: the window's redo key on every desktop, beside the platform's own.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::Key_Y)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    redo->setShortcuts(redoKeys);
    qApp->installEventFilter(this);
    ui->menuEdit->insertAction(ui->actionLinkIllustrator, undo);
    ui->menuEdit->insertAction(ui->actionLinkIllustrator, redo);
    ui->toolBar->addSeparator();
    ui->toolBar->addAction(undo);
    ui->toolBar->addAction(redo);
}

void MainWin::CreateAdditionalToolBar()
{
    ui->toolBar->setIconSize(QSize(24, 24));
    m_additionalToolBar = new QToolBar(tr("Additional Tools"), this);
    m_additionalToolBar->setObjectName(QStringLiteral("additionalToolBar"));
    addToolBar(Qt::TopToolBarArea, m_additionalToolBar);
    auto* qualityGroup = new QWidget(m_additionalToolBar);
    auto* qualityLayout = new QHBoxLayout(qualityGroup);
    qualityLayout->setContentsMargins(5, 0, 0, 0);
    qualityLayout->addWidget(new QLabel(tr("Quality"), qualityGroup));
    m_qualityBox = new QComboBox(qualityGroup);
    m_qualityBox->setObjectName(QStringLiteral("qualityComboBox"));
    m_qualityBox->addItems({tr("Preview"), tr("Render"), tr("HiRes Render")});
    m_qualityBox->setMinimumWidth(m_qualityBox->sizeHint().width());
    m_qualityBox->setMaximumWidth(100);
    qualityLayout->addWidget(m_qualityBox);
    m_additionalToolBar->addWidget(qualityGroup);
    ShowTextureSizeQuality(MainWinSetting(QStringLiteral("Preferences/textureSize"), 1024).toInt());
    connect(m_qualityBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWin::qualityChanged);
    m_recordButton = new QToolButton(m_additionalToolBar);
    m_recordButton->setObjectName(QStringLiteral("recordButton"));
    m_recordButton->setIcon(QIcon(QStringLiteral(":/resource/recordoff.png")));
    m_recordButton->setToolTip(tr("Record a movie"));
    connect(m_recordButton, &QToolButton::clicked, this, &MainWin::recordPressed);
    m_additionalToolBar->addWidget(m_recordButton);
    m_cameraRecording = std::make_unique<CameraRecording>();
    m_recordTimer = new QTimer(this);
    connect(m_recordTimer, &QTimer::timeout, this, &MainWin::updateRecData);
}

void MainWin::CreateRenderOptionActions()
{
    ui->actionAdvancedTransparency->setCheckable(true);
    ui->actionAdvancedTransparency->setChecked(true);
    connect(ui->actionAdvancedTransparency, &QAction::toggled, this, &MainWin::depthPeelToggle);
    ui->actionAdvancedTransparency->setChecked(
        MainWinSetting(QStringLiteral("RenderOptions/AdvancedTransparency"), false).toBool());
    ui->actionWireframe->setCheckable(true);
    ui->actionWireframe->setChecked(false);
    ui->actionShowNormals->setCheckable(true);
    ui->actionShowNormals->setChecked(false);
    connect(ui->actionWireframe, &QAction::toggled, this, &MainWin::wireframeToggle);
    connect(ui->actionShowNormals, &QAction::toggled, this, &MainWin::normalToggle);

    m_debugSeparator = ui->menuEdit->addSeparator();
    const struct {
        const char* text;
        bool checked;
        void (MainWin::*handler)(bool);
    } entries[] = {
        {QT_TR_NOOP("Wireframe"), false, &MainWin::wireframeToggle},
        {QT_TR_NOOP("Normals"), false, &MainWin::normalToggle},
        {QT_TR_NOOP("Show Hidden"), false, &MainWin::hiddenToggle},
        {QT_TR_NOOP("Show Textures"), false, &MainWin::showDebugTexturesToggle},
        {QT_TR_NOOP("Depth Peeling"), true, &MainWin::depthPeelToggle},
        {QT_TR_NOOP("Debug Text"), false, &MainWin::showDebugTextToggle},
    };
    for (const auto& entry : entries) {
        QAction* action = m_debugMenu.addAction(tr(entry.text));
        action->setCheckable(true);
        action->setChecked(entry.checked);
        connect(action, &QAction::toggled, this, entry.handler);
    }
    ui->menuEdit->addMenu(&m_debugMenu);
    m_debugSeparator->setVisible(false);
    m_debugMenu.menuAction()->setVisible(false);
}

QString MainWin::UntitledFileName() const
{
    const Oem* oem = AppGlobals::Branding();
    return tr("untitled.%1").arg(oem ? oem->String(Oem::ProjectExtension) : QString());
}

void MainWin::ConnectDocument(const QString& fileName, bool modified)
{
    for (const QMetaObject::Connection& connection : m_documentConnections)
        disconnect(connection);
    m_documentConnections.clear();
    Document* document = m_document.data();
    m_documentConnections = {
        connect(document, &Document::modified, this, &MainWin::modifiedDocument),
        connect(document, &Document::labelAdded, this, &MainWin::labelDataChanged),
        connect(document, &Document::labelRemoved, this, &MainWin::removedLabel),
        connect(document, &Document::labelChanged, this, &MainWin::labelDataChanged),
        connect(document, &Document::artworkChanged, this, &MainWin::labelArtworkChanged),
        connect(document, &Document::updateStatus, this, &MainWin::updateStatusMsg),
        connect(document, &Document::doubleSidedChanged, this, &MainWin::changedDoubleSided),
        connect(document, &Document::shelfAdded, this, &MainWin::shelfTemplateAdded),
        connect(document, &Document::cartonAdded, this, &MainWin::cartonTemplateAdded),
        connect(document, &Document::selectionChanged, this, &MainWin::selectionChanged),
        connect(document, &Document::editUVs, this, &MainWin::showUVEditor),
        connect(document, &Document::finishedEditingUVs, this, &MainWin::closeUVEditor),
        connect(document, &Document::editPoints, this, &MainWin::showPointEditor),
        // Queued: the artwork the editor saved arrives as an undo step, and what waited for the
        // save (a project save, a conversion, a paste) follows that step, never runs inside it.
        connect(document, &Document::aISaveDataUpdated, this, &MainWin::aiDataSaved, Qt::QueuedConnection),
        connect(document, &Document::labelSizeChanged, this, &MainWin::labelValueChanged),
        connect(document, &Document::labelRotationChanged, this, &MainWin::labelRotationValueChanged),
        connect(document, &Document::duplicateModelsAndLabels, this, &MainWin::DuplicateModels),
        connect(document, &Document::duplicateSaveFinished, this, &MainWin::DuplicateSaveFinished),
        connect(document, &Document::unitsUpdated, this, &MainWin::unitsHaveBeenUpdated),
        connect(document, &Document::reselectTransform, this, &MainWin::TransformReselect),
        connect(document, &Document::convertCartonToMesh, this, &MainWin::userConvertCartonToMesh),
        connect(document, &Document::copyPasteLabel, this, &MainWin::userCopyPasteLabel),
        connect(document, &Document::artworkDrop, this, &MainWin::OpenArtworkFile),
        connect(document, &Document::layerChanged, this, &MainWin::layerDataChanged),
        connect(document, &Document::bendChanged, this, &MainWin::bendDataChanged),
        connect(document, &Document::modelRemove, this, &MainWin::userModelRemove),
        connect(document, &Document::artworkVisibilityChanged, this, &MainWin::artworkManagerChangedVisibility),
        connect(document, &Document::artworkSaveFinished, this, &MainWin::changeArtworkVisibility),
    };
    SetProjectPath(fileName.isEmpty() ? UntitledFileName() : fileName);
    m_uncountedEdit = modified;
    RefreshModifiedMark();
}

void MainWin::SetProjectPath(const QString& path)
{
    setWindowFilePath(path);
    // An explicit title, so that the path shows beside the program's name; "[*]" marks changes.
    const Oem* oem = AppGlobals::Branding();
    setWindowTitle(QStringLiteral("%1 - %2[*]").arg(oem ? oem->String(Oem::ApplicationName) : QString(), path));
}

void MainWin::UpdateRecentFileActions()
{
    const QStringList files = MainWinSetting(QStringLiteral("MainWin/recentFileList"), QStringList()).toStringList();
    const int count = qMin(files.size(), kRecentFileCount);
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = m_recentFileActions[size_t(i)];
        if (i < count) {
            action->setText(tr("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
            action->setData(files[i]);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
    m_recentFileSeparator->setVisible(count > 0);
}

QDockWidget* MainWin::FindDockToTabify(int area) const
{
    const QVector<QDockWidget*> candidates = {m_layerDock,  m_labelDock,     m_backgroundDock, m_lightingEditorDock,
                                              m_objectDock, m_transformDock, m_sfxDock,        m_shelfDock,
                                              m_cartonDock, m_rayTraceDock,  m_animationDock,  m_materialDock,
                                              m_modelLibraryDock, m_templateDock};
    for (QDockWidget* candidate : candidates) {
        if (!candidate->isVisible() || dockWidgetArea(candidate) != Qt::DockWidgetArea(area))
            continue;
        const QList<QDockWidget*> siblings = tabifiedDockWidgets(candidate);
        if (!siblings.isEmpty())
            return siblings.front();
    }
    return nullptr;
}

void MainWin::updateStatusMsg(const QString& message, int timeoutMs)
{
    ShowStatusText(*statusBar(), message, timeoutMs);
}

void MainWin::on_actionSelect_All_triggered()
{
    // While the UV editor is shown, Select All selects its points; the point editor, which would
    // take it first while shown, does not take it yet.
    if (m_uvEditor && m_uvEditor->isVisible() && m_uvEditor->Preview()) {
        m_uvEditor->Preview()->SelectAll();
        return;
    }
    m_document->SelectAll();
}

void MainWin::on_actionFitToScreen_triggered()
{
    Q_EMIT m_document->updateFitToScreen();
}

void MainWin::on_actionAddLabel_triggered()
{
    if (!m_document->selection.isEmpty())
        m_objectDock->AddLabel();
    MarkEdited();
}

void MainWin::on_actionEditLabel_triggered()
{
    const QVector<uint>& selection = m_document->selection;
    if (selection.size() == 1 && m_document->ObjectType(selection.first()) == Document::LabelObject)
        m_objectDock->EditLabel();
    MarkEdited();
}

void MainWin::on_actionAddEffectLayer_triggered()
{
    const QVector<uint>& selection = m_document->selection;
    if (selection.size() == 1 && m_document->ObjectType(selection.first()) == Document::LabelObject)
        m_layerDock->on_addFXLayerButton_clicked();
    MarkEdited();
}

void MainWin::on_actionAbout_triggered()
{
    About about(this);
    about.exec();
}

void MainWin::showAllWindowsTriggered(bool)
{
    for (QDockWidget* dock : Docks())
        dock->setVisible(true);
    KeepWithinScreen();
}

void MainWin::KeepWithinScreen()
{
    const QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                        : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = WindowFrameMargins(*this);
    const QSize room = available.size().shrunkBy(frame);
    layout()->activate();
    if (minimumSizeHint().width() > room.width() || minimumSizeHint().height() > room.height()) {
        // Side by side the docks need more than the screen: each side's docks become tabs of one
        // group, which needs only the largest of them.
        QMap<int, QDockWidget*> firstOfArea;
        for (QDockWidget* dock : Docks()) {
            if (dock->isFloating() || !dock->isVisible())
                continue;
            const int area = dockWidgetArea(dock);
            if (QDockWidget* first = firstOfArea.value(area))
                tabifyDockWidget(first, dock);
            else
                firstOfArea.insert(area, dock);
        }
        layout()->activate();
    }
    const QRect inner = available.marginsRemoved(frame);
    // Maximised, it fills the screen again, wherever growing took it.
    QRect target = isMaximized() || isFullScreen() ? inner : geometry();
    target.setSize(target.size().boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));
    target.moveLeft(qBound(inner.left(), target.left(), qMax(inner.left(), inner.right() - target.width() + 1)));
    target.moveTop(qBound(inner.top(), target.top(), qMax(inner.top(), inner.bottom() - target.height() + 1)));
    if (target != geometry())
        setGeometry(target);
}

void MainWin::hideAllWindowsTriggered(bool)
{
    for (QDockWidget* dock : Docks())
        dock->setVisible(false);
}

void MainWin::aboutToShowEditMenu()
{
    const bool control = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    m_debugSeparator->setVisible(control);
    m_debugMenu.menuAction()->setVisible(control);
}

void MainWin::depthPeelToggle(bool on)
{
    m_renderView->SetDepthPeeling(on);
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(QStringLiteral("RenderOptions/AdvancedTransparency"), on);
    m_renderView->update();
}

void MainWin::wireframeToggle(bool on)
{
    m_renderView->SetWireframe(on);
    m_renderView->update();
}

void MainWin::normalToggle(bool on)
{
    m_renderView->SetShowNormals(on);
    m_renderView->update();
}

void MainWin::hiddenToggle(bool on)
{
    m_renderView->SetShowHidden(on);
    m_renderView->update();
}

void MainWin::showDebugTexturesToggle(bool on)
{
    m_renderView->SetShowDebugTextures(on);
    m_renderView->update();
}

void MainWin::showDebugTextToggle(bool on)
{
    m_renderView->SetShowDebugText(on);
    m_renderView->update();
}

void MainWin::modifiedDocument(bool modified)
{
    if (modified)
        MarkEdited();
    else
        MarkSaved();
}

void MainWin::MarkEdited()
{
    if (!DocCmd::StepUnderWay())
        m_uncountedEdit = true;
    // Within an undo step the stack sets the mark once the step is done; set at once all the same,
    // so that a question asked meanwhile sees it.
    setWindowModified(true);
}

void MainWin::MarkSaved()
{
    m_uncountedEdit = false;
    if (QUndoStack* stack = AppGlobals::UndoStack())
        stack->setClean();
    RefreshModifiedMark();
}

void MainWin::RefreshModifiedMark()
{
    const QUndoStack* stack = AppGlobals::UndoStack();
    setWindowModified(m_uncountedEdit || (stack && !stack->isClean()));
}

void MainWin::labelDataChanged(uint)
{
    if (PdfEditorActive())
        UpdatePdfRenderData();
    MarkEdited();
}

void MainWin::removedLabel(uint)
{
    // The outside artwork-editor link, which is told of removed labels, is not built yet.
    MarkEdited();
}

void MainWin::labelArtworkChanged(uint, uint)
{
    MarkEdited();
}

void MainWin::changedDoubleSided(uint)
{
    MarkEdited();
}

void MainWin::BringDockForward(QDockWidget* dock)
{
    if (dock->isHidden())
        dock->show();
    const QList<QDockWidget*> siblings = tabifiedDockWidgets(dock);
    if (!siblings.isEmpty())
        tabifyDockWidget(siblings.front(), dock);
    // Once the layout has taken the dock in.
    QTimer::singleShot(0, this, [this, dock]() { GiveDocksTheirFormsRoom({dock}); });
    MarkEdited();
}

void MainWin::shelfTemplateAdded(uint, uint)
{
    BringDockForward(m_shelfDock);
}

void MainWin::cartonTemplateAdded(uint)
{
    BringDockForward(m_cartonDock);
}

void MainWin::selectionChanged(const QVector<uint>& selected, const QVector<uint>&)
{
    bool enable = false;
    bool labelSelected = false;
    for (uint id : selected) {
        int kind = Document::NoObject;
        int modelIndex = -1;
        int subIndex = -1;
        m_document->FindObject(id, &kind, &modelIndex, &subIndex);
        if (kind == Document::ModelObject || kind == Document::NodeObject || kind == Document::MeshObject) {
            enable = true;
            if (kind != Document::ModelObject && modelIndex >= 0 && modelIndex < m_document->models.size()
                && m_document->models[modelIndex].metadata.modelType == ModelMetaData::FoldedCarton) {
                ui->actionSelect->trigger();
                enable = false;
            }
        } else if (kind == Document::LabelObject && selected.size() == 1) {
            labelSelected = true;
        }
    }
    for (QAction* action :
         {ui->actionOpeninIllustrator, ui->actionTransform, ui->actionScale, ui->actionRotate, ui->actionAddLabel})
        action->setEnabled(enable);
    ui->actionEditLabel->setEnabled(labelSelected);
    ui->actionAddEffectLayer->setEnabled(labelSelected);
    if (selected.isEmpty() && !ui->actionSelect->isChecked())
        ui->actionSelect->trigger();
}

void MainWin::showUVEditor(int modelIndex, int meshIndex, int labelIndex, int matIndex)
{
    // Indexes outside the document would reach the editor's model lookups unchecked.
    if (modelIndex < 0 || modelIndex >= m_document->models.size())
        return;
    delete m_uvEditor.data();
    QSettings* settings = AppGlobals::Settings();
    const bool floating = settings->value(QStringLiteral("UVEditing/isFloating"), true).toBool();
    const int area = settings->value(QStringLiteral("UVEditing/lastDockWidgetArea"), 2).toInt();
    QDockWidget* beside = floating ? nullptr : FindDockToTabify(area);
    m_document->ResetModelTransform(uint(m_document->models[modelIndex].Id()));
    auto* editor = new UVEditor(m_document, modelIndex, meshIndex, labelIndex, matIndex, tr("UV Editor"), this);
    WatchDockShown(editor);
    // An editor that could not open has said so already; it is neither shown nor kept.
    if (!editor->IsValid()) {
        delete editor;
        return;
    }
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_uvEditor = editor;
    connect(editor, &UVEditor::uvSelectionChanged, this, &MainWin::uvEditorSelectionChanged);
    connect(editor, &UVEditor::uvEditorChangedMesh, this, &MainWin::externalUVEditorChangedMesh);
    if (beside) {
        addDockWidget(Qt::RightDockWidgetArea, editor);
        editor->setFloating(false);
        editor->show();
        tabifyDockWidget(beside, editor);
    } else {
        editor->show();
    }
    editor->raise();
    MarkEdited();
}

void MainWin::closeUVEditor()
{
    delete m_uvEditor.data();
}

UVEditor* MainWin::CurrentUVEditor() const
{
    return m_uvEditor.data();
}

void MainWin::showPointEditor(const QVector<int>& modelIndexes, const QVector<int>& meshIndexes)
{
    if (modelIndexes.size() != meshIndexes.size() || modelIndexes.isEmpty())
        return;
    for (int i = 0; i < modelIndexes.size(); ++i) {
        const int model = modelIndexes[i];
        if (model < 0 || model >= m_document->models.size() || meshIndexes[i] < 0
            || meshIndexes[i] >= m_document->models[model].meshes.size())
            return;
    }
    delete m_pointEditor.data();
    QSettings* settings = AppGlobals::Settings();
    const bool floating = settings->value(QStringLiteral("PointEditing/isFloating"), true).toBool();
    const auto area = Qt::DockWidgetArea(settings->value(QStringLiteral("PointEditing/lastDockWidgetArea"), 2).toInt());
    QVector<int> reset;
    for (int model : modelIndexes)
        if (!reset.contains(model)) {
            reset.append(model);
            m_document->ResetModelTransform(uint(m_document->models[model].Id()));
        }
    auto* editor = new PointEditor(m_document, modelIndexes, meshIndexes, tr("Point Editor"), this);
    WatchDockShown(editor);
    m_pointEditor = editor;
    connect(editor, &PointEditor::pointSelectionChanged, this, &MainWin::pointEditorSelectionChanged);
    connect(editor, &PointEditor::pointEditorChangedMesh, this, &MainWin::externalPointEditorChangedMesh);
    connect(editor, &PointEditor::pointEditorChangedModels, this, &MainWin::externalPointEditorChangedModels);
    QDockWidget* beside = nullptr;
    if (!floating)
        for (QDockWidget* dock : findChildren<QDockWidget*>())
            if (dock != editor && dock->isVisible() && !dock->isFloating() && dockWidgetArea(dock) == area) {
                beside = dock;
                break;
            }
    if (beside) {
        addDockWidget(Qt::RightDockWidgetArea, editor);
        editor->setFloating(false);
        tabifyDockWidget(beside, editor);
    } else {
        addDockWidget(Qt::RightDockWidgetArea, editor);
        editor->setFloating(true);
    }
    editor->show();
    editor->raise();
    MarkEdited();
}

void MainWin::uvEditorSelectionChanged(const QVector<int>& indices, int type)
{
    if (m_pointEditor)
        m_pointEditor->ApplyUVEditorSelection(indices, type);
}

void MainWin::externalUVEditorChangedMesh(int modelIndex, int meshIndex)
{
    if (m_pointEditor)
        m_pointEditor->ExternalMeshChanged(modelIndex, meshIndex);
}

void MainWin::pointEditorSelectionChanged(const QVector<int>& points, int type)
{
    // The UV editor takes it only while its follow check box is checked.
    if (m_uvEditor)
        m_uvEditor->SetPointEditorSelection(points, type);
}

void MainWin::externalPointEditorChangedMesh(int, int)
{
    // The UV editor's working copy would otherwise write the mesh from before the point edit back.
    if (m_uvEditor)
        m_uvEditor->ReloadMesh();
    // The document's buffer signals have refreshed the views already.
    m_renderView->update();
}

void MainWin::externalPointEditorChangedModels()
{
    // The UV editor's copy would no longer match the models the point editor left.
    if (m_uvEditor)
        m_uvEditor->RevertAndClose();
    m_renderView->update();
}

PointEditor* MainWin::VisiblePointEditor() const
{
    return m_pointEditor && m_pointEditor->isVisible() ? m_pointEditor.data() : nullptr;
}

bool MainWin::ReportLightingRigFailure()
{
    if (!m_lightingEditorDock || m_lightingEditorDock->IsLightingRigValid())
        return false;
    const QString report = m_lightingEditorDock->LightingRigError();
    if (report.isEmpty())
        return false;
    LightingEditorDockWidget::ReportLightingRigError(this, report);
    return true;
}

void MainWin::showEvent(QShowEvent* event)
{
    if (MainStatusBar* channel = AppGlobals::StatusChannel())
        channel->SetMainWindow(this);
    // Laid out while the window was hidden, the restored docks took their sizes from their
    // forms, not from the layout saved: the same layout again at the window's own size. The
    // docks it shows are the saved ones, not ones asked for (they keep their tab places).
    if (!m_restoredState.isEmpty()) {
        const QByteArray state = std::exchange(m_restoredState, QByteArray());
        layout()->activate();
        restoreState(state, 0);
        // Made after the layout was saved, the additional tool bar keeps its own place.
        if (m_additionalToolBar)
            addToolBar(Qt::TopToolBarArea, m_additionalToolBar);
    }
    // The ray-trace panel stays central across restarts.
    QSettings* settings = AppGlobals::Settings();
    if (settings && settings->value(QStringLiteral("MainWin/CentreWidget"), false).toBool()) {
        settings->setValue(QStringLiteral("MainWin/CentreWidget"), false);
        ui->actionSwapRenderViews->trigger();
    }
    QMainWindow::showEvent(event);
    // From here a dock that is shown is one the user or a command asked for.
    m_docksOnScreen = true;
    StartFirstShowTasks();
}

void MainWin::ReleaseLightingMapsAfterPaint()
{
    if (!LightingMaps::Held() || m_lightingReleasePosted)
        return;
    m_lightingReleasePosted = true;
    // Posted: the paint this event starts reaches the screen (the view's frame included) before
    // the event loop comes to the release.
    QTimer::singleShot(0, this, &MainWin::ReleaseLightingMaps);
}

void MainWin::ReleaseLightingMaps()
{
    LightingMaps::SetHeld(false);
    // The lit frame at once; the editor's render follows it.
    if (m_renderView)
        m_renderView->repaint();
    QTimer::singleShot(0, this, [this] {
        if (m_lightingEditorDock)
            m_lightingEditorDock->RenderHeldLightMap();
    });
}

void MainWin::on_actionSwapRenderViews_triggered()
{
    QSettings* settings = AppGlobals::Settings();
    if (!settings || !m_rayTracePanel)
        return;
    const bool panelCentral = settings->value(QStringLiteral("MainWin/CentreWidget"), false).toBool();
    QWidget* outgoing = panelCentral ? static_cast<QWidget*>(m_rayTracePanel) : m_renderView;
    QWidget* central = panelCentral ? static_cast<QWidget*>(m_renderView) : m_rayTracePanel;
    // The incoming widget holds the outgoing one's width so that the docks do not jump.
    const int width = outgoing->width();
    takeCentralWidget();
    m_rayTraceDock->SetContent(nullptr, m_rayTraceDock->windowTitle());
    central->setMinimumSize(width, 0);
    setCentralWidget(central);
    m_rayTraceDock->SetContent(outgoing, panelCentral ? tr("Lumo Renderer") : tr("OpenGL Renderer"));
    settings->setValue(QStringLiteral("MainWin/CentreWidget"), !panelCentral);
    QCoreApplication::processEvents();
    central->setMinimumSize(0, 0);
    update();
    QCoreApplication::processEvents();
    m_lightingEditorDock->FitMapView(-1);
    settings->setValue(QStringLiteral("MainWin/geometry"), saveGeometry());
    settings->setValue(QStringLiteral("MainWin/state"), saveState(0));
}

void MainWin::on_actionRayTracedView_triggered()
{
    if (!m_rayTracePanel || centralWidget() == m_rayTracePanel)
        return;
    m_rayTraceDock->show();
    m_rayTraceDock->raise();
    QTimer::singleShot(0, this, [this]() { GiveDocksTheirFormsRoom({m_rayTraceDock}); });
    m_rayTraceDock->activateWindow();
}

bool MainWin::event(QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ReleaseLightingMapsAfterPaint();
    if (ForwardRaytracerEvent(event))
        return true;
    if (int(event->type()) == ZUNORenderPDFSendEventType) {
        UpdatePdfRenderData();
        return true;
    }
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent*>(event)->file();
        if (AskToSaveChanges(tr("Open Project"), OpenQuestion()))
            LoadFile(file, false);
        event->accept();
        return true;
    }
    return QMainWindow::event(event);
}

} // namespace ka
