// The bags' "Add Template" builders: the finished bag, its "Base Artwork" label and its record
// leave the dialog together, in one undo step when asked for.

#include "templates/TemplateBase.h"

#include "common/AppGlobals.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/Model.h"

#include "document/commands/ReplaceModelAndLabel.h"

#include <QCoreApplication>
#include <QUndoStack>

#include <cmath>

namespace ka {

namespace {

constexpr int kBuilderReliefChannel = 2;
constexpr int kBuilderCutoutChannel = 4;

bool ChannelHasPicture(const Material::ColourSource& channel)
{
    if (!channel.valid || !channel.textureenabled)
        return false;
    const bool image = !channel.texturevector.isEmpty() && !channel.texturevector[0].isNull();
    const bool hdr = !channel.texturevectorhdr.isEmpty() && !channel.texturevectorhdr[0].IsNull();
    return image || hdr;
}

} // namespace

/// What a builder hands to the project besides the model: the "Base Artwork" label's layout.
/// xGuides are positions across the label (its vertical lines), yGuides positions down it.
struct TemplateBase::BagLabel {
    float width = 0.0f;
    float height = 0.0f;
    QVector<float> xGuides;
    QVector<float> yGuides;
    bool turned = false;
};

bool TemplateBase::AddBagModelAndLabel(bool undoable, const BagLabel& label, bool reliefPicture, bool redrawCutouts,
                                       bool shiftPictures)
{
    if (!m_model || !m_document)
        return false;
    if (m_modelMaterial && !m_model->materials.isEmpty())
        m_model->materials[0] = *m_modelMaterial;
    const bool hasBase = m_baseMeshIndex >= 0 && m_baseMeshIndex < m_model->meshes.size();
    const uint baseMeshId = hasBase ? uint(m_model->meshes[m_baseMeshIndex].Id()) : 0u;
    const float w = m_width, d = m_sideDepth, r = m_rearSealWidth;
    const bool joined = m_rearSealType == 5 || m_rearSealType == 6;

    if (m_layoutMaterial && hasBase) {
        Material::ColourSource relief = m_layoutMaterial->Source(kBuilderReliefChannel);
        if (reliefPicture) {
            relief.SetTexture(CreateBaseArtworkImage(), 2);
            relief.textureenabled = true;
            relief.SetHeightmapScale(1.0f);
        }
        if (shiftPictures)
            ShiftChannelImage(relief);
        if (ChannelHasPicture(relief))
            AddModifierToMeshNodes(m_model, baseMeshId, relief);

        if (redrawCutouts)
            DrawCutouts(joined ? std::trunc(2.0f * (w + d)) + r : 2.0f * (w + d + r), m_height + m_unfoldedHeightAddition);
        Material::ColourSource cutout = m_layoutMaterial->Source(kBuilderCutoutChannel);
        if (shiftPictures)
            ShiftChannelImage(cutout);
        if (ChannelHasPicture(cutout))
            AddModifierToMeshNodes2(m_model, baseMeshId, cutout);
    }
    if (m_lockActive && m_lockType == 2)
        BakeZipperPlacement(m_flatMeshName);
    m_model->RebuildMeshTrees();

    QVector<uint> nodes;
    for (int id : LabelNodeIds())
        nodes.append(uint(id));
    const int rearType = r > 0.0f ? m_rearSealType : 0;
    const QString name = QStringLiteral("Base Artwork");
    const auto turn = [this] {
        const int last = m_document->models.size() - 1;
        if (last >= 0 && !m_document->models[last].labels.isEmpty())
            m_document->SetLabelOrientation(m_document->models[last].labels.last().id, 1, 2);
    };

    if (!undoable) {
        int index = -1;
        m_document->AddModel(*m_model, &index);
        if (index < 0)
            index = m_document->models.size() - 1;
        m_document->AddLabel(index, name, 1, nodes, true, label.width, label.height, 10.0f, r, rearType, 0.0f, 0.0f,
                             m_width, m_height, m_sideDepth, 0.0f, label.yGuides, label.xGuides, {}, {});
        if (label.turned)
            turn();
        return true;
    }
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return false;
    stack->beginMacro(QCoreApplication::translate("TemplateBase", "Add Template"));
    if (m_editModelIndex >= 0 && m_editModelIndex < m_document->models.size()) {
        Document::LabelValues values;
        values.name = name;
        values.flags = 1;
        for (uint node : nodes)
            values.validNodes.append(int(node));
        values.rearFlapType = rearType;
        values.width = label.width;
        values.height = label.height;
        values.gapJumpingDistance = 10.0f;
        values.rearFlapSize = r;
        values.templateWidth = m_width;
        values.templateHeight = m_height;
        values.templateDepth = m_sideDepth;
        values.horizGuides = label.yGuides;
        values.vertGuides = label.xGuides;
        stack->push(new ReplaceModelAndLabel(m_document, m_editModelIndex, *m_model, values));
    } else {
        stack->push(new AddModel(m_document, *m_model, AddModel::Placement::BesideScene));
        stack->push(new AddLabel(m_document, m_document->models.size() - 1, name, 1, nodes, true, label.width,
                                 label.height, 10.0f, r, rearType, 0.0f, 0.0f, m_width, m_height, m_sideDepth, 0.0f,
                                 label.yGuides, label.xGuides, {}, {}));
    }
    stack->endMacro();
    if (label.turned)
        turn();
    return true;
}

bool TemplateBase::AddPillowTemplate(bool undoable)
{
    const float w = m_width, r = m_rearSealWidth;
    const bool joined = m_rearSealType == 5 || m_rearSealType == 6;
    // The film's texture follows the label as it is now (rear seal and fill included).
    LayoutBagArtwork(m_fillType);
    BagLabel label;
    label.width = PillowLabelWidth();
    label.height = m_height;
    const float L = label.width;
    const float offset = (m_rearSealType == 1 || m_rearSealType == 2 || joined) ? r / 2.0f : 0.0f;
    const bool depthLines = m_fillType == 3;
    const auto add = [&](float x, float towards) {
        label.xGuides.append(x);
        if (depthLines)
            label.xGuides.append(x + towards * m_sideDepth);
    };
    if (r > 0.0f) {
        label.xGuides << r << L - r;
        if (m_rearSealType == 1) {
            add(w / 2.0f + r + offset, 1.0f);
            add(L - (w / 2.0f - offset + r), -1.0f);
        } else if (m_rearSealType == 2) {
            add(w / 2.0f - offset + r, 1.0f);
            add(L - (w / 2.0f + offset + r), -1.0f);
        } else if (m_rearSealType == 4) {
            add(L - 2.0f * r, -1.0f);
        }
    }
    label.yGuides = {m_topSealHeight, m_height - m_bottomSealHeight};
    return AddBagModelAndLabel(undoable, label, true, true, false);
}

bool TemplateBase::AddSachetTemplate(bool undoable)
{
    const float half = m_width + m_rearSealWidth;
    BagLabel label;
    label.width = std::trunc(2.0f * half);
    label.height = m_height;
    label.xGuides = {m_leftSealWidth, half - m_rightSealWidth, half, half + m_rightSealWidth, 2.0f * half - m_leftSealWidth};
    label.yGuides = {m_topSealHeight, m_height - m_bottomSealHeight};
    return AddBagModelAndLabel(undoable, label, false, false, false);
}

bool TemplateBase::AddStandUpPouchTemplate(bool undoable)
{
    BagLabel label;
    label.width = std::trunc(m_width);
    label.height = std::trunc(m_height + m_unfoldedHeightAddition);
    label.xGuides = {m_leftSealWidth, m_width - m_rightSealWidth};
    label.yGuides = {m_topSealHeight,
                     m_height - m_bottomSealHeight,
                     m_height,
                     m_unfoldedHeightAddition,
                     m_unfoldedHeightAddition + m_bottomSealHeight,
                     m_height - m_topSealHeight + m_unfoldedHeightAddition};
    if (m_artLayoutDirection == 2) {
        std::swap(label.width, label.height);
        std::swap(label.xGuides, label.yGuides);
        label.turned = true;
    }
    return AddBagModelAndLabel(undoable, label, false, false, false);
}

bool TemplateBase::AddGussetedKindTemplate(bool undoable)
{
    UpdateArtworkLayout();
    const float w = m_width, d = m_sideDepth;
    const float span = 2.0f * w + 2.0f * d;
    if (span != 0.0f) {
        switch (m_artLayout) {
        case 0:
            m_artLayoutOffset = 0.0f;
            break;
        case 1:
            m_artLayoutOffset = std::fabs(w / span);
            break;
        case 2:
            m_artLayoutOffset = (w + d) / span;
            break;
        case 3:
            m_artLayoutOffset = d / span;
            break;
        default:
            break;
        }
    }
    if (m_artLayoutOffset != 0.0f)
        ShiftArtworkUVs(m_artLayoutOffset);
    BagLabel label;
    label.width = std::trunc(2.0f * (w + d));
    label.height = m_height;
    label.xGuides = m_artLayoutBreaks;
    label.yGuides = {m_topSealHeight, m_height - m_bottomSealHeight};
    return AddBagModelAndLabel(undoable, label, false, false, true);
}

bool TemplateBase::AddGussetedTemplate(bool undoable)
{
    return AddGussetedKindTemplate(undoable);
}

bool TemplateBase::AddQuatroTemplate(bool undoable)
{
    return AddGussetedKindTemplate(undoable);
}

bool TemplateBase::AddFlatBottomTemplate(bool undoable)
{
    BagLabel label;
    label.width = 2.0f * m_flatHeight + m_sideDepth + 2.0f * m_mainPanelSpacer;
    label.height = m_sidePanelSpacer + 2.0f * m_sidePanelDepth + m_width + 2.0f * m_sidePanelOffset;
    LayoutBagArtwork(m_artLayout);
    LayoutBagArtworkVertical();
    if (m_artLayout == 0) {
        // The panel boundaries across the layout, from the panel breaks just laid out.
        for (int i = 1; i + 1 < m_textureBreaks.size(); ++i)
            label.xGuides.append(m_textureBreaks[i]);
    }
    label.yGuides = {m_topSealHeight, m_height - m_bottomSealHeight};
    return AddBagModelAndLabel(undoable, label, false, false, false);
}

} // namespace ka
