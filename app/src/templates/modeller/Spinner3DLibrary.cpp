// The shape modeller's library pane: shapes imported from DXF, CF2, PDF and Illustrator files or
// extracted from data files, deleted, and dropped onto the stack as a section.

#include "templates/modeller/Spinner3DTemplate.h"

#include "ui_spinner3DTemplateClass.h"

#include "artwork/PdfDocument.h"
#include "artwork/PdfLayerChoice.h"
#include "artwork/PdfPage.h"
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/ZUNOShapeDropEvent.h"
#include "dialogs/prompt/Prompt.h"
#include "formats/FileUtilities.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/ShapeIcon.h"
#include "templates/ShapeImport.h"
#include "templates/ShapeLibrary.h"
#include "templates/modeller/Spinner3DScene.h"
#include "templates/modeller/Spinner3DShapeEditor.h"
#include "templates/turned/Spinner3DObject.h"
#include "templates/turned/SpinnerShapeInfo.h"
#include "templates/turned/SpinnerShapeWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMimeData>
#include <QSettings>

namespace ka {

namespace {

bool AskOverwrite(QWidget* parent)
{
    return Prompt::Question(parent, Spinner3DTemplate::tr("Shape Overwrite Warning"),
                            Spinner3DTemplate::tr("A shape of the same name already exists.\n\nWould you like to overwrite?"),
                            PromptButton::Yes | PromptButton::No, PromptButton::No)
           == PromptButton::Yes;
}

/// The outline lines of a stored section: its own lines, or the x-z lines through its points.
QVector<QLineF> SectionLines(const SpinnerShapeInfo& record)
{
    if (!record.path.isEmpty())
        return record.path;
    QVector<QLineF> lines;
    for (int i = 1; i < record.path3D.size(); ++i)
        lines.append(QLineF(record.path3D[i - 1].x(), record.path3D[i - 1].z(), record.path3D[i].x(), record.path3D[i].z()));
    return lines;
}

} // namespace

bool Spinner3DTemplate::InsideShapesFolder(const QString& path) const
{
    return InsideFolder(path, m_shapesFolder);
}

// ---------------------------------------------------------------------------------------------
// Import

void Spinner3DTemplate::on_addShapeButton_clicked()
{
    const QString filter = MakeFileDialogFilter({tr("DXF Line Data (*.dxf)"), tr("CFF2 Line data (*.cf2)"),
                                                 tr("PDF Line data (*.pdf)"), tr("Illustrator PDF data (*.ai)")});
    const QStringList files = Prompt::OpenFileNames(this, tr("Import DXF Shape Data"),
                                                    FolderSetting("lastimportfolder", QString()), filter);
    if (files.isEmpty())
        return;
    StoreFolderSetting("lastimportfolder", files.first());
    for (const QString& file : files) {
        if (file.isEmpty())
            continue;
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == QLatin1String("dxf"))
            ImportDxfShape(file, m_shapesFolder);
        else if (suffix == QLatin1String("cf2"))
            ImportCf2Shape(file, m_shapesFolder);
        else if (suffix == QLatin1String("pdf") || suffix == QLatin1String("ai"))
            ImportPdfShapes(file);
    }
    RefreshLibraryList(true);
}

int Spinner3DTemplate::ImportPdfShapes(const QString& file)
{
    QVector<PdfPage::ColouredPath> paths;
    try {
        // Illustrator files are read when they are PDF inside; the others say so.
        const QSharedPointer<PdfDocument> document = PdfDocument::Open(file);
        const QSharedPointer<PdfPage> page = PdfPage::Get(document, 1);
        if (!page)
            throw Exception(tr("Unable to load file"));
        QVector<int> selected;
        if (!ChoosePdfLineLayers(document, this, &selected))
            return 0;
        paths = PdfPage::ExtractPaths(page, selected);
    } catch (const Exception& error) {
        Prompt::Warning(this, tr("PDF/AI Import Error"),
                        tr("Unable to load file %1.  %2").arg(QFileInfo(file).fileName(), error.Message()));
        return 0;
    }
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [](const PdfPage::ColouredPath& p) { return p.lines.isEmpty(); }),
                paths.end());
    if (paths.isEmpty()) {
        Prompt::Warning(this, tr("PDF/AI Import Error"),
                        tr("The importer was unable to find any valid line, polyline or spline data in the layer %1.")
                            .arg(QFileInfo(file).fileName()));
        return 0;
    }
    const QString base = QFileInfo(file).completeBaseName();
    int written = 0;
    for (int i = 0; i < paths.size(); ++i) {
        const QString name = paths.size() > 1 ? base + QString::number(i) : base;
        bool declined = false;
        // PDF space runs down the page: flipped, the outline is the one seen on the page.
        QVector<QLineF> lines;
        for (const QLineF& l : paths[i].lines)
            lines.append(QLineF(l.x1(), -l.y1(), l.x2(), -l.y2()));
        if (!SaveImportedOutline({lines}, name, m_shapesFolder, &declined).isEmpty())
            ++written;
        if (declined)
            break;
    }
    return written;
}

// ---------------------------------------------------------------------------------------------
// Extraction

void Spinner3DTemplate::on_extractShapeButton_clicked()
{
    ExtractShapes();
}

int Spinner3DTemplate::ExtractShapes()
{
    const QString path = Prompt::OpenFileName(
        this, tr("Extract Shape Data"),
        FolderSetting("lastextractfolder", SharedDataFolder() + QStringLiteral("/Templates/Data")),
        tr("Shape Modeller Data Files (*.std)"));
    if (path.isEmpty())
        return 0;
    StoreFolderSetting("lastextractfolder", path);
    SpinnerShapeWriter writer;
    try {
        LoadSingleObject(path, writer);
    } catch (const Exception&) {
        writer.data.clear();
    }
    const QString base = QFileInfo(path).baseName().left(10);
    int written = 0;
    bool overwriteAll = false;
    for (int i = 0; i < writer.data.size(); ++i) {
        const SpinnerShapeInfo& record = writer.data[i];
        const QString name = base + QString::number(i);
        if (!IsSafeShapeName(name))
            continue;
        try {
            Spinner3DObject::CheckOutline(record.path3D);
        } catch (const Exception&) {
            continue;
        }
        const QString file = m_shapesFolder + QLatin1Char('/') + name + QStringLiteral(".shp");
        if (QFileInfo::exists(file) && !overwriteAll) {
            if (!AskOverwrite(this))
                continue;
            overwriteAll = true;
        }
        Shape shape;
        shape.type = record.shapeType;
        shape.painterPath = SectionLines(record);
        shape.path3D = record.path3D;
        shape.centrePoint = record.centrePoint;
        shape.centrePoint3D = record.centrePoint3D;
        shape.isPath3D = record.isPath3D;
        shape.editPath = record.editPath;
        shape.resetPath = record.resetPath;
        shape.filename = file;
        shape.name = name;
        RenderShapeIcon(shape);
        try {
            SaveSingleObject(file, shape, {}, 4);
        } catch (const Exception&) {
            continue;
        }
        ++written;
    }
    RefreshLibraryList(true);
    if (written == 0)
        Prompt::Warning(this, tr("Shape Extraction Error"), tr("Error: Failed to extract shapes from %1").arg(path));
    else
        Prompt::Warning(this, tr("Shape Extract Success"), tr("%1 shapes created").arg(written));
    return written;
}

// ---------------------------------------------------------------------------------------------
// Deleting

void Spinner3DTemplate::on_removeShapeButton_clicked()
{
    if (m_suppress)
        return;
    // The files the entries were listed from, never paths made of the names stored inside them.
    if (ka::DeleteSelectedShapes(this, ui->shapesListWidget->selectedItems(), kLibraryPathRole, m_shapesFolder))
        RefreshLibraryList(true);
}

// ---------------------------------------------------------------------------------------------
// The shape editor

void Spinner3DTemplate::on_editShapeButton_clicked()
{
    const QVector<int> selection = Selection();
    if (selection.isEmpty()) {
        m_scene->update();
        return;
    }
    // The accepted outline is one step of the modeller's history, as every other change of a section.
    Guarded(tr("Edit Shape"), [&] {
        BeginUndoRecord(tr("Edit Shape"), KindStructure);
        Spinner3DShapeEditor editor(m_document, m_shapes[selection.first()], this);
        const bool accepted = Prompt::Exec(editor) == QDialog::Accepted;
        RefreshLibraryList(true);
        if (accepted) {
            RefreshShapeDivisions(0, true);
            RefreshPreview();
            m_scene->UpdateLinks();
        }
        EndUndoRecord();
    });
    m_scene->update();
}

// ---------------------------------------------------------------------------------------------
// Dropping a library shape onto the stack

bool Spinner3DTemplate::event(QEvent* event)
{
    if (event->type() == QEvent::Type(ZUNOShapeDropEventType)) {
        const auto* drop = static_cast<const ZUNOShapeDropEvent*>(event);
        AddShapeToModel(drop->Position(), drop->Segment(), drop->Text(), drop->AtEnd(), drop->Parameter());
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool Spinner3DTemplate::AddShapeToModel(const QPointF& position, int index, const QString& text, bool replace,
                                        float fraction)
{
    // Drops may come from any program: only a shape payload naming a file inside the library is
    // read, and anything else does nothing at all.
    const QString path = ZUNOShapeDropEvent::ShapePath(text);
    if (path.isEmpty() || QFileInfo(path).suffix() != QLatin1String("shp") || !InsideShapesFolder(path))
        return false;
    if (!QFileInfo(path).isFile()) {
        Prompt::Warning(this, tr("Drop Shape Error"),
                        tr("Could not load the dropped shape: %1 on disk.\n\nFile does not exist.").arg(path));
        return false;
    }
    if (index < 0 || index + 1 >= m_shapes.size())
        return false;
    Shape shape;
    try {
        LoadSingleObject(path, shape);
        Spinner3DObject::CheckOutline(shape.path3D);
    } catch (const Exception& error) {
        Prompt::Warning(this, tr("Drop Shape Error"),
                        tr("The shape \"%1\" cannot be used: %2").arg(QFileInfo(path).completeBaseName(), error.Message()));
        return false;
    }

    return Guarded(tr("Drop Shape Error"), [&] {
        BeginUndoRecord(tr("Add shape to model"), KindStructure);
        const int target = replace ? (fraction <= 0.025f ? index : index + 1) : index + 1;
        const QVector3D a = m_shapes[index]->centre;
        const QVector3D b = m_shapes[index + 1]->centre;
        const QVector3D centre = replace ? m_shapes[target]->centre : a + fraction * (b - a);
        const float height = replace ? m_shapes[target]->verticalPosition : float(position.y());
        auto* section = new Spinner3DObject(shape.path3D, centre, QFileInfo(path).completeBaseName(), nullptr, height);
        section->SetPath(DivisionSteps());
        for (Spinner3DObject* s : qAsConst(m_shapes))
            s->selected = false;
        section->selected = true;
        for (Spinner3DObject* s : qAsConst(m_shapes))
            if (s->scene() == m_scene)
                m_scene->removeItem(s);
        m_scene->ClearShapes();
        if (replace) {
            // The join that left the replaced section goes on from the new one.
            Spinner3DObject* old = m_shapes[target];
            section->isSplitPoint = old->isSplitPoint;
            m_shapes[target] = section;
            delete old;
        } else {
            m_shapes.insert(target, section);
        }
        RefreshShapeDivisions(0, true);
        CreateLayout();
        RefreshPreview();
        EndUndoRecord();
        UpdateButtons();
    });
}

} // namespace ka
