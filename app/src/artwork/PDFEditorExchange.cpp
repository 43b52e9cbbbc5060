// The PDF editor's exchange with the document: a fresh data set in, the sides' artwork out.

#include "artwork/PDFEditor.h"

#include "ui_PDFEditor.h"

#include "artwork/ArtworkRaster.h"
#include "artwork/PDFEditorEvents.h"
#include "artwork/PdfDocument.h"
#include "artwork/PdfPage.h"
#include "common/AppGlobals.h"
#include "document/Document.h"
#include "document/commands/UpdateLabelArtwork.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace ka {

void PDFEditor::ReceiveLabels(EditorLabelPacket& newLabels, int tabIndex, HandOver how)
{
    if (!isVisible()) {
        // A hidden editor renders what it is given: tabs it built earlier may be stale.
        ClearTabs();
        TakeLabels(newLabels);
        BuildTabs();
        for (LabelTab& tab : tabs)
            ApplyStoredLayerStates(tab);
        SendArtworkToDocument(how);
        return;
    }

    const int keep = form->labelTabWidget->currentIndex();
    // The user's unsent page positions and PDFs survive the new set. Once sent they are the
    // labels' own: the set (after an undo, say) says what they are now.
    for (EditorLabelRecord& record : newLabels.records) {
        if (saved)
            break;
        for (const LabelTab& tab : tabs) {
            if (tab.record.labelId != record.labelId)
                continue;
            const float x = float(tab.pagePos.x());
            const float y = float(tab.pagePos.y());
            if (!tab.isBack) {
                if (x != record.pdf.xPos)
                    record.pdf.xPos = x;
                if (y != record.pdf.yPos)
                    record.pdf.yPos = y;
                record.frontArtFile = tab.record.frontArtFile;
            } else {
                if (x != record.pdf.xBackPos)
                    record.pdf.xBackPos = x;
                if (y != record.pdf.yBackPos)
                    record.pdf.yBackPos = y;
                record.backArtFile = tab.record.backArtFile;
            }
        }
    }
    ClearTabs();
    TakeLabels(newLabels);
    BuildTabs();
    if (labels.records.empty())
        return;
    int index = tabIndex;
    if (tabIndex == 0)
        index = keep >= 0 && keep < tabs.size() ? keep : 0;
    if (index >= 0 && index < tabs.size()) {
        form->labelTabWidget->setCurrentIndex(index);
        labelIndexChanged(index);
    }
    FitToView();
    // At once, from the set just taken: a render posted for later would hand over labels as they
    // were, over edits (an undo, a new effect layer) made meanwhile.
    SendWithStatus(how);
}

void PDFEditor::TakeLabels(const EditorLabelPacket& newLabels)
{
    // The CMYK white choice stays the one the editor was opened with.
    labels.records = newLabels.records;
    labels.textureSize = newLabels.textureSize;
    labels.afterNewLabel = newLabels.afterNewLabel;
    labels.systemUnits = newLabels.systemUnits;
    labels.handleCMYK0WhiteAsTransparent = newLabels.handleCMYK0WhiteAsTransparent;
}

void PDFEditor::on_sendToZUNOButton_clicked()
{
    SendWithStatus(HandOver::Command);
}

void PDFEditor::SendWithStatus(HandOver how)
{
    ShowStatus(tr("Sending data to Zuno... Please wait."));
    // Drawing print artwork at 600 dpi takes a while: the bar shows that the editor works.
    form->loadingProgressBar->setValue(0);
    form->loadingProgressBar->show();
    form->loadingProgressBar->repaint();
    SendArtworkToDocument(how);
    form->loadingProgressBar->setValue(100);
    form->loadingProgressBar->hide();
    if (!saved)
        ShowStatus(tr("Not sent yet: click Update Zuno to apply the artwork."), true);
    else if (sendFailure.isEmpty())
        ShowStatus(tr("Sending data to Zuno completed."));
    else
        ShowStatus(sendReport, true);
}

QString PDFEditor::RefusalReport(const QStringList& failures, const QStringList& keeping)
{
    QString report = tr("Sending data to Zuno failed for %1").arg(failures.join(QLatin1String("; ")));
    if (!report.endsWith(QLatin1Char('.')))
        report += QLatin1Char('.');
    const QString names = QLatin1Char('"') + keeping.join(QLatin1String("\", \"")) + QLatin1Char('"');
    return report + QLatin1Char(' ') +
           (keeping.size() == 1 ? tr("%1 keeps the artwork it had.").arg(names)
                                : tr("%1 keep the artwork they had.").arg(names));
}

namespace {

constexpr int kExchangeArtworkLayer = 1;
constexpr int kExchangeSpotLayer = 2;
constexpr int kColourRasterType = 2;
constexpr int kSeparationRasterType = 4;
constexpr int kNoArtworkStatusMs = 3000;
// Points per millimetre in single precision, as every raster's bounds were always computed.
constexpr float kRasterPointsPerMillimetre = 72.0f / 25.4f;

} // namespace

bool PDFEditor::RenderLayerImage(const LabelTab& tab, int renderType, const SpotLayerMap& spotLayers,
                                 EditorArtworkRecord& raster, int cutRow) const
{
    const EditorLabelRecord& record = tab.record;
    const int textureSize = AppGlobals::Settings()->value(QStringLiteral("Preferences/textureSize"), 1024).toInt();
    float dpi = ArtworkDpi(textureSize, record.width);

    const PdfPage::Box media = tab.page->GetMediaBox();
    const PdfPage::Box area = tab.page->GetContentBounds().Intersected(media);
    // A page that draws nothing has no raster: an empty area would render the whole page at
    // bounds of no size.
    if (area.IsEmpty())
        return false;

    // The editor's own document is never touched: spot removal and layer switching change the
    // page for good, so each raster works on a copy of the side's bytes.
    const std::vector<char>& bytes = tab.isBack ? record.backArtFile : record.frontArtFile;
    const QSharedPointer<PdfDocument> copy = PdfDocument::OpenFromMemory(bytes.data(), int(bytes.size()));
    const QVector<PdfDocument::Layer> layers = tab.pdf->GetLayers();
    // The copy has the same layer list; its states are taken entry by entry.
    QVector<QPair<int, bool>> states;
    for (int i = 0; i < layers.size(); ++i)
        states.append({i, layers[i].isOn});
    if (cutRow >= 0) {
        const QVector<int> rows = NamedLayerIndices(layers);
        for (int row = 0; row < rows.size(); ++row)
            states.append({rows[row], row == cutRow});
    }
    copy->SetLayerStates(states);
    const QSharedPointer<PdfPage> page = PdfPage::Get(copy, tab.pageNumber);
    if (!page)
        return false;
    if (renderType == 1) {
        QSet<QString> spots;
        for (const auto& entry : spotLayers)
            spots.insert(QString::fromStdString(entry.second.first));
        page->RemoveSpotColours(spots);
    }

    dpi = LimitArtworkDpi(dpi, area.width, area.height);
    const QRectF areaRect = area.ToRect();
    const EditorPdfRecord& settings = record.pdf;
    if (renderType == 0) {
        const QString colorant = spotLayers.empty() ? QString() : QString::fromStdString(spotLayers.begin()->second.first);
        raster = ArtworkRecordFromRaster(
            page->RenderSeparation(colorant, areaRect, settings.overprintIsActive, settings.mirrorOutput, int(dpi)),
            kSeparationRasterType, renderType);
    } else {
        raster = ArtworkRecordFromRaster(page->Rasterise(areaRect, settings.overprintIsActive, settings.mirrorOutput,
                                                         cmykWhiteTransparent, int(dpi)),
                                         kColourRasterType, renderType);
    }
    raster.width = float(area.width) / kRasterPointsPerMillimetre;
    raster.height = float(area.height) / kRasterPointsPerMillimetre;
    raster.x = float(area.x) / kRasterPointsPerMillimetre + float(tab.pagePos.x());
    raster.y = float((media.y + media.height) - (area.y + area.height) + media.y) / kRasterPointsPerMillimetre
               + float(tab.pagePos.y());
    return true;
}

void PDFEditor::CollectSpotColours(const LabelTab& tab, EditorLabelRecord& record)
{
    record.spotColours.clear();
    if (!tab.page)
        return;
    for (const PdfPage::SpotColour& spot : tab.page->GetSpotColours()) {
        const QColor& c = spot.colour;
        if (c.red() == 255 && c.green() == 255 && c.blue() == 255)
            continue;
        EditorLabelRecord::SpotColour colour;
        colour.red = float(c.red()) / 255.0f;
        colour.green = float(c.green()) / 255.0f;
        colour.blue = float(c.blue()) / 255.0f;
        record.spotColours.emplace(spot.name.toStdString(), colour);
    }
}

void PDFEditor::ShareSpotColours(EditorLabelPacket& set)
{
    for (EditorLabelRecord& a : set.records) {
        if (!a.doubleSided)
            continue;
        for (const EditorLabelRecord& b : set.records) {
            if (b.labelId != a.labelId || b.isBack == a.isBack)
                continue;
            for (const auto& spot : b.spotColours)
                a.spotColours.emplace(spot.first, spot.second);
        }
    }
}

void PDFEditor::StorePdfSettings(EditorLabelPacket& set) const
{
    for (int i = 0; i < tabs.size() && i < int(set.records.size()); ++i) {
        const LabelTab& tab = tabs[i];
        EditorPdfRecord& target = set.records[size_t(i)].pdf;
        const EditorPdfRecord& own = tab.record.pdf;
        if (!tab.pdf) {
            target = own;
        } else if (!tab.isBack) {
            target.pdfLayers.clear();
            for (const PdfDocument::Layer& layer : tab.pdf->GetLayers()) {
                if (layer.name != QLatin1String("unknown"))
                    target.pdfLayers.push_back({layer.name.toStdString(), layer.isOn});
            }
            target.overprintIsActive = own.overprintIsActive;
            target.mirrorOutput = own.mirrorOutput;
            target.cutLayerIndex = own.cutLayerIndex;
            target.hasPdfMetaData = true;
            target.xPos = own.xPos;
            target.yPos = own.yPos;
        } else {
            for (EditorLabelRecord& front : set.records) {
                if (front.labelId == tab.record.labelId) {
                    front.pdf.xBackPos = own.xBackPos;
                    front.pdf.yBackPos = own.yBackPos;
                    break;
                }
            }
        }
    }
}

bool PDFEditor::CarriesNewFiles(const EditorLabelPacket& set) const
{
    for (const EditorLabelRecord& record : set.records) {
        const Label* label = document->LabelById(uint(record.labelId));
        if (!label)
            continue;
        const auto differs = [](const std::vector<char>& sent, const QVector<unsigned char>& held) {
            return !sent.empty() && (size_t(held.size()) != sent.size() ||
                                     !std::equal(sent.begin(), sent.end(), held.begin(),
                                                 [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }));
        };
        if (differs(record.frontArtFile, label->frontAIFile) || differs(record.backArtFile, label->backAIFile))
            return true;
    }
    return false;
}

void PDFEditor::SendArtworkToDocument(HandOver how)
{
    sendFailure.clear();
    sendReport.clear();
    if (!document) {
        saved = true;
        return;
    }
    EditorLabelPacket set(int(document->editorVersionMajor), int(document->editorVersionMinor));
    QStringList failures;
    QStringList keeping;
    QVector<int> failed;
    bool emptyPage = false;
    int sides = 0;
    for (LabelTab& tab : tabs) {
        if (isVisible()) {
            form->loadingProgressBar->setValue(100 * sides++ / int(tabs.size()));
            form->loadingProgressBar->repaint();
        }
        EditorLabelRecord record = tab.record;
        SpotLayerMap spotLayers;
        for (EditorLayerRecord& layer : record.layers) {
            layer.clearFront = false;
            layer.clearBack = false;
            if (layer.type == kExchangeSpotLayer)
                spotLayers[layer.name] = {layer.spotMaskName, layer.transparent};
        }
        const bool hasPdf = tab.loaded && tab.pdf && tab.page;
        try {
            // The cut raster is the same for every layer of the side: rendered once, added last.
            EditorArtworkRecord cut;
            bool hasCut = false;
            if (hasPdf) {
                const int cutRow = record.pdf.cutLayerIndex;
                if (cutRow >= 0 && cutRow < NamedLayerIndices(tab.pdf->GetLayers()).size())
                    hasCut = RenderLayerImage(tab, 2, spotLayers, cut, cutRow);
            }
            for (EditorLayerRecord& layer : record.layers) {
                std::vector<EditorArtworkRecord>& rasters = tab.isBack ? layer.backRasters : layer.frontRasters;
                rasters.clear();
                (tab.isBack ? layer.clearBack : layer.clearFront) = true;
                if (!hasPdf)
                    continue;
                EditorArtworkRecord raster;
                if (layer.type == kExchangeArtworkLayer) {
                    for (int renderType : spotLayers.empty() ? std::vector<int>{2} : std::vector<int>{2, 1}) {
                        if (RenderLayerImage(tab, renderType, spotLayers, raster))
                            rasters.push_back(std::move(raster));
                        else
                            emptyPage = true;
                    }
                } else if (layer.type == kExchangeSpotLayer) {
                    const SpotLayerMap own{{layer.name, {layer.spotMaskName, layer.transparent}}};
                    if (RenderLayerImage(tab, 0, own, raster))
                        rasters.push_back(std::move(raster));
                }
                if (hasCut)
                    rasters.push_back(cut);
            }
            // The spot colours are read by the same passes over the page, within the same bounds.
            CollectSpotColours(tab, tab.record);
            record.spotColours = tab.record.spotColours;
        } catch (const Exception& e) {
            // A side that fails to render hands over nothing: its label keeps the artwork, the
            // file and the spot colours it showed, rather than going blank.
            for (EditorLayerRecord& layer : record.layers) {
                (tab.isBack ? layer.backRasters : layer.frontRasters).clear();
                (tab.isBack ? layer.clearBack : layer.clearFront) = false;
            }
            (tab.isBack ? record.backArtFile : record.frontArtFile).clear();
            failed.append(int(set.records.size()));
            // Named as its tab is: packs of one template have labels of the same names.
            const QString side = form->labelTabWidget->tabText(int(&tab - tabs.data()));
            failures.append(side + QLatin1String(": ") + e.Message());
            keeping.append(side);
        }
        set.records.push_back(std::move(record));
    }
    ShareSpotColours(set);
    StorePdfSettings(set);
    for (int index : failed) {
        EditorLabelRecord& record = set.records[size_t(index)];
        if (!record.isBack)
            record.pdf.hasPdfMetaData = false;
    }
    sendFailure = failures.join(QLatin1String("; "));
    sendReport = failures.isEmpty() ? QString() : RefusalReport(failures, keeping);
    if (!tabs.isEmpty()) {
        Q_EMIT document->updateStatus(tr("Receiving update from %1.... Please Wait").arg(tr("Zuno PDF Editor")), 0);
        if (how == HandOver::Rerender && !CarriesNewFiles(set)) {
            document->ApplyArtworkUpdate(set, tr("PDFEditor"), 1, false);
        } else if (DocCmd::StepUnderWay()) {
            // An undo or redo is under way: a step of the editor's own now would cut the stack's
            // walk. The placement stays in the editor, unsent, until the user sends it.
            Q_EMIT document->updateStatus(QString(), 0);
            saved = false;
            return;
        } else {
            DocCmd::PushOrRun(UpdateLabelArtwork::FromEditor(document, set, tr("PDFEditor"), 1, false));
        }
        // A refusal stays in the status bar until the next message: the user may have looked away.
        if (!failures.isEmpty())
            Q_EMIT document->updateStatus(sendReport, 0);
        else if (emptyPage)
            Q_EMIT document->updateStatus(tr("No artwork on page"), kNoArtworkStatusMs);
    }
    saved = true;
}

} // namespace ka
