#include "docks/MaterialEditor.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/LibraryItemName.h"
#include "common/Oem.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/SaveAs.h"
#include "dialogs/SplitProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "formats/CxfReader.h"
#include "formats/CxfWarnings.h"
#include "formats/LibraryFolders.h"
#include "gl/GLFormats.h"
#include "gl/OffscreenRenderer.h"
#include "lighting/image/CheckedImageReader.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFiles.h"
#include "lighting/image/OfferedImageFormats.h"
#include "materials/CopyAlphaChannel.h"
#include "materials/EditableMaterial.h"
#include "materials/MaterialEditorRunner.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/ui/RaytraceView.h"
#include "scene/TimeLineFrame.h"
#include "view/MatPreview.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace ka {

namespace {

const char* const kWinPosKey = "MaterialEditor/winpos";
const char* const kActivePreviewKey = "MaterialEditor/activePreview";
const char* const kTextureFolderKey = "Material/lastopenfolder";
const char* const kCxfFolderKey = "Material/lastopencxffolder";
const char* const kLenticularFolderKey = "Material/lastlenticopenfolder";
const char* const kRenderDeviceKey = "Preferences/lumoLocal";
constexpr int kImageRole = Qt::UserRole + 1;
constexpr float kCameraDistance = 301.2382507f;

// Combo index -> template value.
constexpr int kTemplateValues[] = {3, 1, 2, 4, 5, 6, 7, 8, 9};

// A whole copy of a material read through its virtual accessors, so that a live editor's linked
// material gives the project's material rather than its own (default) material part.
Material Snapshot(const Material& source)
{
    Material copy(false, false);
    copy.SetName(source.Name());
    copy.SetCategory(source.Category());
    copy.SetIcon(source.Icon());
    copy.SetType(source.Type());
    for (int channel = 0; channel < Material::kChannelCount; ++channel)
        copy.SetSource(channel, source.Source(channel));
    copy.SetTemplate(source.Template());
    copy.SetUseDiffuseMapAlpha(source.UseDiffuseMapAlpha());
    copy.SetTwoSided(source.TwoSided());
    return copy;
}

bool TextureInUse(const Material::ColourSource& source)
{
    return source.textureenabled && source.HasTexture();
}

// The compiled-in preview model, read once; every editor works on a copy of its own.
const Model& SharedPreviewModel()
{
    static Model model;
    if (model.nodes.isEmpty()) {
        try {
            LoadSingleObject(QStringLiteral(":/resource/matpreviewmodel.mdl"), model);
        } catch (const Exception&) {
            model = Model(); // no preview model: the preview stays empty
        }
    }
    return model;
}

// A name or category may only name one folder level below the library root.
bool SafePathPart(const QString& part, bool mayBeEmpty)
{
    if (part.isEmpty())
        return mayBeEmpty;
    return IsSafeLibraryItemName(part) && !part.contains(QLatin1Char('\\')) && !part.contains(QLatin1String(".."));
}

} // namespace

MaterialEditor::MaterialEditor(const QSharedPointer<Document>& document, Material* material,
                               const QString& libraryFolder, bool newMaterial, bool live, bool noBump, QWidget* parent)
    : QDialog(parent), m_document(document), m_given(material), m_libraryFolder(libraryFolder),
      m_newMaterial(newMaterial), m_live(live), m_noBump(noBump)
{
    Construct(material);
}

MaterialEditor::MaterialEditor(const QSharedPointer<Document>& document, Material* material, bool saveLocked,
                               const QString& libraryFolder, QWidget* parent)
    : QDialog(parent), m_document(document), m_given(material), m_libraryFolder(libraryFolder),
      m_saveLocked(saveLocked)
{
    Construct(material);
}

MaterialEditor::~MaterialEditor()
{
    delete m_material;
}

void MaterialEditor::Construct(Material* material)
{
    setupUi(this);
    connect(tabWidgetPreview, &QTabWidget::currentChanged, this, &MaterialEditor::on_currentPreviewTabChanged);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowFlags(Qt::Tool);
    if (const Oem* oem = AppGlobals::Branding())
        setWindowIcon(oem->Image(1));
    saveButton->setEnabled(!m_saveLocked && !m_newMaterial);

    AppSettings settings;
    m_altActive = settings.value(QStringLiteral("Preferences/AltMaterialPath/active"), false).toBool();
    m_altFolder = settings.value(QStringLiteral("Preferences/AltMaterialPath/location")).toString();

    auto* editable = m_live ? dynamic_cast<EditableMaterial*>(material) : nullptr;
    if (editable) {
        auto* own = new EditableMaterial(*editable);
        connect(own, &EditableMaterial::targetLost, this, &MaterialEditor::reject);
        m_material = own;
    } else {
        m_live = false;
        m_material = new Material(*material);
    }

    m_previewModel = SharedPreviewModel();
    m_previewModel.materials = {Snapshot(*m_material)};
    for (Mesh& mesh : m_previewModel.meshes)
        mesh.materialIndex = 0;
    CreateOpenGLPreview();
    if (!m_live)
        CreateRaytracePreview(true);

    nameLabel->setText(m_material->Name());
    catLabel->setText(m_material->Category());
    ShowMaterial();

    if (m_live) {
        showPreviewCheckBox->setChecked(false);
        showPreviewCheckBox->hide();
    }
    setFocusPolicy(Qt::StrongFocus);
    shininessSlider->setFocus();
    if (m_newMaterial) {
        PaintSwatch(diffuseColorWidget, QColor(128, 128, 128));
        for (QWidget* swatch : {specularColorWidget, reflectiveColorWidget, transmissiveColorWidget})
            PaintSwatch(swatch, QColor(255, 255, 255));
        shininessSlider->setValue(6);
    }
    if (m_noBump) {
        bumpGroup->setChecked(false);
        bumpGroup->setEnabled(false);
        bumpFrame->setEnabled(true);
    }
    saveButton->setEnabled(!m_saveLocked && !m_newMaterial);
    diffuseFrame->setEnabled(!diffuseGroup->isChecked());
    shininessFrame->setEnabled(!specularGroup->isChecked());
    bumpFrame->setEnabled(bumpGroup->isChecked() || m_noBump);
    transparencyFrame->setEnabled(!transGroup->isChecked());
}

void MaterialEditor::CreateOpenGLPreview()
{
    m_preview = new MatPreview(m_document, &m_previewModel, SurfaceFormat(false), this, true);
    previewLayoutOGL->addWidget(m_preview);
}

void MaterialEditor::CreateRaytracePreview(bool atConstruction)
{
    if (atConstruction)
        connect(m_preview, &MatPreview::openGLInitialised, this, &MaterialEditor::on_openGLPreviewInitialised,
                Qt::QueuedConnection);
    m_previewDocument = QSharedPointer<Document>::create(false);
    m_previewDocument->models.append(m_previewModel);
    const AABoundingBox box = m_previewModel.BoundingBox();
    const QVector3D centre = box.valid ? box.Centre() : QVector3D();
    m_previewDocument->SetCameraFov(45.0f);
    m_previewDocument->SetCameraPosition(QVector3D(centre.x(), centre.y(), kCameraDistance));
    m_previewDocument->SetBackgroundColours(QColor(200, 200, 200), QColor(200, 200, 200));
    if (m_document)
        m_previewDocument->SetEnvironment(m_document->environmentName, m_document->environment);

    const int device = PreferredRenderDevice();
    if (device < 0) {
        // No ray tracer: the page says so and stays off.
        auto* label = new QLabel(tr("No Preview"), tabWidgetPreview->widget(1));
        label->setAlignment(Qt::AlignCenter);
        previewLayoutRaytrace->addWidget(label);
        tabWidgetPreview->setTabEnabled(1, false);
        return;
    }
    m_raytraceView = new RaytraceView(m_previewDocument, device, this);
    previewLayoutRaytrace->addWidget(m_raytraceView);
    tabWidgetPreview->setTabEnabled(1, true);
}

int MaterialEditor::PreferredRenderDevice()
{
    int wanted = AppSettings().value(kRenderDeviceKey, 1).toInt();
    if (wanted <= 99 || wanted == 102)
        wanted = 101;
    const int count = lu::EnumerateLibraries(nullptr);
    if (count <= 0)
        return -1;
    std::vector<lu::LibraryInfo> devices(static_cast<size_t>(count));
    const int filled = lu::EnumerateLibraries(devices.data());
    for (int index = 0; index < filled && index < count; ++index)
        if (devices[size_t(index)].identifier == wanted)
            return wanted;
    return -1;
}

// ---- templates --------------------------------------------------------------------------------

int MaterialEditor::TemplateIndex(int templateValue)
{
    for (int index = 0; index < int(std::size(kTemplateValues)); ++index)
        if (kTemplateValues[index] == templateValue)
            return index;
    return -1;
}

void MaterialEditor::InstallAsRunner()
{
    SetMaterialEditorRunner([](const QSharedPointer<Document>& document, Material* material,
                               const QString& libraryFolder, QWidget* parent) {
        MaterialEditor editor(document, material, true, libraryFolder, parent);
        return Prompt::Exec(editor);
    });
}

int MaterialEditor::TemplateValue(int index)
{
    return index >= 0 && index < int(std::size(kTemplateValues)) ? kTemplateValues[index] : -1;
}

void MaterialEditor::MarkTemplateControls(int index)
{
    for (QWidget* frame : {baseMetalFrame, thicknessFrame, liquidColorFrame, densityFrame})
        frame->setEnabled(false);
    QLabel* const labels[] = {specLabel, diffuseLabel, refractionLabel, shineLabel, roughLabel, transLabel};
    for (QLabel* label : labels) {
        QString text = label->text();
        if (text.endsWith(QLatin1Char('*'))) {
            text.chop(1);
            label->setText(text);
        }
    }
    QVector<QLabel*> marked;
    QVector<QWidget*> enabled;
    switch (index) {
    case 0:
        marked = {diffuseLabel, refractionLabel, roughLabel, transLabel};
        enabled = {thicknessFrame};
        break;
    case 1:
        marked = {roughLabel, transLabel, m_material->Source(Material::BaseMetal).valid ? specLabel : diffuseLabel};
        enabled = {baseMetalFrame};
        break;
    case 2:
        marked = {specLabel, refractionLabel, roughLabel};
        break;
    case 3:
        marked = {diffuseLabel, specLabel, refractionLabel, roughLabel, transLabel};
        break;
    case 4:
        marked = {refractionLabel};
        enabled = {liquidColorFrame, densityFrame, thicknessFrame};
        break;
    case 5:
        marked = {refractionLabel, transLabel};
        break;
    default:
        break;
    }
    for (QLabel* label : marked)
        label->setText(label->text() + QLatin1Char('*'));
    for (QWidget* frame : enabled)
        frame->setEnabled(true);
    update();
}

void MaterialEditor::on_templateCombo_currentIndexChanged(int index)
{
    if (m_showing)
        return;
    const int value = TemplateValue(index);
    if (value >= 0)
        m_material->SetTemplate(value);
    MarkTemplateControls(index);
    RefreshPreview();
}

// ---- showing a material -------------------------------------------------------------------------

void MaterialEditor::PaintSwatch(QWidget* swatch, const QColor& colour)
{
    QPalette palette = swatch->palette();
    palette.setBrush(QPalette::All, swatch->backgroundRole(), colour);
    swatch->setPalette(palette);
}

void MaterialEditor::ShowTexturePreview(QLabel* label, const QImage& image)
{
    const QImage scaled = image.height() > image.width()
                              ? image.scaledToHeight(label->height(), Qt::FastTransformation)
                              : image.scaledToWidth(label->width(), Qt::FastTransformation);
    label->setText(QString());
    label->setPixmap(QPixmap::fromImage(scaled));
}

void MaterialEditor::ClearTexturePreview(QLabel* label)
{
    label->setPixmap(QPixmap());
    label->setText(tr("No Preview"));
}

void MaterialEditor::ShowMaterial()
{
    m_showing = true;
    const struct { int channel; QWidget* swatch; } swatches[] = {
        {Material::Diffuse, diffuseColorWidget}, {Material::Specular, specularColorWidget},
        {Material::Reflective, reflectiveColorWidget}, {Material::Transmissive, transmissiveColorWidget}};
    for (const auto& entry : swatches) {
        const Material::ColourSource& source = m_material->Source(entry.channel);
        if (!source.valid)
            PaintSwatch(entry.swatch, QColor(0, 0, 0));
        else if (source.colour.isValid() && !TextureInUse(source))
            PaintSwatch(entry.swatch, source.colour);
    }

    const struct { int channel; QSlider* slider; bool inverted; } sliders[] = {
        {Material::Shininess, shininessSlider, false}, {Material::Refraction, refractionSlider, false},
        {Material::Opacity, transparencySlider, true}, {Material::Roughness, roughnessSlider, false},
        {Material::Density, densitySlider, false}};
    for (const auto& entry : sliders) {
        const Material::ColourSource& source = m_material->Source(entry.channel);
        int position = 0;
        if (source.valid && !TextureInUse(source) && !source.colour.isValid()) {
            const float v = entry.inverted ? 1.0f - source.value : source.value;
            position = entry.slider->minimum() + int(v * float(entry.slider->maximum() - entry.slider->minimum()));
        }
        entry.slider->setValue(position);
    }
    // The slider's own slot keeps the spin box in step when the user moves it; here it is told.
    const double t = double(refractionSlider->value() - refractionSlider->minimum())
                     / double(refractionSlider->maximum() - refractionSlider->minimum());
    refractionSpinBox->setValue(refractionSpinBox->minimum() + t * (refractionSpinBox->maximum() - refractionSpinBox->minimum()));

    const float h = m_material->Source(Material::Bump).heightmapScale;
    bumpSlider->setValue(h <= 0.0f ? int(-(float(bumpSlider->minimum()) * h)) : int(float(bumpSlider->maximum()) * h));
    useDiffuseMapAlphaCheckBox->setChecked(m_material->UseDiffuseMapAlpha());

    const struct { int channel; QGroupBox* group; QLabel* preview; QDoubleSpinBox* sx; QDoubleSpinBox* sy; QCheckBox* rx; QCheckBox* ry; } groups[] = {
        {Material::Diffuse, diffuseGroup, diffusePreview, diffuseScaleXSpinBox, diffuseScaleYSpinBox, diffuseRepeatXCheckBox, diffuseRepeatYCheckBox},
        {Material::Shininess, specularGroup, specPreview, specScaleXSpinBox, specScaleYSpinBox, specRepeatXCheckBox, specRepeatYCheckBox},
        {Material::Bump, bumpGroup, bumpPreview, bumpScaleXSpinBox, bumpScaleYSpinBox, bumpRepeatXCheckBox, bumpRepeatYCheckBox},
        {Material::Opacity, transGroup, transPreview, transScaleXSpinBox, transScaleYSpinBox, transRepeatXCheckBox, transRepeatYCheckBox}};
    for (const auto& entry : groups) {
        const Material::ColourSource& source = m_material->Source(entry.channel);
        entry.group->setChecked(source.textureenabled);
        if (!source.valid) {
            ClearTexturePreview(entry.preview);
            entry.sx->setValue(1.0);
            entry.sy->setValue(1.0);
            entry.rx->setChecked(false);
            entry.ry->setChecked(false);
            continue;
        }
        if (!source.texturevectorhdr.isEmpty() && !source.texturevectorhdr.first().IsNull())
            ShowTexturePreview(entry.preview, source.texturevectorhdr.first().ToQImage(1.0f));
        else if (!source.texturevector.isEmpty() && !source.texturevector.first().isNull())
            ShowTexturePreview(entry.preview, source.texturetype == 1 ? source.texturevector.first().mirrored()
                                                                       : source.texturevector.first());
        else
            ClearTexturePreview(entry.preview);
        entry.sx->setValue(source.uscale);
        entry.sy->setValue(source.vscale);
        entry.rx->setChecked(source.uwrap == 1);
        entry.ry->setChecked(source.vwrap == 1);
    }

    const Material::ColourSource& holo = m_material->Source(Material::Holographic);
    holoImageGroup->setChecked(holo.valid);
    holoImageScaleXSpinBox->setValue(holo.uscale);
    holoImageScaleYSpinBox->setValue(holo.vscale);
    holoImageRepeatXCheckBox->setChecked(holo.uwrap == 1);
    holoImageRepeatYCheckBox->setChecked(holo.vwrap == 1);
    if (holo.valid) {
        if (!holo.texturevector.isEmpty() && !holo.texturevector[0].isNull())
            ShowTexturePreview(holoImagePreview, holo.texturevector[0]);
        if (holo.texturevector.size() >= 2 && !holo.texturevector[1].isNull())
            ShowTexturePreview(holoMaskPreview, holo.texturevector[1]);
        gratingSlider->setValue(int(holo.heightmapScale / 20.0f * float(gratingSlider->maximum() - gratingSlider->minimum())
                                    + float(gratingSlider->minimum())));
    } else {
        gratingSlider->setValue(0);
    }
    lenticListWidget->clear();
    const Material::ColourSource& lent = m_material->Source(Material::Lenticular);
    useLenticularGroupBox->setChecked(lent.valid && lent.textureenabled);
    if (lent.valid) {
        for (const QImage& image : lent.texturevector) {
            auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image.scaledToHeight(100, Qt::FastTransformation))),
                                             QString(), lenticListWidget);
            item->setData(kImageRole, image);
        }
    }
    lenticListWidget->setEnabled(useLenticularGroupBox->isChecked());

    const Material::ColourSource& metal = m_material->Source(Material::BaseMetal);
    metalTypeComboBox->setCurrentIndex(metal.valid ? int(metal.value) : 0);

    Material::ColourSource thickness = m_material->Source(Material::Thickness);
    if (thickness.valid) {
        if (std::fabs(thickness.value - 1.01f) * 100000.0f <= std::min(std::fabs(thickness.value), 1.01f)) {
            thickness.SetValue(0.0f);
            WriteChannel(Material::Thickness, thickness);
        }
        thicknessSpinBox->setValue(double(thickness.value) * 100.0);
    }

    const int templateValue = m_material->Template();
    const int index = TemplateIndex(templateValue);
    if (index >= 0)
        templateCombo->setCurrentIndex(index); // 7 and 8 are no entry: the combo then shows none

    if (!m_material->Source(Material::Reflective).valid) {
        const Material::ColourSource& diffuse = m_material->Source(Material::Diffuse);
        PaintSwatch(reflectiveColorWidget, diffuse.valid ? diffuse.colour : QColor(255, 255, 255));
    }
    if (!m_material->Source(Material::Transmissive).valid) {
        const Material::ColourSource& specular = m_material->Source(Material::Specular);
        PaintSwatch(transmissiveColorWidget, specular.valid ? specular.colour : QColor(255, 255, 255));
    }
    m_showing = false;
    MarkTemplateControls(templateCombo->currentIndex());
}

// ---- colours ------------------------------------------------------------------------------------

int MaterialEditor::SwatchChannel(const QWidget* swatch, const MaterialEditor& editor)
{
    if (swatch == editor.diffuseColorWidget)
        return Material::Diffuse;
    if (swatch == editor.reflectiveColorWidget)
        return Material::Reflective;
    if (swatch == editor.transmissiveColorWidget)
        return Material::Transmissive;
    return Material::Specular;
}

void MaterialEditor::EditColour(QWidget* swatch)
{
    const QColor start = swatch->palette().color(swatch->backgroundRole());
    m_colourTarget = swatch;
    QColorDialog dialog(start, this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    connect(&dialog, &QColorDialog::currentColorChanged, this, &MaterialEditor::currentColorChangedByUser);
    m_colourDialogOpen = true;
    const int result = Prompt::Exec(dialog);
    m_colourDialogOpen = false;
    const int channel = SwatchChannel(swatch, *this);
    auto writeColour = [&](const QColor& colour) {
        Material::ColourSource source = Channel(channel);
        if (!source.colour.isValid() || TextureInUse(source) || source.colour != colour) {
            source.SetColour(colour);
            WriteChannel(channel, source);
            RefreshPreview();
        }
    };
    if (result == QDialog::Accepted) {
        PaintSwatch(swatch, dialog.currentColor());
        writeColour(dialog.currentColor());
    } else if (dialog.currentColor() != start || Channel(channel).colour != start) {
        PaintSwatch(swatch, start);
        writeColour(start);
    }
}

void MaterialEditor::currentColorChangedByUser(const QColor& colour)
{
    if (!m_colourDialogOpen || !m_colourTarget)
        return;
    PaintSwatch(m_colourTarget, colour);
    const int channel = SwatchChannel(m_colourTarget, *this);
    Material::ColourSource source = Channel(channel);
    source.SetColour(colour);
    WriteChannel(channel, source);
    RefreshPreview();
}

void MaterialEditor::on_diffuseColorButton_clicked() { EditColour(diffuseColorWidget); }
void MaterialEditor::on_specularColorButton_clicked() { EditColour(specularColorWidget); }
void MaterialEditor::on_reflectiveColorButton_clicked() { EditColour(reflectiveColorWidget); }
void MaterialEditor::on_transmissiveColorButton_clicked() { EditColour(transmissiveColorWidget); }

void MaterialEditor::ImportCxf(QWidget* swatch)
{
    AppSettings settings;
    const QString path = Prompt::OpenFileName(nullptr, tr("Open CXF File"), settings.value(kCxfFolderKey).toString(),
                                              tr("CXF Files(*.cxf *.cxfx)"));
    // A cancelled choice changes nothing: the swatch may show a colour the channel does not hold.
    if (path.isEmpty())
        return;
    settings.setValue(kCxfFolderKey, QFileInfo(path).absolutePath());
    CxfReader reader(path);
    ShowCxfWarnings(reader);
    const QColor colour = reader.Colour();
    PaintSwatch(swatch, colour);
    const int channel = SwatchChannel(swatch, *this);
    Material::ColourSource source = Channel(channel);
    source.SetColour(colour);
    WriteChannel(channel, source);
    RefreshPreview();
}

void MaterialEditor::on_cxfDiffuseButton_clicked() { ImportCxf(diffuseColorWidget); }
void MaterialEditor::on_cxfSpecularButton_clicked() { ImportCxf(specularColorWidget); }
void MaterialEditor::on_cxfReflectiveButton_clicked() { ImportCxf(reflectiveColorWidget); }
void MaterialEditor::on_cxfTransButton_clicked() { ImportCxf(transmissiveColorWidget); }

// ---- scalar channels ----------------------------------------------------------------------------

void MaterialEditor::SetScalar(int channel, float value, float threshold)
{
    Material::ColourSource source = Channel(channel);
    if (std::fabs(source.value - value) > threshold) {
        source.SetValue(value);
        WriteChannel(channel, source);
    }
    RefreshPreview();
}

void MaterialEditor::on_shininessSlider_valueChanged(int position)
{
    if (!m_showing)
        SetScalar(Material::Shininess, float(position) / float(shininessSlider->maximum()), 0.01f);
}

void MaterialEditor::on_transparencySlider_valueChanged(int position)
{
    if (!m_showing)
        SetScalar(Material::Opacity, 1.0f - float(position) / float(transparencySlider->maximum()), 0.01f);
}

void MaterialEditor::on_roughnessSlider_valueChanged(int position)
{
    if (m_showing)
        return;
    const float v = float(position) / float(roughnessSlider->maximum());
    Material::ColourSource source = Channel(Material::Roughness);
    if (std::fabs(source.value - v) > 0.01f) {
        if (v != 0.0f) {
            source.SetValue(v);
            WriteChannel(Material::Roughness, source);
        } else {
            WriteChannel(Material::Roughness, Material::ColourSource());
        }
    }
    RefreshPreview();
}

void MaterialEditor::on_densitySlider_valueChanged(int position)
{
    if (m_showing)
        return;
    Material::ColourSource source = Channel(Material::Density);
    source.SetValue(float(position) / float(densitySlider->maximum()));
    WriteChannel(Material::Density, source);
    RefreshPreview();
}

void MaterialEditor::on_bumpSlider_valueChanged(int)
{
    if (m_showing)
        return;
    const int p = bumpSlider->value();
    const float h = p > 0 ? float(p) / float(bumpSlider->maximum()) : -(float(p) / float(bumpSlider->minimum()));
    Material::ColourSource source = Channel(Material::Bump);
    if (std::fabs(h - source.heightmapScale) > 0.01f) {
        source.SetHeightmapScale(h);
        WriteChannel(Material::Bump, source);
    }
    RefreshPreview();
}

void MaterialEditor::on_refractionSlider_valueChanged(int position)
{
    if (m_showing || m_refractionGuard)
        return;
    const float t = float(position - refractionSlider->minimum()) / float(refractionSlider->maximum() - refractionSlider->minimum());
    m_refractionGuard = true;
    refractionSpinBox->setValue(refractionSpinBox->minimum() + double(t) * (refractionSpinBox->maximum() - refractionSpinBox->minimum()));
    m_refractionGuard = false;
    const Material::ColourSource source = Channel(Material::Refraction);
    if (t != 0.0f)
        WriteChannel(Material::Refraction, Material::ColourSource(t));
    else if (source.valid && std::fabs(source.value) > 0.01f)
        WriteChannel(Material::Refraction, Material::ColourSource());
    RefreshPreview();
}

void MaterialEditor::on_refractionSpinBox_valueChanged(double value)
{
    if (m_showing || m_refractionGuard)
        return;
    const double t = (value - refractionSpinBox->minimum()) / (refractionSpinBox->maximum() - refractionSpinBox->minimum());
    m_refractionGuard = true;
    // Rounded, not cut: 1.44 is 0.14666... of the range, which must give 1440 and not 1439.
    refractionSlider->setValue(int(std::lround(double(refractionSlider->maximum() - refractionSlider->minimum()) * t))
                               + refractionSlider->minimum());
    m_refractionGuard = false;
    if (t != 0.0)
        WriteChannel(Material::Refraction, Material::ColourSource(float(t)));
    else if (Channel(Material::Refraction).valid)
        WriteChannel(Material::Refraction, Material::ColourSource());
}

void MaterialEditor::on_thicknessSpinBox_valueChanged(double value)
{
    if (m_showing)
        return;
    Material::ColourSource source = Channel(Material::Thickness);
    source.SetValue(float(value / 100.0));
    WriteChannel(Material::Thickness, source);
}

void MaterialEditor::on_metalTypeComboBox_currentIndexChanged(int index)
{
    if (m_showing)
        return;
    const float v = float(index);
    const Material::ColourSource source = Channel(Material::BaseMetal);
    if ((v == 0.0f && !source.valid) || (source.valid && source.value == v))
        return;
    WriteChannel(Material::BaseMetal, Material::ColourSource(v));
    MarkTemplateControls(templateCombo->currentIndex());
    RefreshPreview();
}

void MaterialEditor::on_useDiffuseMapAlphaCheckBox_stateChanged(int state)
{
    if (m_showing)
        return;
    m_material->SetUseDiffuseMapAlpha(state == Qt::Checked);
    if (state == Qt::Checked)
        transGroup->setChecked(false);
    RefreshPreview();
}

// ---- texture groups -----------------------------------------------------------------------------

namespace {
constexpr int kGroupChannels[] = {Material::Diffuse, Material::Shininess, Material::Bump, Material::Opacity};
}

void MaterialEditor::SetFrameForTexture(int group, bool inUse)
{
    switch (group) {
    case 0:
        diffuseFrame->setEnabled(!inUse);
        useDiffuseMapAlphaCheckBox->setEnabled(inUse);
        break;
    case 1:
        shininessFrame->setEnabled(!inUse);
        break;
    case 2:
        bumpFrame->setEnabled(inUse);
        break;
    default:
        transparencyFrame->setEnabled(!inUse);
        break;
    }
}

QImage MaterialEditor::OpenTextureImage()
{
    AppSettings settings;
    const QString filter = tr("Images(*.png *.jpg *.jpeg *.psd *.tiff *.tga)");
    const QString path =
        Prompt::OpenFileName(nullptr, tr("Open Texture"), settings.value(kTextureFolderKey).toString(), filter);
    if (path.isEmpty())
        return QImage();
    settings.setValue(kTextureFolderKey, QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path))
        return QImage();
    // Only the kinds of picture the dialog offers, each read as its name says.
    const QString refusal = OfferedImageFormats::Refusal(path, filter);
    QImage image;
    if (!refusal.isEmpty() || LoadImageFile(path, image) != 0 || image.isNull()) {
        QString text = tr("The image %1 could not be read.").arg(QFileInfo(path).fileName());
        if (!refusal.isEmpty())
            text += QStringLiteral("\n\n") + refusal;
        Prompt::Warning(this, tr("Open Texture"), text);
        return QImage();
    }
    return image;
}

void MaterialEditor::OpenTexture(int group)
{
    QLabel* const previews[] = {diffusePreview, specPreview, bumpPreview, transPreview};
    const QImage image = OpenTextureImage();
    if (image.isNull())
        return;
    const int channel = kGroupChannels[group];
    ShowTexturePreview(previews[group], image);
    int type = 0;
    if (channel == Material::Bump) {
        MessageRequest request;
        request.parent = this;
        request.icon = PromptIcon::Question;
        request.title = tr("Bump Map Type");
        request.text = tr("Is this a height map or a normal map?");
        request.customButtons = QStringList{tr("Height map"), tr("Normal map")};
        request.defaultCustomButton = image.allGray() ? 0 : 1;
        type = Prompt::Show(request) == 0 ? 2 : 1;
    }
    Material::ColourSource source = Channel(channel);
    source.SetTexture(image, type);
    WriteChannel(channel, source);
    if (TextureInUse(Channel(channel)))
        SetFrameForTexture(group, true);
    RefreshPreview();
}

void MaterialEditor::DeleteTexture(int group)
{
    QLabel* const previews[] = {diffusePreview, specPreview, bumpPreview, transPreview};
    ClearTexturePreview(previews[group]);
    const int channel = kGroupChannels[group];
    Material::ColourSource source = Channel(channel);
    source.SetTexture(QImage(), 0);
    WriteChannel(channel, source);
    SetFrameForTexture(group, false);
    RefreshPreview();
}

void MaterialEditor::ToggleTexture(int group, bool on)
{
    if (m_showing)
        return;
    const int channel = kGroupChannels[group];
    Material::ColourSource source = Channel(channel);
    if (on && source.HasTexture())
        SetFrameForTexture(group, true);
    else if (!on)
        SetFrameForTexture(group, false);
    source.textureenabled = on;
    WriteChannel(channel, source);
    if (group == 3 && on)
        useDiffuseMapAlphaCheckBox->setChecked(false);
    RefreshPreview();
}

void MaterialEditor::SetWrap(int channel, bool uAxis, bool repeat)
{
    if (m_showing)
        return;
    Material::ColourSource source = Channel(channel);
    qint32& wrap = uAxis ? source.uwrap : source.vwrap;
    if (wrap != (repeat ? 1 : 0)) {
        wrap = repeat ? 1 : 0;
        WriteChannel(channel, source);
    }
    RefreshPreview();
}

void MaterialEditor::SetScale(int channel, bool uAxis, double value)
{
    if (m_showing)
        return;
    Material::ColourSource source = Channel(channel);
    if (std::fabs((uAxis ? source.uscale : source.vscale) - value) > 0.0001) {
        if (uAxis)
            source.SetUScale(float(value));
        else
            source.SetVScale(float(value));
        WriteChannel(channel, source);
    }
    RefreshPreview();
}

void MaterialEditor::on_diffuseGroup_toggled(bool on) { ToggleTexture(0, on); }
void MaterialEditor::on_specularGroup_toggled(bool on) { ToggleTexture(1, on); }
void MaterialEditor::on_bumpGroup_toggled(bool on) { ToggleTexture(2, on); }
void MaterialEditor::on_transGroup_toggled(bool on) { ToggleTexture(3, on); }
void MaterialEditor::on_diffuseOpenButton_clicked() { OpenTexture(0); }
void MaterialEditor::on_specOpenButton_clicked() { OpenTexture(1); }
void MaterialEditor::on_bumpOpenButton_clicked() { OpenTexture(2); }
void MaterialEditor::on_transOpenButton_clicked() { OpenTexture(3); }
void MaterialEditor::on_diffuseDelButton_clicked() { DeleteTexture(0); }
void MaterialEditor::on_specDelButton_clicked() { DeleteTexture(1); }
void MaterialEditor::on_bumpDelButton_clicked() { DeleteTexture(2); }
void MaterialEditor::on_transDelButton_clicked() { DeleteTexture(3); }

void MaterialEditor::on_diffOpenTexButton_clicked()
{
    const QImage image = OpenTextureImage();
    if (image.isNull())
        return;
    diffuseGroup->setChecked(true);
    diffuseFrame->setEnabled(false);
    useDiffuseMapAlphaCheckBox->setEnabled(true);
    ShowTexturePreview(diffusePreview, image);
    Material::ColourSource source = Channel(Material::Diffuse);
    source.SetTexture(image, 0);
    WriteChannel(Material::Diffuse, source);
    RefreshPreview();
}

void MaterialEditor::on_diffuseRepeatXCheckBox_stateChanged(int) { SetWrap(Material::Diffuse, true, diffuseRepeatXCheckBox->isChecked()); }
void MaterialEditor::on_diffuseRepeatYCheckBox_stateChanged(int) { SetWrap(Material::Diffuse, false, diffuseRepeatYCheckBox->isChecked()); }
void MaterialEditor::on_specRepeatXCheckBox_stateChanged(int) { SetWrap(Material::Shininess, true, specRepeatXCheckBox->isChecked()); }
void MaterialEditor::on_specRepeatYCheckBox_stateChanged(int) { SetWrap(Material::Shininess, false, specRepeatYCheckBox->isChecked()); }
void MaterialEditor::on_bumpRepeatXCheckBox_stateChanged(int) { SetWrap(Material::Bump, true, bumpRepeatXCheckBox->isChecked()); }
void MaterialEditor::on_bumpRepeatYCheckBox_stateChanged(int) { SetWrap(Material::Bump, false, bumpRepeatYCheckBox->isChecked()); }
void MaterialEditor::on_transRepeatXCheckBox_stateChanged(int) { SetWrap(Material::Opacity, true, transRepeatXCheckBox->isChecked()); }
void MaterialEditor::on_transRepeatYCheckBox_stateChanged(int) { SetWrap(Material::Opacity, false, transRepeatYCheckBox->isChecked()); }
void MaterialEditor::on_diffuseScaleXSpinBox_valueChanged(double value) { SetScale(Material::Diffuse, true, value); }
void MaterialEditor::on_diffuseScaleYSpinBox_valueChanged(double value) { SetScale(Material::Diffuse, false, value); }
void MaterialEditor::on_specScaleXSpinBox_valueChanged(double value) { SetScale(Material::Shininess, true, value); }
void MaterialEditor::on_specScaleYSpinBox_valueChanged(double value) { SetScale(Material::Shininess, false, value); }
void MaterialEditor::on_bumpScaleXSpinBox_valueChanged(double value) { SetScale(Material::Bump, true, value); }
void MaterialEditor::on_bumpScaleYSpinBox_valueChanged(double value) { SetScale(Material::Bump, false, value); }
void MaterialEditor::on_transScaleXSpinBox_valueChanged(double value) { SetScale(Material::Opacity, true, value); }
void MaterialEditor::on_transScaleYSpinBox_valueChanged(double value) { SetScale(Material::Opacity, false, value); }

// ---- holographic and lenticular -----------------------------------------------------------------

void MaterialEditor::StoreHoloList(const QVector<QImage>& images)
{
    Material::ColourSource source = Channel(Material::Holographic);
    source.SetTextures(images, 0);
    WriteChannel(Material::Holographic, source);
    RefreshPreview();
}

void MaterialEditor::on_holoImageGroup_toggled(bool on)
{
    if (m_showing)
        return;
    Material::ColourSource source = Channel(Material::Holographic);
    source.textureenabled = on;
    WriteChannel(Material::Holographic, source);
}

void MaterialEditor::on_holoImageOpenButton_clicked()
{
    const QImage image = OpenTextureImage();
    if (image.isNull())
        return;
    ShowTexturePreview(holoImagePreview, image);
    QVector<QImage> images = Channel(Material::Holographic).texturevector;
    if (images.isEmpty())
        images.resize(1);
    images[0] = image;
    StoreHoloList(images);
}

void MaterialEditor::on_holoImageDelButton_clicked()
{
    ClearTexturePreview(holoImagePreview);
    QVector<QImage> images = Channel(Material::Holographic).texturevector;
    if (images.isEmpty())
        return;
    if (images.size() == 1)
        images.clear();
    else
        images[0] = QImage();
    StoreHoloList(images);
}

void MaterialEditor::on_holoMaskOpenButton_clicked()
{
    const QImage image = OpenTextureImage();
    if (image.isNull())
        return;
    ShowTexturePreview(holoMaskPreview, image);
    QVector<QImage> images = Channel(Material::Holographic).texturevector;
    if (images.size() < 2)
        images.resize(2);
    images[1] = image;
    StoreHoloList(images);
}

void MaterialEditor::on_holoMaskDelButton_clicked()
{
    ClearTexturePreview(holoMaskPreview);
    QVector<QImage> images = Channel(Material::Holographic).texturevector;
    if (images.isEmpty())
        return;
    if (images.size() == 2) {
        if (images[0].isNull())
            images.clear();
        else
            images.resize(1);
    }
    StoreHoloList(images);
}

void MaterialEditor::on_holoImageScaleXSpinBox_valueChanged(double value) { SetScale(Material::Holographic, true, value); }
void MaterialEditor::on_holoImageScaleYSpinBox_valueChanged(double value) { SetScale(Material::Holographic, false, value); }
void MaterialEditor::on_holoImageRepeatXCheckBox_stateChanged(int) { SetWrap(Material::Holographic, true, holoImageRepeatXCheckBox->isChecked()); }
void MaterialEditor::on_holoImageRepeatYCheckBox_stateChanged(int) { SetWrap(Material::Holographic, false, holoImageRepeatYCheckBox->isChecked()); }

void MaterialEditor::on_gratingSlider_valueChanged(int position)
{
    if (m_showing)
        return;
    const float g = float(position - gratingSlider->minimum()) / float(gratingSlider->maximum() - gratingSlider->minimum()) * 20.0f;
    Material::ColourSource source = Channel(Material::Holographic);
    if (std::fabs(source.heightmapScale - g) > 0.001f) {
        source.SetHeightmapScale(g);
        WriteChannel(Material::Holographic, source);
    }
}

void MaterialEditor::on_useLenticularGroupBox_toggled(bool on)
{
    if (m_showing)
        return;
    Material::ColourSource source = Channel(Material::Lenticular);
    source.textureenabled = on;
    lenticListWidget->setEnabled(on);
    WriteChannel(Material::Lenticular, source);
}

void MaterialEditor::on_lenticOpenButton_clicked()
{
    AppSettings settings;
    const QString filter = tr("Images(*.png *.jpg *.jpeg)");
    const QStringList paths =
        Prompt::OpenFileNames(nullptr, tr("Open Texture"), settings.value(kLenticularFolderKey).toString(), filter);
    if (paths.isEmpty())
        return;
    settings.setValue(kLenticularFolderKey, QFileInfo(paths.first()).absolutePath());
    QStringList unreadable;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        // Qt's own reader, as the effect's frames were always read, behind the program's checks.
        CheckedImageReader reader(path);
        reader.Offer(filter);
        const QImage image = reader.Read();
        // A picture that does not decode would become an empty frame of the effect: left out.
        if (image.isNull()) {
            unreadable << QFileInfo(path).fileName() + QStringLiteral(": ") + reader.ErrorString();
            continue;
        }
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image.scaledToHeight(100, Qt::FastTransformation))),
                                         QFileInfo(path).fileName(), lenticListWidget);
        item->setData(kImageRole, image);
    }
    if (!unreadable.isEmpty())
        Prompt::Warning(this, tr("Open Texture"),
                        tr("These images could not be read and were left out:\n\n%1").arg(unreadable.join(QLatin1Char('\n'))));
    SyncLenticularImages();
}

void MaterialEditor::on_lenticDelButton_clicked()
{
    const QList<QListWidgetItem*> selected = lenticListWidget->selectedItems();
    for (QListWidgetItem* item : selected)
        delete lenticListWidget->takeItem(lenticListWidget->row(item));
    if (!selected.isEmpty())
        SyncLenticularImages();
}

void MaterialEditor::SyncLenticularImages()
{
    QVector<QImage> images;
    for (int row = 0; row < lenticListWidget->count(); ++row)
        images << lenticListWidget->item(row)->data(kImageRole).value<QImage>();
    Material::ColourSource source = Channel(Material::Lenticular);
    source.SetTextures(images, 0);
    WriteChannel(Material::Lenticular, source);
}

// ---- previews and icon --------------------------------------------------------------------------

void MaterialEditor::RefreshPreview()
{
    const Material copy = Snapshot(*m_material);
    switch (tabWidgetPreview->currentIndex()) {
    case 1:
        // The document signals the change and the ray-traced view follows it.
        if (m_previewDocument && !m_previewDocument->models.isEmpty())
            m_previewDocument->SetModelMaterial(0, 0, copy);
        break;
    case 0:
        if (m_previewModel.materials.isEmpty())
            m_previewModel.materials.append(copy);
        else
            m_previewModel.materials[0] = copy;
        if (m_preview)
            m_preview->Refresh(false);
        break;
    default:
        break;
    }
}

void MaterialEditor::on_currentPreviewTabChanged(int index)
{
    if (index != 0 && index != 1)
        return;
    m_previewTabChosen = true;
    // The page shown catches up with the material first. In live mode there is no ray-traced
    // view before Save As.
    if (index == 0 && m_raytraceView)
        m_raytraceView->Stop();
    if (index == 0 || m_previewDocument)
        RefreshPreview();
    if (index == 1 && m_raytraceView)
        m_raytraceView->Start();
}

void MaterialEditor::on_openGLPreviewInitialised()
{
    // The remembered page arrives queued, after the first paint: a page picked before that (the
    // user's click, a caller's choice) stays, and its running view is not stopped behind it.
    if (m_previewTabChosen)
        return;
    const int saved = AppSettings().value(kActivePreviewKey, 0).toInt();
    if (saved == tabWidgetPreview->currentIndex())
        on_currentPreviewTabChanged(saved);
    else if (saved == 0 || tabWidgetPreview->isTabEnabled(saved))
        tabWidgetPreview->setCurrentIndex(saved);
}

void MaterialEditor::on_showPreviewCheckBox_stateChanged(int state)
{
    if (state == Qt::Checked) {
        previewFrame->show();
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        previewFrame->hide();
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
}

void MaterialEditor::FrameIcon(QImage& image)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1, 1, image.width() - 2, image.height() - 2), 20, 20, Qt::AbsoluteSize);
}

QImage MaterialEditor::RenderIcon()
{
    if (!m_preview || !m_preview->isValid())
        return QImage();
    SplitProgressDialog progress(tr("Save Material"), tr("Saving material into library"), true, true, this);
    TimeLineFrame frame;
    frame.valid = true;
    frame.camera.fov = 1.0f;
    frame.camera.position = QVector3D(0.0f, 0.0f, kCameraDistance);
    // Drawn fully opaque: the icon's background is what the render leaves transparent.
    m_previewModel.materials = {Snapshot(*m_material)};
    const Material::ColourSource opacity = m_previewModel.materials[0].Source(Material::Opacity);
    m_previewModel.materials[0].SetSource(Material::Opacity, Material::ColourSource(1.0f));
    m_preview->Refresh(false);
    QImage icon;
    try {
        OffscreenRenderer renderer(128, 128, 96, m_preview, OffscreenRenderer::PassOption | OffscreenRenderer::TransparentBackground);
        MappedImageHandle image = renderer.Render(frame, progress);
        if (image && image->IsValid() && image->Image())
            icon = image->Image()->convertToFormat(QImage::Format_ARGB32);
    } catch (const Exception&) {
        icon = QImage(); // the material keeps its icon
    }
    m_previewModel.materials[0].SetSource(Material::Opacity, opacity);
    m_preview->Refresh(false);
    if (icon.isNull())
        return icon;

    if (!m_previewDocument)
        CreateRaytracePreview(false);
    if (m_raytraceView) {
        // The ray tracer gives the colours, the OpenGL render the outline.
        if (!m_previewDocument->models.isEmpty())
            m_previewDocument->SetModelMaterial(0, 0, m_previewModel.materials[0]);
        QImage traced = m_raytraceView->OffscreenRender(QSize(128, 128), frame.camera, QColor(Qt::white), progress);
        if (!traced.isNull()) {
            traced = traced.convertToFormat(QImage::Format_ARGB32);
            CopyAlphaChannel(icon, traced);
            icon = traced;
        }
    }
    FrameIcon(icon);
    return icon;
}

// ---- saving -------------------------------------------------------------------------------------

QString MaterialEditor::LibraryRoot() const
{
    return LibraryFolders::WriteRoot(m_libraryFolder, m_altActive, m_altFolder);
}

MaterialEditor::SaveResult MaterialEditor::SaveMaterial(const QString& name, const QString& category,
                                                        bool askOverwrite, bool force)
{
    const QString root = LibraryRoot();
    const QString folder = root + QLatin1Char('/') + category;
    const QString file = folder + QLatin1Char('/') + name + QLatin1String(".mat");
    const bool writes = !m_live || force;
    if (writes && (!SafePathPart(name, false) || !SafePathPart(category, true))) {
        Prompt::Warning(this, tr("Material Save Error"),
                        tr("A material name or category may not be empty, nor hold \"/\", \"\\\" or \"..\".\n\n"
                           "The material was not saved."));
        return SaveResult::Failed;
    }
    if (writes) {
        if (!QDir().mkpath(folder)) {
            Prompt::Warning(this, tr("Material Save Error"), tr("Unable to write to %1").arg(file));
            return SaveResult::Failed;
        }
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (canonicalRoot.isEmpty()
            || (canonicalFolder != canonicalRoot && !canonicalFolder.startsWith(canonicalRoot + QLatin1Char('/')))) {
            Prompt::Warning(this, tr("Material Save Error"),
                            tr("The category folder lies outside the material library.\n\nThe material was not saved."));
            return SaveResult::Failed;
        }
        // Asked before anything changes: declining leaves the material, its name included, as it was.
        if (askOverwrite && QFileInfo::exists(file)
            && Prompt::Warning(this, tr("Material Save Error"),
                               tr("This material already exists.\n\nWould you like to overwrite?"),
                               PromptButton::Yes | PromptButton::No, PromptButton::No)
                   != PromptButton::Yes)
            return SaveResult::Declined;
    }
    m_material->SetName(name);
    m_material->SetCategory(category);
    if (!writes)
        return SaveResult::Saved;
    if (!previewFrame->isHidden()) {
        const QImage icon = RenderIcon();
        if (!icon.isNull())
            m_material->SetIcon(QIcon(QPixmap::fromImage(icon)));
    }
    try {
        SaveSingleObject(file, *m_material, {}, 4);
    } catch (const Exception& error) {
        Prompt::Warning(this, tr("Material Save Error"), error.Message());
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

QStringList MaterialEditor::LibraryCategories() const
{
    QStringList categories;
    std::function<void(const QString&)> walk = [&](const QString& path) {
        const QFileInfoList entries = QDir(path).entryInfoList({QStringLiteral("*.mat")},
                                                               QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (!entry.isDir() || entry.isSymLink())
                continue;
            if (!categories.contains(entry.fileName(), Qt::CaseSensitive))
                categories << entry.fileName();
            walk(entry.absoluteFilePath());
        }
    };
    walk(SharedDataFolder() + QStringLiteral("/Materials"));
    return categories;
}

void MaterialEditor::on_saveButton_clicked()
{
    if (SaveMaterial(m_given->Name(), m_given->Category(), false, false) != SaveResult::Saved)
        return;
    AppSettings().setValue(kWinPosKey, pos());
    accept();
}

void MaterialEditor::on_saveAsButton_clicked()
{
    if (m_live
        && Prompt::Warning(this, tr("Object Material Save As"),
                           tr("Selecting Save As when dynamically editing an object material, will result in the material "
                              "being saved to disk and also being applied to the object!\n\nDo you wish to continue?"),
                           PromptButton::Yes | PromptButton::No)
               != PromptButton::Yes)
        return;
    SaveAs dialog(m_given->Name(), m_given->Category(), LibraryCategories(), this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    SaveResult result;
    if (!m_live) {
        result = SaveMaterial(dialog.Name(), dialog.Category(), true, false);
    } else {
        RefreshPreview();
        showPreviewCheckBox->setChecked(true);
        result = SaveMaterial(dialog.Name(), dialog.Category(), true, true);
    }
    // Declined or failed: the dialog stays open with the material as it was.
    if (result != SaveResult::Saved)
        return;
    if (m_document)
        Q_EMIT m_document->updateMaterialLibrary();
    AppSettings().setValue(kWinPosKey, pos());
    accept();
}

// ---- window -------------------------------------------------------------------------------------

void MaterialEditor::StoreWindowState(bool withPreviewTab)
{
    AppSettings settings;
    settings.setValue(kWinPosKey, pos());
    if (withPreviewTab)
        settings.setValue(kActivePreviewKey, tabWidgetPreview->currentIndex());
}

void MaterialEditor::reject()
{
    StoreWindowState(true);
    QDialog::reject();
}

void MaterialEditor::closeEvent(QCloseEvent* event)
{
    // Closing the window is Cancel: a live caller must hear rejected() to put its material back.
    reject();
    event->accept();
}

void MaterialEditor::showEvent(QShowEvent* event)
{
    AppSettings settings;
    QPoint wanted = settings.value(kWinPosKey, QPoint(100, 100)).toPoint();
    QPoint limit(1024, 768);
    if (QWidget* active = QApplication::activeWindow(); active && active != this)
        limit = active->pos() + QPoint(active->width(), active->height());
    if (wanted.x() > limit.x() || wanted.y() > limit.y()) {
        wanted = pos();
        settings.setValue(kWinPosKey, wanted);
    }
    move(wanted);
    resize(minimumSizeHint());
    // The stored place was taken on another screen, or the form is taller here: on this one.
    KeepWindowOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace ka
