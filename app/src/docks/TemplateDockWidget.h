#pragma once

#include "document/Document.h"
#include "model/ModelMetaData.h"

#include <QButtonGroup>
#include <QDockWidget>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>

#include <memory>

class QListWidgetItem;
class Ui_templateDWClass;

namespace ka {

/// \brief The template library: the template kinds installed as ".tpm" files under the shared
/// data folder's "/Templates", by category; a double click opens the kind's dialog on the
/// document through ka::TemplateFactory, and the dialog adds its pack itself.
///
/// The folder is scanned once, when the dock is built.
class TemplateDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    TemplateDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());
    ~TemplateDockWidget() override;

    void SetDocument(const QSharedPointer<Document>& document) { m_document = document; }

    /// Rebuilds the list, after rescanning the templates folder and refilling the categories when asked.
    void UpdateTemplates(bool updateCategories, bool rescan);
    /// Adds the templates of a folder tree to the map (a file read last replaces one of the same name).
    void ScanTemplateFolder(const QString& path, bool collectCategories);
    void FillCategoryCombo();

    /// The translation of a known kind name; other texts unchanged.
    static QString DisplayName(const QString& kind);
    /// The kind name whose translation is text; text itself when none is.
    static QString KindName(const QString& text);

    const QMap<QString, ModelMetaData>& Templates() const { return m_templates; }
    Ui_templateDWClass& Form() { return *m_ui; }

public Q_SLOTS:
    void iconSizeChanged(bool);
    void on_catCombo_currentIndexChanged(int);
    void on_templateListWidget_itemSelectionChanged();
    void on_templateListWidget_itemDoubleClicked(QListWidgetItem*);
    void dockingChanged(Qt::DockWidgetArea area);

private:
    std::unique_ptr<Ui_templateDWClass> m_ui;
    QSharedPointer<Document> m_document;
    QButtonGroup m_iconSizeGroup;
    QString m_templatesFolder;
    QMap<QString, ModelMetaData> m_templates;
    QStringList m_categories;
    bool m_refreshing = false;
};

} // namespace ka
