#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <array>
#include <memory>

class QActionGroup;
class QDockWidget;
class QToolBar;

namespace Ui {
class MainWinClass;
}

namespace ka {

class AnimationDockWidget;
class BackgroundDockWidget;
class CartonDockWidget;
class Document;
class LabelDockWidget;
class LayerDockWidget;
class LightingEditorDockWidget;
class LumoDockWidget;
class MaterialDockWidget;
class ModelLibraryDockWidget;
class ObjectDockWidget;
class RenderView;
class SFXDockWidget;
class ShelfDockWidget;
class TemplateDockWidget;
class TransformDockWidget;

/// \brief The main window: the hub of the shell, holding the open project, the real-time view,
/// the docks and every command.
class MainWin : public QMainWindow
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

    /// Opens a project or imports a model, by the file's suffix.
    void LoadFile(const QString& file);

    int UpdateStateValue() const { return m_updateState; }

    /// tr("untitled.%1") with the branding's project extension.
    QString UntitledFileName() const;

    /// Connects the current document's signals to the window and sets its file path and modified flag.
    void ConnectDocument(const QString& fileName, bool modified);

    /// Shows "MainWin/recentFileList" (at most eight) in the File menu, missing files included.
    void UpdateRecentFileActions();

    /// The first tab sibling of the first visible candidate dock in area that has one, or null.
    QDockWidget* FindDockToTabify(int area) const;

    const QSharedPointer<Document>& CurrentDocument() const { return m_document; }
    RenderView* View() const { return m_renderView; }
    AnimationDockWidget* AnimationDock() const { return m_animationDock; }
    LumoDockWidget* RayTraceDock() const { return m_rayTraceDock; }
    ShelfDockWidget* ShelfDock() const { return m_shelfDock; }
    CartonDockWidget* CartonDock() const { return m_cartonDock; }
    /// The fourteen docks in the Window menu's order.
    QVector<QDockWidget*> Docks() const;
    QActionGroup* ToolGroup() const { return m_toolGroup; }
    QToolBar* AdditionalToolBar() const { return m_additionalToolBar; }
    const std::array<QAction*, kRecentFileCount>& RecentFileActions() const { return m_recentFileActions; }
    QAction* RecentFileSeparator() const { return m_recentFileSeparator; }
    QMenu* DebugMenu() { return &m_debugMenu; }
    QAction* DebugSeparator() const { return m_debugSeparator; }
    const Ui::MainWinClass& Form() const { return *ui; }

public Q_SLOTS:
    void updateStatusMsg(const QString& message, int timeoutMs);

private Q_SLOTS:
    void on_actionExit_triggered();
    void on_actionSelect_All_triggered();
    void on_actionFitToScreen_triggered();
    void on_actionAbout_triggered();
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

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateCentralView();
    void CreateDocks();
    void CreateUndoActions();
    void CreateAdditionalToolBar();
    void CreateRenderOptionActions();
    void BringDockForward(QDockWidget* dock);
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
    LightingEditorDockWidget* m_lightingEditorDock = nullptr;
    std::array<QAction*, kRecentFileCount> m_recentFileActions{};
    QAction* m_recentFileSeparator = nullptr;
    RenderView* m_renderView = nullptr;
    QActionGroup* m_toolGroup = nullptr;
    QToolBar* m_additionalToolBar = nullptr;
    QAction* m_debugSeparator = nullptr;
    QMenu m_debugMenu;
    QVector<QMetaObject::Connection> m_documentConnections;
    int m_updateState = NoUpdate;
};

} // namespace ka
