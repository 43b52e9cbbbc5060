// The bottle's data files (.btd: the outline as a single-object archive) and the import of an
// outline from a DXF or CF2 drawing.

#include "templates/turned/BottleTemplate.h"

#include "ui_bottleTemplateClass.h"

#include "common/AppGlobals.h"
#include "dialogs/ModelUnits.h"
#include "dialogs/prompt/Prompt.h"
#include "geometry/Cf2Reader.h"
#include "geometry/DxfImporter.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/TemplateCmdStack.h"
#include "templates/turned/BottleScene.h"
#include "templates/turned/BottleStoreCommand.h"
#include "templates/turned/DrawPointWriter.h"
#include "view/MatPreview.h"

#include <QFileInfo>
#include <QSettings>
#include <QUndoStack>
#include <QVector2D>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Reads the folder StoreFolder last wrote under the same key; both must build the key with the
// same prefix. The fallback serves when there are no settings or the key was never written.
QString StartFolder(const char* key, const QString& fallback)
{
    QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(QStringLiteral("BottleTemple/") + QLatin1String(key), fallback).toString()
                    : fallback;
}

// Takes the path of a file and keeps only its folder: for /work/a.btd it stores /work. Without
// settings nothing is remembered.
void StoreFolder(const char* key, const QString& path)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(QStringLiteral("BottleTemple/") + QLatin1String(key), QFileInfo(path).absolutePath());
}

QString ImportErrorText()
{
    return BottleTemplate::tr("The importer was unable to find any valid line, polyline or spline data in the dxf "
                              "file. \n\nNo data was imported.");
}

} // namespace

void BottleTemplate::on_saveDataButton_clicked()
{
    const QString path = Prompt::SaveFileName(this, tr("Save Bottle Data"), StartFolder("lastsavefolder", m_templateFolder),
                                              tr("Bottle Template Data Files (*.btd)"));
    if (path.isEmpty())
        return;
    // Stored before the save is tried, so the folder is remembered even if writing fails.
    StoreFolder("lastsavefolder", path);
    SaveData(path);
}

// Writes the scene's current points without asking for a path, so it can run apart from the
// button. A failure is shown to the user here; the caller only learns of it through false.
bool BottleTemplate::SaveData(const QString& path)
{
    DrawPointWriter record;
    record.SetPoints(m_scene->Points());
    try {
        SaveSingleObject(path, record, {}, 4);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Save Bottle Data"), e.Message());
        return false;
    }
    return true;
}

void BottleTemplate::on_loadDataButton_clicked()
{
    const QString path = Prompt::OpenFileName(this, tr("Load Bottle Data"), StartFolder("lastopenfolder", m_templateFolder),
                                              tr("Bottle Template Data Files (*.btd)"));
    if (path.isEmpty())
        return;
    StoreFolder("lastopenfolder", path);
    // The file's profile takes the place of the drawn one and its undo history: asked as Import
    // asks, and Return keeps the drawing.
    if (!HoldsNoUserOutline()
        && Prompt::Warning(this, tr("Data Overwrite Warning"),
                           tr("Loading a file will replace the profile in your spin scene and its undo history.\n\n"
                              "Are you sure you want to continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return;
    LoadData(path);
}

// Replaces the outline without asking; the question about overwriting belongs to the button's
// handler. The result is false, after a warning, when the file cannot be read, is empty or holds
// too many points, and the steps that reset the editor are then skipped.
bool BottleTemplate::LoadData(const QString& path)
{
    repaint();
    if (m_preview)
        m_preview->update();
    ui->statusLabel->setText(tr("Loading file. Please wait..."));
    // Loading blocks the event loop, so the label is painted at once; an ordinary update would
    // show the text only after the work was done. Each way out clears it again.
    ui->statusLabel->repaint();
    DrawPointWriter record;
    try {
        LoadSingleObject(path, record);
        if (record.data.isEmpty()) {
            ui->statusLabel->setText(QString());
            Prompt::Warning(this, tr("Load Bottle Data"),
                            tr("%1 holds no profile points: nothing was loaded.").arg(QFileInfo(path).fileName()));
            return false;
        }
        // Thrown rather than reported on the spot, so that the catch below clears the label and
        // warns as for a file that cannot be read. Exactly kMaxFilePoints points are still
        // accepted.
        if (record.data.size() > BottleScene::kMaxFilePoints)
            throw Exception(tr("The outline holds %1 points; a bottle data file holds at most %2.")
                                .arg(record.data.size())
                                .arg(BottleScene::kMaxFilePoints),
                            0);
        // Checked and refused whole before the shown outline is replaced.
        m_scene->RestorePoints(record);
    } catch (const Exception& e) {
        ui->statusLabel->setText(QString());
        Prompt::Warning(this, tr("Load Bottle Data"), e.Message());
        return false;
    }
    // From here the load has succeeded. The pending object goes only now, so a refused file leaves
    // it as it was.
    delete m_pending;
    m_pending = nullptr;
    m_scene->SetMode(BottleScene::ModeSelect);
    ui->editorGraphicsView->setCursor(m_selectCursor);
    ShowProfile();
    ui->selectButton->setChecked(true);
    ui->statusLabel->setText(QString());
    // The recorded steps belong to the outline just replaced, so they go before UpdateButtons
    // runs.
    m_commands->Stack()->clear();
    UpdateButtons();
    return true;
}

// Chooses the reader by the file's suffix, in either case. Another suffix gives an empty list,
// which ImportProfile reports as a drawing without usable data. Only the DXF branch fills in
// warning, and a reader's exception passes through to the caller.
QVector<QPointF> BottleTemplate::ReadDrawingPoints(const QString& path, QString* warning)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QVector<QPointF> points;
    if (suffix == QLatin1String("dxf")) {
        DxfImporter importer;
        // Joined into one chain: a drawing's entities come in any order and direction.
        importer.ReadFile(path, true, true, nullptr);
        points = importer.Points();
        if (warning)
            *warning = importer.JoinWarning();
    } else if (suffix == QLatin1String("cf2")) {
        const Cf2Reader reader(path);
        QVector<QLineF> cuts, creases;
        reader.GetLines(cuts, creases);
        // Only the cuts form the outline, in the order the reader gives them. A start point within
        // 1e-12 of the last point on both axes is left out: lines (0,0)-(5,0) and (5,0)-(5,8) give
        // three points, not four. Across a gap both ends are kept, which links them. Testing i ==
        // 0 first keeps last() from being called on an empty list.
        for (int i = 0; i < cuts.size(); ++i) {
            const QLineF& l = cuts[i];
            if (i == 0 || std::fabs(l.p1().x() - points.last().x()) > 1e-12 ||
                std::fabs(l.p1().y() - points.last().y()) > 1e-12)
                points.append(l.p1());
            points.append(l.p2());
        }
        // The reader turns drawings upside down for the y-down die-line editors, within the
        // drawing's own extent; the profile scene has y up, so it is turned back.
        if (!points.isEmpty()) {
            double minY = points.first().y(), maxY = minY;
            for (const QPointF& p : qAsConst(points)) {
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
            // Reflects y within the extent: with y from 10 to 50, a point at 20 moves to 40 and
            // the ends change places.
            for (QPointF& p : points)
                p.setY(minY + maxY - p.y());
        }
    }
    return points;
}

// Makes the outline run from its lower end to its higher one, gives both ends the same x and moves
// the first point to the origin. For example (10,0), (30,40), (20,80) gets a corner at (20,0) in
// front and becomes (0,0), (-10,0), (10,40), (0,80). Two points or fewer give an empty list.
QVector<QPointF> BottleTemplate::OrientImportedProfile(QVector<QPointF> points)
{
    if (points.size() <= 2)
        return {};
    if (points.first().y() > points.last().y())
        std::reverse(points.begin(), points.end());
    // Copies, since prepend and append may move the list's storage. The added corner keeps the
    // height of its own end and takes the x of the other, larger one.
    const QPointF f = points.first(), l = points.last();
    if (f.x() < l.x())
        points.prepend(QPointF(l.x(), f.y()));
    else if (f.x() > l.x())
        points.append(QPointF(f.x(), l.y()));
    // Taken before the loop: subtracting points.first() itself would turn it to zero on the first
    // pass and leave the rest unmoved.
    const QPointF origin(double(float(points.first().x())), double(float(points.first().y())));
    for (QPointF& p : points)
        p -= origin;
    return points;
}

// Puts the bulk of the outline at negative x. With four points, three on the right flip it, while
// two do not, as a tie stays. It relies on OrientImportedProfile having set the origin first.
QVector<QPointF> BottleTemplate::MirrorImportedProfile(QVector<QPointF> points)
{
    const int right = int(std::count_if(points.cbegin(), points.cend(), [](const QPointF& p) { return p.x() > 0.0; }));
    if (2 * right > points.size())
        for (QPointF& p : points)
            p.setX(-p.x());
    return points;
}

void BottleTemplate::on_importButton_clicked()
{
    const QString path = Prompt::OpenFileName(this, tr("Import DXF Line Data"), StartFolder("lastimportfolder", m_templateFolder),
                                              tr("DXF Line Data (*.dxf *.cf2)"));
    if (path.isEmpty())
        return;
    StoreFolder("lastimportfolder", path);
    ImportProfile(path);
}

bool BottleTemplate::ImportProfile(const QString& path)
{
    if (!HoldsNoUserOutline() &&
        Prompt::Warning(this, tr("Data Overwrite Warning"),
                        tr("Importing a dxf will overwrite the current data in your spin scene.\n\nAre you sure you "
                           "want to continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return false;

    // The drawing is read and checked before anything of the current profile is given up.
    QVector<QPointF> points;
    QString joinWarning;
    try {
        points = ReadDrawingPoints(path, &joinWarning);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("DXF Import Error"), e.Message() + QStringLiteral("\n\n") + tr("No data was imported."));
        return false;
    }
    // The same limit as in OrientImportedProfile, tested early so that the units dialog is not
    // opened for a drawing that cannot be used.
    if (points.size() <= 2) {
        Prompt::Warning(this, tr("DXF Import Error"), ImportErrorText());
        return false;
    }
    // The longest joined line is imported; what did not join is named, never dropped silently.
    if (!joinWarning.isEmpty())
        Prompt::Warning(this, tr("DXF Import Warning"), joinWarning);

    QVector<QVector2D> corners;
    for (const QPointF& p : qAsConst(points))
        corners.append(QVector2D(p));
    // The units dialog is given the extent of the drawing as read, before any scaling.
    AABoundingBox box;
    box.AddPoints(corners, 0, corners.size());
    ModelUnits units(box, 1, this);
    // Cancelling the dialog does not stop the import; it goes on with the factor for code 0.
    const int code = Prompt::Exec(units) == QDialog::Accepted ? units.BaseUnits() : 0;
    const double factor = ModelUnits::ModelUnitFactor(code);

    repaint();
    if (m_preview)
        m_preview->update();
    ui->statusLabel->setText(tr("Importing file. Please wait..."));
    ui->statusLabel->repaint();
    if (factor != 1.0)
        for (QPointF& p : points)
            p *= factor;
    points = MirrorImportedProfile(OrientImportedProfile(points));
    // Still ahead of the reset, so leaving here keeps the current profile.
    if (points.size() < 2) {
        ui->statusLabel->setText(QString());
        Prompt::Warning(this, tr("DXF Import Error"), ImportErrorText());
        return false;
    }

    Reset();
    // The drawing replaces the default outline the reset brought back.
    m_scene->Reset();
    // Starts at 1 because the first point is the origin after orienting and is not added. The
    // others are raised by 50 as they enter the scene: (-10,0) is added as (-10,50).
    for (int i = 1; i < points.size(); ++i)
        m_scene->AddPoint(float(points[i].x()), float(points[i].y() + 50.0), 0.0f, DrawType::Line);
    m_scene->SetMode(BottleScene::ModeSelect);
    ui->editorGraphicsView->setCursor(m_selectCursor);
    ShowProfile();
    ui->statusLabel->setText(QString());
    ui->selectButton->setChecked(true);
    UpdateButtons();
    return true;
}

} // namespace ka
