#pragma once

#include "dialogs/OptionsListItem.h"
#include "docks/ObjectDockHost.h"
#include "docks/online/VantryProtocol.h"
#include "document/ModelImport.h"

#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

class QActionGroup;
class QComboBox;
class QDate;
class QDockWidget;
class QIcon;
class QImage;
class QKeyEvent;
class QNetworkAccessManager;
class QPrinter;
class QPushButton;
class QSizeF;
class QTimer;
class QToolBar;
class QToolButton;

namespace Ui {
class MainWinClass;
}

namespace ka {

class AIHandler;
class AnimationDockWidget;
class CameraPreset;
class CameraRecording;
class CameraSettings;
class Exception;
class Model;
class Progress;
class BackgroundDockWidget;
class CartonDockWidget;
class Document;
class LabelDockWidget;
class LayerDockWidget;
class LightingEditorDockWidget;
class LumoDockWidget;
class LumoRenderWidget;
class MaterialDockWidget;
class ModelLibraryDockWidget;
class ObjectDockWidget;
class PointEditor;
class PDFEditor;
class VideoExport;
class UVEditor;
class RenderView;
class RendermanInfo;
class SFXDockWidget;
class ShelfDockWidget;
class TemplateDockWidget;
class TimeLineFrame;
struct U3dExportOptions;
class TransformDockWidget;
class UpdateChecker;
class Vantry;
class VantryViewRenderer;
class WebLibraryDockWidget;
class Welcome;
class VideoExporter;

/// \brief The main window: the hub of the shell, holding the open project, the real-time view,
/// the docks and every command.
class MainWin : public QMainWindow, public ObjectDockHost
{
    Q_OBJECT
public:
    /// Update states of the update check: none found, found and declined, found and to be installed on exit.
    enum UpdateState
    {
        NoUpdate = 0,
        UpdateDeclined = 1,
        UpdateOnExit = 2,
    };

    static constexpr int kRecentFileCount = 8;

    explicit MainWin(QWidget* parent = nullptr);
    ~MainWin() override;

    /// The one load of Open, Open Recent and the desktop's file-open request: a project opens
    /// under its own path, another 3D file as an untitled, modified project. The current document
    /// stays when the load fails; an empty path only re-enables New and Open.
    void LoadFile(const QString& path, bool rememberFolder);
    /// Installs a document: the undo stack is cleared, every dock and view gets it, its signals
    /// reach the window, and its camera becomes its "document camera".
    void SetDocument(const QSharedPointer<Document>& document, const QString& fileName, bool modified);
    /// Puts the window into a neutral state before the document is replaced.
    void PrepareDocumentChange();
    /// Puts path at the front of "MainWin/recentFileList" (eight at most) and refreshes the menu.
    void AddRecentFile(const QString& path);
    /// Once the window is first shown: when the lighting editor's renderer cannot run at all, its
    /// report is shown in the "Error launching Zuno" box. True when the box was shown.
    bool ReportLightingRigFailure();

    /// What an import task hands back: a model, or the error; neither when nothing was read.
    using ModelSerialiseResult = LoadModelResult;
    // Task bodies run on the global thread pool; an error comes back as a shared copy. progress
    // hears the document's texts and, on success, the end.
    static QSharedPointer<Exception> LoadDocumentTask(QSharedPointer<Document>& document, const QString& path,
                                                      QStringList* warnings, Progress& progress);
    static QSharedPointer<Exception> SaveDocumentTask(const QSharedPointer<Document>& document, const QString& path,
                                                      bool withArtwork, int version, Progress& progress);
    /// Flag bit 0: smooth an STL file.
    static ModelSerialiseResult ImportModelTask(const QString& path, unsigned int flags);

    /// Renders the view at 256 x 256 and appends it to the saved project as a JPEG behind the
    /// archive, followed by its length (little-endian 64 bits) and "ZUNOPREV".
    void AppendProjectPreview(const QString& projectPath);
    /// Appends the trailer of those JPEG bytes; false when the file cannot be written, which then
    /// keeps the project as saved and failure (when given) says why.
    static bool AppendPreviewTrailer(const QString& projectPath, const QByteArray& jpeg, QString* failure = nullptr);
    /// Writes the JPEG of a project's trailer to imagePath; false (and nothing written) when the
    /// file carries no valid trailer.
    static bool ExtractProjectPreview(const QString& projectPath, const QString& imagePath);

    /// Asks the base units of a model whose file declares none and scales it to millimetres.
    void AskModelUnits(Model& model);
    /// After a load: asks for every texture the models could not find.
    void ResolveMissingTextures(const QSharedPointer<Document>& document);
    /// After an import, before the model enters the document: the same for the imported model.
    void ApplyImportTextures(ModelSerialiseResult& result);
    /// 0 Browse (replacement holds the chosen file or stays empty), 1 Ignore, 2 Ignore All Errors.
    int AskMissingTexture(const QString& texturePath, QString& replacement);
    /// Asked before the selected objects are deleted: when the shown point editor edits one of them,
    /// the user chooses between keeping the objects and cancelling the editor. A UV editor on one
    /// of them gives its mesh back as it was opened and closes.
    bool ConfirmDeleteOpenInEditors() override;
    /// The point editor while it is shown, else null.
    PointEditor* VisiblePointEditor() const;
    /// The UV editor of the last editUVs request while it exists, else null.
    UVEditor* CurrentUVEditor() const;
    /// The camera samples of the freehand recording under way or last made.
    int RecordedCameraSamples() const;
    /// Whether a plug-in of the outside artwork editor is connected to the link.
    bool IsArtworkEditorConnected() const override;
    /// Prints the current frame centred on the printer's page, turned to the page's orientation,
    /// rendered at 300 dpi at most; the job is named after the project. False when nothing printed.
    bool PrintView(QPrinter& printer);
    CameraSettings* CameraSettingsWindow() const { return m_cameraSettings; }
    bool DocumentLoadedFromDisk() const { return m_loadedFromDisk; }
    /// The product's tutorials page, on the branding's web domain.
    static QUrl TutorialsUrl();

    int UpdateStateValue() const { return m_updateState; }
    /// The program's own window: its first show performs the first-run layout and starts the
    /// welcome and update timers (MainWinUpdates.cpp). Off for windows of tools and tests.
    void SetFirstShowTasks(bool on);
    /// Nothing unless "MainWin/firstRun" holds: the first-run dock layout, shown maximised.
    void FirstRunSetup();
    /// Asks the update service without blocking; automatic checks speak only of a newer version.
    void RunUpdateCheck(bool automatic);
    /// Whether the update policy (0 manually ... 4 monthly) asks for a check today.
    static bool UpdateCheckDue(int policy, const QDate& lastCheck, const QDate& today);
    /// The longest wait for the update service (30 s unless set).
    void SetUpdateCheckTimeout(int timeoutMs);
    UpdateChecker& UpdateCheck();
    Welcome* WelcomeScreen() const { return m_welcome; }
    /// "https://www." and the branding's company domain.
    static QString ProductSite();
    /// "Preferences/updateURL", by default the product site's "/update".
    static QString UpdateServiceBase();

    /// Artwork renderers: the outside Illustrator, the built-in PDF editor, the outside PackZ.
    enum ArtworkRenderer
    {
        ArtworkIllustrator = 0,
        ArtworkPdfEditor = 1,
        ArtworkPackZ = 2,
    };
    /// The renderer a stored "MainWin/ArtworkRendererType" stands for (-1: none stored yet). Where
    /// the outside editors cannot run, every stored choice stands for the built-in PDF editor.
    static int RendererTypeFor(int stored, bool hybridSupport);
    /// Whether Illustrator and PackZ can be linked on this system: not on this platform, where
    /// only their link's protocol tests, with a stand-in plug-in, turn them on.
    static bool OutsideEditorsAvailable();
    static void SetOutsideEditorsAvailable(bool available);
    /// Applies the stored renderer type; while a link is active the user may decline, which
    /// stores the current type back.
    void SwitchArtworkRenderer();
    /// The link and open actions, the menu ticks, the setting and the link follow the current type.
    void UpdateLinkToolBar();
    /// The stored type's name in messages.
    static QString ArtworkRendererName();
    int ArtworkRendererType() const { return m_artworkRendererType; }
    AIHandler* ArtworkLink() const { return m_aiHandler.get(); }
    QDialog* PdfEditorWindow() const { return m_pdfEditor; }
    /// A label of the page's crop box (in millimetres) with the page as its artwork, on the
    /// selected faces (a selected pack: all its faces), one undo step with its render; a PDF of
    /// several pages asks which pages, each a label. Says why when the selection cannot carry
    /// it; a file the PDF library cannot read shows "PDF Load Error".
    void AddLabelFromPdf(const QString& path, uint labelId);
    /// Renders the labels' PDF artwork again in the built-in editor (its window when open, else a
    /// hidden one made for this) and hands it to the project; undoable makes the hand-over an
    /// undo command even when the labels' files are unchanged (a new label's first render).
    void UpdatePdfRenderData(bool undoable = false);
    /// The artwork visibility manager's rows of the last time it was shown.
    const QVector<OptionsListItem>& ArtworkVisibilityList() const { return m_visibilityList; }
    /// The "Quality" selector of the additional tool bar.
    QComboBox* QualityBox() const { return m_qualityBox; }
    /// The private folder the copies of files opened in an outside editor go to; empty before the first.
    QString OutsideEditorCopyFolder() const;

    /// tr("untitled.%1") with the branding's project extension.
    QString UntitledFileName() const;

    /// Connects the current document's signals to the window and sets its file path and modified flag.
    void ConnectDocument(const QString& fileName, bool modified);

    /// The window file path and the title "<program> - <path>[*]".
    void SetProjectPath(const QString& path);

    /// Shows "MainWin/recentFileList" (at most eight) in the File menu, missing files included.
    void UpdateRecentFileActions();

    /// The first tab sibling of the first visible candidate dock in area that has one, or null.
    QDockWidget* FindDockToTabify(int area) const;

    const QSharedPointer<Document>& CurrentDocument() const { return m_document; }
    RenderView* View() const { return m_renderView; }
    AnimationDockWidget* AnimationDock() const { return m_animationDock; }
    LumoDockWidget* RayTraceDock() const { return m_rayTraceDock; }
    LumoRenderWidget* RayTracePanel() const { return m_rayTracePanel; }
    ShelfDockWidget* ShelfDock() const { return m_shelfDock; }
    CartonDockWidget* CartonDock() const { return m_cartonDock; }
    WebLibraryDockWidget* WebLibraryDock() const { return m_webLibraryDock; }
    /// The fourteen docks in the Window menu's order.
    QVector<QDockWidget*> Docks() const;
    QActionGroup* ToolGroup() const { return m_toolGroup; }
    QToolBar* AdditionalToolBar() const { return m_additionalToolBar; }
    const std::array<QAction*, kRecentFileCount>& RecentFileActions() const { return m_recentFileActions; }
    QAction* RecentFileSeparator() const { return m_recentFileSeparator; }
    QMenu* DebugMenu() { return &m_debugMenu; }
    QAction* DebugSeparator() const { return m_debugSeparator; }
    const Ui::MainWinClass& Form() const { return *ui; }

    /// The shared runner of the Collada and OBJ exports: a thumbnail of the view as the scene's icon,
    /// the document's export behind a progress window, and the outcome's message (none on success
    /// when quiet). format 0 is Collada (zipped by a ".zae" suffix), 1 Wavefront OBJ. True only when
    /// the file was written.
    bool ExportModels(const QString& path, int format, bool quiet);

    /// Writes the project at its current frame as a U3D file: the scene built with the options
    /// {opaque, lightIntensity} and written through a file that replaces path only when
    /// complete. False when cancelled or when the scene could not be built or written (an older
    /// file at path keeps every byte).
    bool WriteU3dFile(const QString& path, bool opaque, float lightIntensity, Progress& progress);
    /// The 3D PDF of the project: one page per time (seconds) with that frame's scene as a 3D
    /// annotation opening on the frame's camera, and the frame rendered as the page's poster.
    /// Document::ExportDone, ExportCancelledCode or ExportWriteFailed (a scene that could not be
    /// embedded, or the save); only a complete document replaces path.
    int Write3dPdf(const QString& path, const QVector<float>& times, const U3dExportOptions& options,
                   bool showToolbar, Progress& progress);

    /// Makes the job-sharing export's square renderers (170 pixels for the dialog's preview, 1800
    /// for the job); tests give small keyed pictures. An empty function restores the off-screen
    /// renderer through the view.
    using VantryRendererFactory = std::function<std::unique_ptr<VantryViewRenderer>(int size)>;
    static void SetVantryRendererFactory(VantryRendererFactory factory);
    /// The private folder of the last job-sharing export (removed once its upload ended).
    const QString& VantryExportFolder() const { return m_vantryFolderPath; }
    /// The ".zae" file of the last augmented-reality upload (removed with its folder once done).
    const QString& AugmentExportFile() const { return m_augmentPath; }

public Q_SLOTS:
    void updateStatusMsg(const QString& message, int timeoutMs);
    // Start-up greetings and updates (MainWinUpdates.cpp).
    void ShowWelcomeMessages();
    void CheckForUpdates();
    void on_actionCheck_For_Updates_triggered();
    void on_actionWelcome_triggered();
    void welcomeScreenClose();

private Q_SLOTS:
    void on_actionExit_triggered();
    void on_actionSelect_All_triggered();
    void on_actionFitToScreen_triggered();
    void on_actionAddLabel_triggered();
    void on_actionEditLabel_triggered();
    void on_actionAddEffectLayer_triggered();
    void on_actionAbout_triggered();
    /// Runs the preferences and applies what changed: units, library folders.
    void on_actionPreferences_triggered();
    void on_actionSwapRenderViews_triggered();
    /// Shows the ray-trace panel: it is there already in the centre, else its dock is shown and raised.
    void on_actionRayTracedView_triggered();
    void openRecentFile();
    void showAllWindowsTriggered(bool);
    void hideAllWindowsTriggered(bool);
    void aboutToShowEditMenu();
    void depthPeelToggle(bool on);
    void wireframeToggle(bool on);
    void normalToggle(bool on);
    void hiddenToggle(bool on);
    void showDebugTexturesToggle(bool on);
    void showDebugTextToggle(bool on);

    void modifiedDocument(bool modified);
    void labelDataChanged(uint);
    void removedLabel(uint);
    void labelArtworkChanged(uint, uint);
    void changedDoubleSided(uint);
    void shelfTemplateAdded(uint, uint);
    void cartonTemplateAdded(uint);
    void selectionChanged(const QVector<uint>& selected, const QVector<uint>& deselected);

    void showUVEditor(int modelIndex, int meshIndex, int labelIndex, int matIndex);
    void closeUVEditor();
    void showPointEditor(const QVector<int>& modelIndexes, const QVector<int>& meshIndexes);
    void uvEditorSelectionChanged(const QVector<int>& indices, int type);
    void externalUVEditorChangedMesh(int modelIndex, int meshIndex);
    void pointEditorSelectionChanged(const QVector<int>& points, int type);
    void externalPointEditorChangedMesh(int modelIndex, int meshIndex);
    void externalPointEditorChangedModels();

    // Project commands.
    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    void on_actionImport_triggered();
    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionSavePlus_triggered();
    void on_actionPrint_triggered();
    void aiDataSaved();
    // View presets and camera.
    void on_actionFront_triggered();
    void on_actionBack_triggered();
    void on_actionLeft_triggered();
    void on_actionRight_triggered();
    void on_actionTop_triggered();
    void on_actionBottom_triggered();
    void on_actionCameraSettings_triggered();
    void cameraClose();
    void on_actionTutorials_triggered();
    // High-resolution stills and render-manager jobs (MainWinHiRes.cpp).
    void on_actionHi_Res_Image_triggered();
    // The review PDF (MainWinPdf.cpp).
    void on_actionPDF_triggered();
    // 3D file exports (MainWinExports.cpp).
    void on_actionCollada_triggered();
    void on_actionWavefront_triggered();
    void on_actionSTL_triggered();
    // U3D and 3D PDF exports (MainWinU3d.cpp).
    void on_actionU3D_triggered();
    void on_action3D_PDF_triggered();
    // 3D printer export (MainWinPrinter3D.cpp).
    void on_actionPrinter3D_triggered();
    // Job sharing and the augmented-reality upload (MainWinSharing.cpp).
    void on_actionZUNOVantry_triggered();
    void vantryVerifyFinished(QNetworkReply* reply);
    void vantryUploadProgress(qlonglong sent, qlonglong total);
    void vantryUploadError(QNetworkReply::NetworkError error);
    void vantryUploadFinished(QNetworkReply* reply);
    void vantryNetManDestroyed();
    void vantryUploadAbort();
    void on_actionAugment_triggered();
    void namReplyFinished(QNetworkReply* reply);
    void augmentUploadFinished(QNetworkReply* reply);
    // Movie recording and export (MainWinMovie.cpp).
    void recordPressed();
    void updateRecData();
    // Document requests.
    void labelValueChanged(uint id, float width, float height);
    void labelRotationValueChanged(uint id, float angle);
    void DuplicateModels(const QVector<uint>& ids);
    void DuplicateSaveFinished();
    void unitsHaveBeenUpdated();
    void TransformReselect();
    void userConvertCartonToMesh(int modelIndex);
    void userCopyPasteLabel(uint labelId);
    /// Puts the artwork file on the selection: a label with the built-in renderer, the file opened
    /// in the outside editor otherwise (the open action after its file dialog, or a drop).
    void OpenArtworkFile(const QString& path);
    void updateCheckFinished(int outcome);
    // The artwork renderer and its link (MainWinArtworkLinks.cpp).
    void on_actionRendererIllustrator_triggered();
    void on_actionRendererZUNOPDFEditor_triggered();
    void on_actionRendererPackZ_triggered();
    void on_actionLinkIllustrator_triggered();
    void on_actionOpeninIllustrator_triggered();
    void qualityChanged(int index);
    void layerDataChanged(uint labelId, uint layerId);
    void bendDataChanged();
    void userModelRemove(int index);
    void TimedConnectionUpdate();
    void artworkManagerChangedVisibility();
    void changeArtworkVisibility();
    void pdfEditorClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// Undo and redo keys typed in a field of the window that has nothing of its own to undo
    /// reach the window's Undo and Redo (a spin box keeps its text's undo until Enter commits it).
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    /// The window's Undo and Redo: the shown point editor's steps, the focused UV editor's, else
    /// the document's.
    void UndoFromWindow();
    void RedoFromWindow();
    void StepFromWindow(bool forward);
    void CreateCentralView();
    void StartFirstShowTasks();
    /// The first paint under the start-up's hold of the lighting maps posts ReleaseLightingMaps.
    void ReleaseLightingMapsAfterPaint();
    /// Ends the start-up's hold: the view draws again with its maps and the lighting editor
    /// renders the light map its load left waiting.
    void ReleaseLightingMaps();
    /// The ray-tracer's start, stop, new and load events go on to the ray-trace dock's panel.
    bool ForwardRaytracerEvent(QEvent* event);
    bool ConfirmRendererSwitch();
    /// Whether the built-in editor's window is open while it is the chosen renderer.
    bool PdfEditorActive() const;
    /// Some label of the project has no artwork file from its editor yet.
    bool HasLabelWithoutArtworkFile() const;
    /// The quality box's index for a texture size, set without reacting to it.
    void ShowTextureSizeQuality(int textureSize);
    void ChooseArtworkRenderer(int type);
    /// An update the user accepted: noted for the end of the run, its download page opened.
    void AcceptUpdate();
    void CreateDocks();
    /// After Show All Windows: the window and its shown docks fit the screen it is on (docks that
    /// do not fit side by side become tabs of their side's group).
    void KeepWithinScreen();
    /// The docks' first layout, without a saved one: each side's docks in one tab group, so the
    /// window fits a small screen (the animation dock alone is about 1000 pixels wide).
    void TabifyFirstLayout();
    void CreateUndoActions();
    void CreateAdditionalToolBar();
    void CreateRenderOptionActions();
    void BringDockForward(QDockWidget* dock);
    /// Grows each of the docks, where it is shown in the window, to the smallest size its form
    /// needs (a scrolled form's whole page), taking the room from the docks of its column that have
    /// more than their own forms need; a column too short for its docks stacked makes them tabs of
    /// one group. A floating dock grows within its screen. The first layout gives the rows across
    /// the window no more than they need.
    void GiveDocksTheirFormsRoom(const QVector<QDockWidget*>& docks, bool firstLayout = false);
    /// Once the window is on the screen, the dock shown (from the Window menu or by a command)
    /// comes in front of its tab group and gets its form's room.
    void WatchDockShown(QDockWidget* dock);
    /// Select tool back on; the transform tools and the label actions off.
    void ResetTools();
    /// Before the project is replaced or the window closes: when the window is modified, asks
    /// Save, Discard or Cancel. True to go on (saved, or the changes given up); false on Cancel or
    /// when the save did not happen (failed, cancelled or waiting for the outside editor).
    bool AskToSaveChanges(const QString& title, const QString& text);
    /// The question of Open, Open Recent and the desktop's file-open request.
    static QString OpenQuestion();
    /// An edit the undo stack does not hold (a document signal outside every undo step) marks
    /// the project modified until the next save, load or New.
    void MarkEdited();
    /// The project is as on disk: the undo stack's current state becomes the clean one.
    void MarkSaved();
    /// The modified mark: the undo stack away from its saved state, or an edit it does not hold.
    void RefreshModifiedMark();
    /// The shared ending of Save, Save As and Save+: writes, appends the preview and lists the file.
    bool SaveProjectTo(const QString& path, bool withArtwork, int version);
    void FinishSave();
    /// Sets the pending flag and disables Save and Save As until the outside editor has saved.
    void WaitForEditor(bool& pending);
    /// Save and Save+ start here: false when they wait for the editor or became a Save As.
    bool SaveInPlaceReady();
    /// The outside editor's data must be in the project: false when the save has to wait for it.
    bool RequestEditorSave(int reason);
    void SetViewAngles(float pitch, float yaw);
    /// A save dialog of an export starting in the folder kept under settingsKey, which then keeps
    /// the chosen file's folder; empty when cancelled.
    QString AskExportPath(const QString& settingsKey, const QString& title, const QString& filter);
    void ConvertCartonAfterEditorSave();
    /// The project's camera as a preset of that name (no file): pitch, yaw, zoom, fov and pan.
    CameraPreset CurrentCameraPreset(const QString& name) const;
    // Job sharing (MainWinSharing.cpp).
    std::unique_ptr<VantryViewRenderer> MakeVantryRenderer(int size);
    bool VantryVerify();
    void VantryCreateAndUpload();
    void VantryRenderManagerHandOver(const Vantry& dialog);
    void VantryEndUpload();
    void AugmentUpload(const QString& apiKey);
    void AugmentCleanUp();
    /// The movie export dialog, then the movie of the recorded camera (fromRecording) or of the time line.
    void ExportMovie(bool fromRecording);
    /// The ray-traced movie of the export dialog's choices as a render-manager job for path.
    void ExportRayTracedMovie(const VideoExport& options, const QString& path, bool fromRecording);
    // Render-manager jobs (MainWinRenderJobs.cpp).
    /// "<hot folder>/RenderManagerJob<n>" for the smallest n whose record and project copy are not there.
    static QString NextRenderJobBase(const QString& hotFolder);
    /// The hot folder ("Renderman/lasthotfolder"), created private to the user when missing; empty
    /// when it cannot be made.
    QString RenderJobHotFolder();
    /// Whether the user goes on with ray-traced output (the render manager must be running).
    bool ConfirmRayTracedOutput();
    /// The start of a job's name: the project's base name, or "Zuno Untitled Job".
    QString RenderJobName() const;
    /// Writes the job's project copy "<base>.zun" (without artwork, leaving the window's file and
    /// modified mark alone) and its record "<base>.nfo"; false after the warning when either
    /// cannot be written (no copy is left without its record).
    bool WriteRenderJob(const QString& base, const RendermanInfo& info);
    /// "Output Success": the job is in the hot folder.
    void ReportRenderJobSent();
    /// The scene's icon for an export: a small render of the view as it is, 50 pixels wide in the
    /// view's shape; a null icon when the view cannot render.
    QIcon ExportThumbnail();
    /// A frame rendered off screen as the poster of a 3D annotation of that size (points), two
    /// pixels a point; a null image when the view cannot render.
    QImage ScenePoster(const TimeLineFrame& frame, const QSizeF& points);
    /// The outcome of a document export as its message box under title: success (an information
    /// box naming the file; none when quiet), cancelled, nothing to export, or the path that could
    /// not be written; nothing for a result outside the codes.
    static void ReportExport(QWidget* parent, int result, const QString& title, const QString& success, bool quiet,
                             const QString& path);
    /// The one message that ends an export that wrote path (none when empty): an information box
    /// with the text, the file named below it.
    static void ReportExported(QWidget* parent, const QString& title, const QString& text, const QString& path);
    /// The 3D printer export's candidate meshes: every mesh of every model in order, as the options
    /// dialog lists them, with the last interior mesh and the last fill mesh (-1 for none).
    struct PrinterCandidates
    {
        QVector<QString> modelLabels;
        QVector<int> modelIndices;
        QVector<QString> meshLabels;
        QVector<int> meshIndices;
        int interiorEntry = -1;
        int fillEntry = -1;
    };
    static PrinterCandidates PrinterCandidatesOf(const QVector<Model>& models);
    template <class Dock>
    Dock* AddDock(const QString& title, const char* objectName, Qt::DockWidgetArea area, Qt::DockWidgetAreas allowed,
                  bool shown);

    std::unique_ptr<Ui::MainWinClass> ui;
    QSharedPointer<Document> m_document;
    LayerDockWidget* m_layerDock = nullptr;
    AnimationDockWidget* m_animationDock = nullptr;
    LabelDockWidget* m_labelDock = nullptr;
    BackgroundDockWidget* m_backgroundDock = nullptr;
    MaterialDockWidget* m_materialDock = nullptr;
    ObjectDockWidget* m_objectDock = nullptr;
    TransformDockWidget* m_transformDock = nullptr;
    ModelLibraryDockWidget* m_modelLibraryDock = nullptr;
    TemplateDockWidget* m_templateDock = nullptr;
    SFXDockWidget* m_sfxDock = nullptr;
    ShelfDockWidget* m_shelfDock = nullptr;
    CartonDockWidget* m_cartonDock = nullptr;
    LumoDockWidget* m_rayTraceDock = nullptr;
    WebLibraryDockWidget* m_webLibraryDock = nullptr;
    LumoRenderWidget* m_rayTracePanel = nullptr;
    LightingEditorDockWidget* m_lightingEditorDock = nullptr;
    /// The point editor of the last editPoints request; kept (hidden after Save or Cancel) until
    /// the next request or another document.
    QPointer<PointEditor> m_pointEditor;
    /// The UV editor of the last editUVs request; it deletes itself when it closes.
    QPointer<UVEditor> m_uvEditor;
    std::array<QAction*, kRecentFileCount> m_recentFileActions{};
    QAction* m_recentFileSeparator = nullptr;
    RenderView* m_renderView = nullptr;
    QActionGroup* m_toolGroup = nullptr;
    QToolBar* m_additionalToolBar = nullptr;
    QAction* m_debugSeparator = nullptr;
    QMenu m_debugMenu;
    QVector<QMetaObject::Connection> m_documentConnections;
    int m_updateState = NoUpdate;
    bool m_firstShowTasks = false;
    bool m_firstShown = false;
    bool m_docksOnScreen = false;
    /// The dock layout restored from the settings, laid out again once the window has its size.
    QByteArray m_restoredState;
    bool m_lightingReleasePosted = false;
    bool m_updateCheckAutomatic = false;
    int m_updateTimeoutMs = 30000;
    std::unique_ptr<UpdateChecker> m_updateChecker;
    Welcome* m_welcome = nullptr;
    int m_artworkRendererType = ArtworkPdfEditor;
    QPointer<QDialog> m_pdfEditor;
    QComboBox* m_qualityBox = nullptr;
    /// Rows of the artwork visibility manager, applied once the outside editor has saved.
    QVector<OptionsListItem> m_visibilityList;
    bool m_visibilityPending = false;
    std::unique_ptr<QTemporaryDir> m_editorCopyFolder;
    // Project commands.
    std::unique_ptr<AIHandler> m_aiHandler;
    bool m_pendingSave = false;
    bool m_pendingSaveAs = false;
    bool m_loadedFromDisk = false;
    /// An edit outside the undo stack since the last save, load or New.
    bool m_uncountedEdit = false;
    bool m_updateGuard = false;
    QVector<uint> m_pendingDuplicates;
    int m_pendingCartonConversion = -1;
    CameraSettings* m_cameraSettings = nullptr;
    // Movie recording.
    QToolButton* m_recordButton = nullptr;
    QTimer* m_recordTimer = nullptr;
    bool m_recordingMovie = false;
    std::unique_ptr<CameraRecording> m_cameraRecording;
    std::unique_ptr<VideoExporter> m_movieExporter;
    // Job sharing: the job between its steps, its private folder and its two requests.
    VantryProtocol::Job m_vantryJob;
    QString m_vantryServer;
    bool m_vantryAnimation = false;
    bool m_vantrySpin = false;
    bool m_vantryStandardRes = true;
    std::unique_ptr<QTemporaryDir> m_vantryFolder;
    QString m_vantryFolderPath;
    QPointer<QNetworkAccessManager> m_vantryVerifyManager;
    QPointer<QNetworkAccessManager> m_vantryUploadManager;
    QPointer<QNetworkReply> m_vantryUploadReply;
    QPointer<QPushButton> m_vantryAbortButton;
    bool m_vantryAborted = false;
    // The augmented-reality upload: the exported file in its private folder and the two requests.
    std::unique_ptr<QTemporaryDir> m_augmentFolder;
    QString m_augmentPath;
    QPointer<QNetworkAccessManager> m_augmentLoginManager;
    QPointer<QNetworkAccessManager> m_augmentUploadManager;
};

} // namespace ka
