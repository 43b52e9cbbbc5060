#pragma once

#include "document/Document.h"
#include "scene/Environment.h"

#include "ui_lightingDW.h"

#include <QColor>
#include <QDockWidget>
#include <QFileInfo>
#include <QList>
#include <QSharedPointer>
#include <QSize>
#include <QString>

class QUndoCommand;

namespace ka {

/// \brief "Backgrounds": what is drawn behind the scene (a two-colour gradient, a dynamic
/// background from a ".bkg" package, or the environment map), the saved colour sets (".bcs") and
/// the default background of new projects.
///
/// Every change to the project is an undoable command on the program's stack; what the controls
/// show always comes from the bound document. The dock keeps only the library listings and the
/// environment that was current before a dynamic background replaced it.
class BackgroundDockWidget : public QDockWidget, public Ui_lightingDWClass
{
    Q_OBJECT
public:
    BackgroundDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                         Qt::WindowFlags flags = Qt::WindowFlags());

    void SetDocument(const QSharedPointer<Document>& document);

    const QString& BackgroundsFolder() const { return m_backgroundsFolder; }
    const QString& RememberedEnvironmentName() const { return m_rememberedEnvironmentName; }

    void FillColorSets(const QString& name);
    /// Selects the first saved set in listing order whose colours equal top and bottom and returns
    /// its name, else selects and returns "Custom".
    QString SelectMatchingColorSet(const QColor& top, const QColor& bottom);
    void ApplyColorSet();
    void FillDynamicBackgrounds(const QString& name);
    void ApplyDynamicBackground();
    void ClearDynamicBackground();
    void UpdateControls();
    /// The main window's central widget as (right - left, bottom - top); (-1, -1) outside a window.
    QSize CentralViewSize() const;

private Q_SLOTS:
    void on_colorRadioButton_clicked();
    void on_dynamicRadioButton_clicked();
    void on_environmentRadioButton_clicked();
    void on_TopColorWidget_colorChanged();
    void on_BottomColorWidget_colorChanged();
    void BackgroundColourChanged();
    void BackgroundImageAlignmentChanged();
    void on_alignmentComboBox_currentIndexChanged(int index);
    void on_fitImageCheckBox_toggled(bool checked);
    void on_lockCheckBox_toggled(bool checked);
    void on_dynamicBackComboBox_currentIndexChanged(int index);
    void on_dbNewButton_clicked();
    void on_dbEditButton_clicked();
    void on_dbDelButton_clicked();
    void on_colorSetCombo_currentIndexChanged(int index);
    void on_saveColorSetButton_clicked();
    void on_delColorSetButton_clicked();
    void on_setBackDefaultButton_clicked();

private:
    void SetColourLabels();
    void SwatchChanged(int which, ColorWidget* swatch, const QColor& documentColour);
    void ListDynamicBackgroundFiles();
    void ListColorSetFiles();
    bool ShowsNamedDynamicBackground() const;
    /// Reloads the environment that was current before a dynamic background brought its own.
    void RestoreRememberedEnvironment();
    void OpenBackgroundEditor(const QString& path, bool createNew, const QString& select);
    void Push(QUndoCommand* command);
    void BeginMacro(const QString& text);
    void EndMacro();
    /// The file of item name with suffix in folder, or empty (after telling the user) when the name
    /// could reach outside the folder.
    QString LibraryPath(const QString& folder, const QString& name, const QString& suffix) const;
    /// Reads a library file; a damaged one is reported and false returned, nothing else changes.
    template <typename T>
    bool ReadLibraryFile(const QString& path, T& record) const;

    QSharedPointer<Document> m_document;
    bool m_updating = false;
    bool m_programmaticChange = false;
    QString m_backgroundsFolder;
    QList<QFileInfo> m_dynamicBackgroundFiles;
    QList<QFileInfo> m_colorSetFiles;
    QString m_none;
    QString m_custom;
    QString m_rememberedEnvironmentName;
    Environment m_rememberedEnvironment;
    QString m_customColorSet;
    QString m_newColorSet;
};

} // namespace ka
