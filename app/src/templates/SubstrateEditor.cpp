/*
 * Lets the user pick a front, back and side material from the library's .mat files and writes the
 * result as a .sub file. The constructor scans the library, fills the three combos and selects the
 * substrate's own materials; one that the library lacks is set aside with its name, so that
 * previews and saving can still use it. Saving resolves each combo text back to a full material
 * and builds a new Substrate, so the one passed in is only read. The window is accepted only after
 * the file is found on disk.
 */
#include "templates/SubstrateEditor.h"

#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "dialogs/SaveAs.h"
#include "formats/io/FileNameEscapes.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "templates/Substrate.h"

#include "ui_SubstrateEditor.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace ka {

namespace {
constexpr int kSubstratePreviewIcon = 48;
}

SubstrateEditor::SubstrateEditor(Substrate* substrate, const QString& name, bool allowSave)
    : QDialog(nullptr)
    , ui(std::make_unique<Ui::substrateEditorClass>())
    , m_substrate(substrate)
    , m_name(name)
    , m_allowSave(allowSave)
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    ui->saveButton->setEnabled(m_allowSave);

    const bool inches = SystemUnits() == UnitInches;
    if (inches)
        ui->thicknessSpinBox->setSingleStep(0.1);
    ui->thicknessSpinBox->setSuffix(inches ? tr(" in") : tr(" mm"));

    m_materialsFolder = SharedDataFolder() + QStringLiteral("/Materials");
    m_substratesFolder = SharedDataFolder() + QStringLiteral("/Substrates");
    // Must come before the combos are filled, because their entries are the keys of m_library, in
    // the map's sorted order.
    ScanLibrary();

    for (QComboBox* combo : {ui->frontCombo, ui->backCombo, ui->sideCombo}) {
        // setupUi has already connected the slots by name, so filling the combo without the
        // blocker would refresh a preview for a passing index.
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (auto it = m_library.cbegin(); it != m_library.cend(); ++it)
            combo->addItem(it.key());
    }
    SelectFace(ui->frontCombo, m_substrate->frontMaterial, m_keptFront);
    SelectFace(ui->backCombo, m_substrate->backMaterial, m_keptBack);
    SelectFace(ui->sideCombo, m_substrate->sideMaterial, m_keptSide);
    // SelectFace blocks the combo's signals, so the first previews have to be drawn by hand.
    ShowPreview(ui->frontCombo, ui->frontPreview, m_keptFront, ui->frontCombo->currentIndex());
    ShowPreview(ui->backCombo, ui->backPreview, m_keptBack, ui->backCombo->currentIndex());
    ShowPreview(ui->sideCombo, ui->sidePreview, m_keptSide, ui->sideCombo->currentIndex());

    ui->sideCheckBox->setChecked(m_substrate->useBackForSide);
    ui->sideGroup->setEnabled(!ui->sideCheckBox->isChecked());
    ui->thicknessSpinBox->SetMetricValue(double(m_substrate->thickness));
}

SubstrateEditor::~SubstrateEditor() = default;

QString SubstrateEditor::SubstratePath(const QString& encodedName) const
{
    return m_substratesFolder + QLatin1Char('/') + encodedName + QStringLiteral(".sub");
}

// Entries are keyed by material name and not by path: two files in different subfolders with the
// same name share one entry, and the one read later stays. The suffix test is case-sensitive, so
// "Board.MAT" is passed over.
void SubstrateEditor::ScanLibrary()
{
    m_library.clear();
    if (!QFileInfo(m_materialsFolder).isDir())
        return;
    QDirIterator it(m_materialsFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().suffix() != QLatin1String("mat"))
            continue;
        MaterialMetaData meta(path);
        try {
            LoadMetaData(path, meta);
        } catch (const Exception&) {
            continue; // an unreadable library file is left out of the lists
        }
        m_library.insert(meta.name, meta);
    }
}

// A name found in the library leaves kept empty, and saving then loads the library's file instead
// of the substrate's copy. A name not found is appended after the sorted entries and its material
// is kept.
void SubstrateEditor::SelectFace(QComboBox* combo, const Material& material, KeptMaterial& kept)
{
    const QSignalBlocker blocker(combo);
    int index = combo->findText(material.Name(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        kept.name = material.Name();
        kept.material = material;
        combo->addItem(material.Name());
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

// Serves both the chosen and the merely highlighted entry, which is why the index is passed in.
// The kept material is tried first; a text known to neither source gives a null icon and clears
// the picture.
void SubstrateEditor::ShowPreview(QComboBox* combo, QLabel* preview, const KeptMaterial& kept, int index)
{
    const QString text = combo->itemText(index);
    QIcon icon;
    if (!kept.name.isEmpty() && text == kept.name)
        icon = kept.material.Icon();
    else if (m_library.contains(text))
        icon = m_library.value(text).icon;
    preview->setPixmap(icon.pixmap(kSubstratePreviewIcon, kSubstratePreviewIcon));
}

void SubstrateEditor::on_frontCombo_currentIndexChanged(int index)
{
    ShowPreview(ui->frontCombo, ui->frontPreview, m_keptFront, index);
}

void SubstrateEditor::on_backCombo_currentIndexChanged(int index)
{
    ShowPreview(ui->backCombo, ui->backPreview, m_keptBack, index);
}

void SubstrateEditor::on_sideCombo_currentIndexChanged(int index)
{
    ShowPreview(ui->sideCombo, ui->sidePreview, m_keptSide, index);
}

void SubstrateEditor::on_frontCombo_highlighted(int index)
{
    ShowPreview(ui->frontCombo, ui->frontPreview, m_keptFront, index);
}

void SubstrateEditor::on_backCombo_highlighted(int index)
{
    ShowPreview(ui->backCombo, ui->backPreview, m_keptBack, index);
}

void SubstrateEditor::on_sideCombo_highlighted(int index)
{
    ShowPreview(ui->sideCombo, ui->sidePreview, m_keptSide, index);
}

void SubstrateEditor::on_sideCheckBox_stateChanged(int)
{
    ui->sideGroup->setEnabled(!ui->sideCheckBox->isChecked());
}

// The kept material is returned only while its name is still the one chosen. Otherwise the path is
// put together from the entry's category and name, as in "/Materials/General/New Material.mat" for
// a text the library lacks. If that file does not exist, the result is the kept material or, with
// none kept, a default one.
Material SubstrateEditor::ResolveFace(QComboBox* combo, const KeptMaterial& kept) const
{
    Material material = kept.name.isEmpty() ? Material() : kept.material;
    const QString text = combo->currentText();
    if (!kept.name.isEmpty() && text == kept.name)
        return material;
    MaterialMetaData meta;
    meta.name = tr("New Material");
    meta.category = tr("General");
    if (m_library.contains(text))
        meta = m_library.value(text);
    const QString path = m_materialsFolder + QLatin1Char('/') + meta.category + QLatin1Char('/') + meta.name
        + QStringLiteral(".mat");
    if (QFileInfo::exists(path))
        LoadSingleObject(path, material);
    return material;
}

// Returns true only when the file exists afterwards. An exception from loading a face is reported
// in the same way as a failed write, since both happen inside the try block.
bool SubstrateEditor::SaveUnder(const QString& name)
{
    const QString title = tr("Substrate Write Error");
    // A substrate without a name would be the hidden file ".sub", which no list shows.
    if (name.trimmed().isEmpty()) {
        Prompt::Warning(this, tr("Substrate Name Error"), tr("Please specify a valid name for the substrate."));
        return false;
    }
    const QString encoded = EncodeFileNameCharacters(name);
    const QString path = SubstratePath(encoded);
    try {
        const Material front = ResolveFace(ui->frontCombo, m_keptFront);
        const Material back = ResolveFace(ui->backCombo, m_keptBack);
        // With the box ticked the side is stored as a copy of the back, and the side combo is not
        // consulted.
        const Material side = ui->sideCheckBox->isChecked() ? back : ResolveFace(ui->sideCombo, m_keptSide);
        const float thickness = float(ui->thicknessSpinBox->MetricValue());
        const Substrate substrate(front, back, side, thickness, ui->sideCheckBox->isChecked());
        SaveSingleObject(path, substrate);
    } catch (const Exception&) {
        Prompt::Warning(this, title, tr("Failed to write %1.").arg(path));
        return false;
    }
    if (!QFileInfo::exists(path)) {
        Prompt::Warning(this, title, tr("Failed to write %1.").arg(path));
        return false;
    }
    // Changed only after success, so a failed attempt leaves the earlier name for the next save.
    m_name = encoded;
    return true;
}

void SubstrateEditor::on_saveButton_clicked()
{
    if (SaveUnder(m_name))
        accept();
}

void SubstrateEditor::on_saveAsButton_clicked()
{
    if (m_name.isEmpty())
        m_name = QStringLiteral("Default Substrate");
    SaveAs dialog(m_name, QString(), QStringList(), this);
    // Substrates lie directly in their folder, so a category would have no place in the path.
    dialog.CategoryBox()->hide();
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (SaveUnder(dialog.Name()))
        accept();
}

} // namespace ka
