// The PDF editor's exchange with the document: a fresh data set in, the sides' artwork out.

#include "artwork/PDFEditor.h"

#include "ui_PDFEditor.h"

#include "artwork/PDFEditorEvents.h"
#include "artwork/PdfDocument.h"
#include "document/Document.h"

#include <QCoreApplication>

namespace ka {

void PDFEditor::ReceiveLabels(EditorLabelPacket& newLabels, int tabIndex)
{
    if (!isVisible()) {
        // A hidden editor renders what it is given: tabs it built earlier may be stale.
        ClearTabs();
        TakeLabels(newLabels);
        BuildTabs();
        for (LabelTab& tab : tabs)
            ApplyStoredLayerStates(tab);
        SendArtworkToDocument();
        return;
    }

    const int keep = form->labelTabWidget->currentIndex();
    // The user's unsent page positions and PDFs survive the new set.
    for (EditorLabelRecord& record : newLabels.records) {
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
    QCoreApplication::postEvent(this, new ZUNORenderPDFSendEvent);
    FitToView();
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
    ShowStatus(tr("Sending data to Zuno... Please wait."));
    SendArtworkToDocument();
    ShowStatus(tr("Sending data to Zuno completed."));
}

// Interim: the sides are not rasterised yet. The document receives each side's PDF bytes, so
// nothing the user loaded is lost; the layer rasters, spot colours, cut raster and PDF settings
// follow with the artwork exchange.
void PDFEditor::SendArtworkToDocument()
{
    if (!tabs.isEmpty() && document) {
        EditorLabelPacket set(int(document->editorVersionMajor), int(document->editorVersionMinor));
        for (const LabelTab& tab : tabs) {
            EditorLabelRecord record = tab.record;
            for (EditorLayerRecord& layer : record.layers) {
                layer.clearFront = false;
                layer.clearBack = false;
            }
            // The document sent its spot colours as 0 to 255; like every editor, this one answers
            // in 0 to 1.
            for (auto& spot : record.spotColours) {
                spot.second.red /= 255.0f;
                spot.second.green /= 255.0f;
                spot.second.blue /= 255.0f;
            }
            set.records.push_back(std::move(record));
        }
        Q_EMIT document->updateStatus(tr("Receiving update from %1.... Please Wait").arg(tr("Zuno PDF Editor")), 0);
        document->ApplyArtworkUpdate(set, tr("PDFEditor"), 1, false);
    }
    saved = true;
}

} // namespace ka
