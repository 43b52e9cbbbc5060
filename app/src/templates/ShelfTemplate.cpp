#include "templates/ShelfTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/RigidPack.h"
#include "ui_shelfTemplateClass.h"
#include "view/MatPreview.h"

#include <QCoreApplication>
#include <QSet>
#include <QUndoStack>

namespace ka {

namespace {

constexpr int kContainerStyle = 5;
constexpr int kChillerStyle = 3;

bool IsPriceLabel(const QString& name)
{
    return name == QLatin1String("PriceLabel") || name == QLatin1String("Price Label");
}

QMatrix4x4 StretchAbout(const AABoundingBox& box, float factor)
{
    const QVector3D centre = box.valid ? box.Centre() : QVector3D();
    QMatrix4x4 m;
    m.translate(centre);
    m.scale(factor, 1.0f, 1.0f);
    m.translate(-centre);
    return m;
}

bool IsShelfBase(const Node& node)
{
    return node.name == QLatin1String("ShelfBaseZ14G");
}

// Moves a shelf base along x in its shelf's frame, as its board's vertices move.
void ShiftShelfBase(Model& model, int base, float dx)
{
    const QVector3D t = model.nodes[base].m_translation;
    model.SetNodeTranslation(base, {}, t.x() + dx, t.y(), t.z());
}

} // namespace

ShelfTemplate::ShelfTemplate(const QSharedPointer<Document>& document, int, QWidget* parent)
    : QDialog(parent), TemplateBase(document), m_ui(std::make_unique<Ui_shelfTemplateClass>())
{
    m_widthFactor = 1.0f;
    m_ui->setupUi(this);
    PrepareTemplateWindow(this, QStringLiteral("Templates/ShelfTemplate"));
    m_origWidth = 1005.0f;
    m_origHeight = 475.0f;
    Reset();
    m_templateName = tr("Shelf Visualiser");
    m_ui->templateNameLabel->setText(m_templateName);
    rigidpack::ApplyUnitDecimals({m_ui->widthSpinBox});
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Groups");
    m_templateFile = m_templateFolder + QStringLiteral("/Shelf Visualiser.tpm");
    Initialise();
}

ShelfTemplate::~ShelfTemplate() = default;

int ShelfTemplate::Style() const
{
    return std::max(0, m_ui->shelfUnitStyleCombo->currentIndex());
}

QString ShelfTemplate::StyleFile(int style) const
{
    return style == 0 ? m_templateFile : m_templateFolder + QStringLiteral("/Shelf0%1.var").arg(style);
}

void ShelfTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 1005.0f;
    m_height = 475.0f;
    m_sideDepth = 80.0f;
    m_topSealHeight = m_bottomSealHeight = m_rearSealWidth = m_rightSealWidth = m_leftSealWidth = 0.0f;
    m_unfoldedHeightAddition = 0.0f;
}

void ShelfTemplate::Initialise()
{
    m_ui->statusLabel->setText(tr(""));
    m_ui->statusLabel->repaint();
    LoadUnitStyle();
}

QVector<Model> ShelfTemplate::LoadStyleModels(int style)
{
    Document project(false);
    try {
        project.Load(StyleFile(style), true);
    } catch (const Exception& e) {
        // A damaged style file is reported like a missing template: nothing is loaded.
        Prompt::Warning(this, QCoreApplication::translate("TemplateBase", "Template File Error"), e.Message());
        return {};
    }
    return project.models;
}

void ShelfTemplate::LoadUnitStyle()
{
    m_ui->statusLabel->setText(tr("Loading Shelf Template, Please wait..."));
    m_ui->statusLabel->repaint();
    QCoreApplication::processEvents();
    const int style = Style();
    m_loading = true;
    m_ui->widthSpinBox->setEnabled(style != kContainerStyle);
    if (style == kContainerStyle)
        Prompt::Warning(this, tr("Container Shelf Information"),
                        tr("Container shelves are invisible, so will not appear in the view, only in the Object "
                           "Editor. They act as a method to group items like a shelf would, mainly for use with "
                           "shrink film."));
    m_widthFactor = 1.0f;
    bool loaded = false;
    if (style == 0) {
        // The shelf and its three price labels are named by position at accept.
        loaded = LoadTemplateModel(this, m_ui->previewWidget, TemplateNeeds{5, 4, 0});
        if (loaded)
            m_model->flags |= 2;
    } else {
        const QVector<Model> models = LoadStyleModels(style);
        if (!models.isEmpty()) {
            auto set = std::make_unique<Model>(models, QStringLiteral("Shelf Set"), models.first().metadata.icon, nullptr);
            AdoptTemplateModel(std::move(set), m_ui->previewWidget);
            loaded = true;
        }
    }
    if (loaded) {
        rigidpack::TurnPreview(m_preview);
        m_internalUpdate = true;
        m_loadedWidth = m_emptyBounds.Size().x();
        m_ui->widthSpinBox->SetMetricValue(m_loadedWidth);
        m_width = m_loadedWidth;
        m_internalUpdate = false;
    }
    m_loading = false;
    if (loaded)
        rigidpack::Reframe(m_preview, true);
    m_ui->statusLabel->setText(QString());
    QCoreApplication::processEvents();
}

void ShelfTemplate::on_widthSpinBox_editingFinished()
{
    const float value = float(m_ui->widthSpinBox->MetricValue());
    if (m_internalUpdate || !m_model || value == m_width)
        return;
    const float current = m_emptyBounds.Size().x();
    m_width = value;
    // A unit without width (or without a loaded width) cannot be stretched.
    if (current <= 0.0f || m_loadedWidth <= 0.0f)
        return;
    m_widthFactor = value / m_loadedWidth;
    const int root = m_model->rootNode;
    if (root >= 0 && root < m_model->nodes.size())
        m_model->nodes[root].transformation = StretchAbout(m_emptyBounds, value / current) *
                                              m_model->nodes[root].transformation;
    UpdateModelBounds();
    if (!m_loading)
        rigidpack::Reframe(m_preview, true);
}

void ShelfTemplate::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

void ShelfTemplate::on_shelfUnitStyleCombo_currentIndexChanged(int)
{
    if (m_internalUpdate)
        return;
    LoadUnitStyle();
}

bool ShelfTemplate::LoadSingleShelf(Model& model)
{
    const QString title = QCoreApplication::translate("TemplateBase", "Template File Error");
    try {
        LoadSingleObject(m_templateFile, model);
    } catch (const Exception& e) {
        Prompt::Warning(this, title, e.Message());
        return false;
    }
    if (model.nodes.size() < 5 || model.meshes.size() < 4) {
        Prompt::Warning(this, title,
                        QCoreApplication::translate("TemplateBase",
                                                    "%1 lacks the nodes, meshes or labels this template needs.")
                            .arg(m_templateFile));
        return false;
    }
    model.RebuildMeshTrees();
    model.flags |= 2;
    model.BakeNodeTransforms(QMatrix4x4());
    const char* const names[4] = {"Shelf", "PriceLabel", "PriceLabel", "PriceLabel"};
    for (int i = 0; i < 4; ++i) {
        model.nodes[i + 1].name = QLatin1String(names[i]);
        model.meshes[i].name = QLatin1String(names[i]);
    }
    rigidpack::AddShelfBase(model, *m_document, 35.0f, QStringLiteral("Shelf"));
    return true;
}

void ShelfTemplate::Stretch(QVector<Model>& models, int style) const
{
    const float f = m_widthFactor;
    const QMatrix4x4 m = StretchAbout(m_emptyBounds, f);
    for (Model& model : models) {
        QSet<int> priceLabels, shelfNodes, shelfMeshes;
        for (int i = 0; i < model.meshes.size(); ++i) {
            if (IsPriceLabel(model.meshes[i].name))
                priceLabels.insert(i);
        }
        for (int i = 0; i < model.nodes.size(); ++i) {
            if (model.nodes[i].name == QLatin1String("Shelf")) {
                shelfNodes.insert(i);
                for (quint32 mesh : model.nodes[i].meshes)
                    shelfMeshes.insert(int(mesh));
            }
        }
        for (int i = 0; i < model.nodes.size(); ++i) {
            Node& node = model.nodes[i];
            if (!shelfNodes.contains(i) && !node.meshes.isEmpty() && !priceLabels.contains(int(node.meshes.first())))
                node.transformation = m * node.transformation;
        }
        for (int i = 0; i < model.meshes.size(); ++i) {
            if (priceLabels.contains(i) || !shelfMeshes.contains(i))
                continue;
            for (QVector3D& v : model.meshes[i].vertices)
                v.setX(v.x() * f);
        }
        // A shelf's base has no mesh: it goes with its board, scaled as the board's vertices are.
        for (int i = 0; i < model.nodes.size(); ++i) {
            if (IsShelfBase(model.nodes[i]) && shelfNodes.contains(model.nodes[i].parent))
                ShiftShelfBase(model, i, model.nodes[i].transformation.column(3).x() * (f - 1.0f));
        }
    }
    if (style != kChillerStyle || models.isEmpty())
        return;
    // The door shelves keep their distance from the cabinet's sides, each price label centred on
    // its shelf.
    const float inset = 42.0f * f;
    const AABoundingBox cabinet = models[0].BoundingBox();
    const float left = cabinet.minima.x() + inset, right = cabinet.maxima.x() - inset;
    for (int i = 1; i < models.size(); ++i) {
        Model& model = models[i];
        const AABoundingBox box = model.BoundingBox();
        const float d = i <= 5 ? box.minima.x() - left : box.maxima.x() - right;
        AABoundingBox shelves, labels;
        for (Mesh& mesh : model.meshes) {
            if (mesh.name == QLatin1String("Shelf")) {
                for (QVector3D& v : mesh.vertices) {
                    v.setX(v.x() - d);
                    shelves.AddPoint(v);
                }
            }
        }
        for (int n = 0; n < model.nodes.size(); ++n) {
            if (IsShelfBase(model.nodes[n]) && model.nodes[n].parent >= 0 &&
                model.nodes[model.nodes[n].parent].name == QLatin1String("Shelf"))
                ShiftShelfBase(model, n, -d);
        }
        for (const Mesh& mesh : model.meshes) {
            if (mesh.name == QLatin1String("Price Label")) {
                for (const QVector3D& v : mesh.vertices)
                    labels.AddPoint(v);
            }
        }
        const float cs = shelves.valid ? shelves.Centre().x() : 0.0f;
        const float cp = labels.valid ? labels.Centre().x() : 0.0f;
        for (Mesh& mesh : model.meshes) {
            if (mesh.name == QLatin1String("Price Label")) {
                for (QVector3D& v : mesh.vertices)
                    v.setX(v.x() - (cp - cs));
            }
        }
    }
}

void ShelfTemplate::accept()
{
    StoreTemplateGeometry(this, QStringLiteral("Templates/ShelfTemplate"));
    on_widthSpinBox_editingFinished();
    const int style = Style();
    QVector<Model> models;
    if (style == 0) {
        Model shelf;
        if (!LoadSingleShelf(shelf))
            return;
        models.append(shelf);
    } else {
        models = LoadStyleModels(style);
        if (models.isEmpty())
            return;
        if (style == kContainerStyle) {
            Model& container = models[0];
            if (!container.materials.isEmpty()) {
                Material& material = container.materials[0];
                for (int channel : {int(Material::Opacity), int(Material::Shininess)}) {
                    Material::ColourSource source = material.Source(channel);
                    source.SetValue(0.0f);
                    material.SetSource(channel, source);
                }
            }
            container.flags = (container.flags & ~2) | 8;
        }
    }
    if (m_widthFactor != 1.0f)
        Stretch(models, style);
    QUndoStack* stack = AppGlobals::UndoStack();
    stack->beginMacro(tr("Add Shelf Template"));
    for (Model& model : models) {
        model.RebuildMeshTrees();
        stack->push(new AddModel(m_document, model));
    }
    stack->endMacro();
    QDialog::accept();
}

} // namespace ka
