#include "templates/ShapeLibrary.h"

#include "common/SharedDataFolder.h"
#include "common/ZUNOShapeDropEvent.h"
#include "dialogs/prompt/Prompt.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/ShapeListWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMimeData>
#include <QSet>

namespace ka {

namespace {

void LoadFolder(const QString& folder, QMap<QString, Shape>& library, QSet<QString>& visited)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.shp")},
                                   QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            LoadFolder(entry.absoluteFilePath(), library, visited);
            continue;
        }
        if (entry.suffix() != QLatin1String("shp"))
            continue;
        Shape shape;
        try {
            LoadSingleObject(entry.absoluteFilePath(), shape);
        } catch (const Exception&) {
            // A damaged file is left out; the rest of the library is still listed.
            continue;
        }
        shape.filename = entry.absoluteFilePath();
        library.insert(shape.name, shape);
    }
}

bool Inside(const QString& path, const QString& folder)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !file.isEmpty() && !root.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

} // namespace

QString ShapesFolder()
{
    const QString folder = SharedDataFolder() + QLatin1String("/Shapes");
    QDir().mkpath(folder);
    return folder;
}

void LoadShapeFolder(const QString& folder, QMap<QString, Shape>& library)
{
    QSet<QString> visited;
    LoadFolder(folder, library, visited);
}

QString AcceptedShapeDropPath(const QMimeData* data, const QObject* source, const QString& shapesFolder)
{
    if (!data || !data->hasText())
        return {};
    const QString path = ZUNOShapeDropEvent::ShapePath(data->text());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.suffix() != QLatin1String("shp"))
        return {};
    const bool ourList = qobject_cast<const ShapeListWidget*>(source) != nullptr;
    if (!ourList && !Inside(path, shapesFolder))
        return {};
    return path;
}

bool InsideFolder(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(path);
    const QString parent = info.absoluteDir().canonicalPath();
    if (root.isEmpty() || parent.isEmpty())
        return false;
    // A file that does not exist yet is judged by its folder.
    const QString target = info.exists() ? info.canonicalFilePath() : parent + QLatin1Char('/') + info.fileName();
    return target.startsWith(root + QLatin1Char('/'));
}

void RemoveShapeFiles(QWidget* parent, const QStringList& paths, const QString& shapesFolder)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("QApplication", text); };
    for (const QString& path : paths) {
        if (path.isEmpty() || !QFileInfo::exists(path) || !InsideFolder(path, shapesFolder)) {
            Prompt::Warning(parent, tr("Shape Deletion Error"), tr("Cannot find the selected file %1 on disk.").arg(path));
            continue;
        }
        QFile::remove(path);
        if (QFileInfo::exists(path))
            Prompt::Warning(parent, tr("Shape Deletion Error"),
                            tr("Unable to remove the selected file %1. The file may be locaked or in use by another "
                               "process.")
                                .arg(path));
    }
}

bool DeleteSelectedShapes(QWidget* parent, const QList<QListWidgetItem*>& selected, int pathRole,
                          const QString& shapesFolder)
{
    if (selected.isEmpty())
        return false;
    const auto tr = [](const char* text) { return QCoreApplication::translate("QApplication", text); };
    if (Prompt::Warning(parent, tr("Shape Deletion Warning"),
                        tr("Are you sure you want to delete the selected %1 shapes? This action cannot be undone.")
                            .arg(selected.size()),
                        PromptButton::Yes | PromptButton::No, PromptButton::No)
        != PromptButton::Yes)
        return false;
    QStringList paths;
    for (const QListWidgetItem* item : selected)
        paths << item->data(pathRole).toString();
    RemoveShapeFiles(parent, paths, shapesFolder);
    return true;
}

} // namespace ka
