#pragma once

#include "artwork/PdfDocument.h"
#include "model/EditorLabelPacket.h"
#include "model/EditorLabelRecord.h"

#include <QCursor>
#include <QDialog>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QGraphicsView;
class QListWidgetItem;
class QTimer;
class QUndoCommand;

namespace Ui {
class pdfEditorClass;
}

namespace ka {

class Document;
class PDFEditorScene;
class PdfPage;

/// \brief The program's own artwork editor for labels: one tab per label side, on which the user
/// puts a page of a PDF file, chooses its visible layers and its cut layer, switches overprint
/// preview and mirroring and places the page in millimetres.
///
/// It works on a copy of the document's label data set; the PDF bytes of each side travel in the
/// records' file fields. The main window creates it (shown without modality, or hidden to
/// re-render the labels), connects accepted() and calls ReceiveLabels when the labels change.
class PDFEditor : public QDialog
{
    Q_OBJECT
public:
    /// One side of one label.
    struct LabelTab
    {
        /// The label's record; a back tab's has isBack set. Holds only its own side's bytes.
        EditorLabelRecord record;
        QSharedPointer<PdfDocument> pdf;
        QString fileName;
        bool isBack = false;
        int pageNumber = 1;
        /// Points.
        QRectF artBox;
        QRectF cropBox;
        /// Millimetres: the part of the page last rendered for the screen, and the page area.
        QRectF renderRect;
        QRectF pageRect;
        QSharedPointer<PdfPage> page;
        bool rendered = false;
        /// The page's top-left corner on the label, millimetres.
        QPointF pagePos;
        bool loaded = false;
    };

    /// Area of one visible-area render: renderRect in millimetres from the page's top-left
    /// corner, area in points of the page (its y the upper edge).
    struct VisibleRender
    {
        QRectF renderRect;
        QRectF area;
    };

    PDFEditor(QSharedPointer<Document> document, const EditorLabelPacket& labels, QWidget* parent);
    ~PDFEditor() override;

    void SetDocument(QSharedPointer<Document> document);
    /// Spot layers of a record: layer name to (spot colour name, transparent effect).
    using SpotLayerMap = std::map<std::string, std::pair<std::string, bool>>;

    /// How a hand-over reaches the document. A user's hand-over is an undo command; a re-render
    /// of what the labels already hold (their files unchanged) only brings their rasters up to
    /// date and is applied directly, as it may run while another command is being undone.
    enum class HandOver
    {
        Rerender,
        Command,
    };

    /// Takes a fresh data set from the document. tabIndex 0 keeps the current tab. The render that
    /// follows hands over as how says.
    void ReceiveLabels(EditorLabelPacket& labels, int tabIndex, HandOver how = HandOver::Rerender);
    /// Renders every side's layers and hands them, with spot colours and PDF settings, to the
    /// document. A side that cannot be drawn hands over nothing, so its label keeps the artwork
    /// and file it had; why is in SendFailure until the next hand-over.
    void SendArtworkToDocument(HandOver how = HandOver::Command);
    /// The sides the last hand-over could not draw, each with its reason; empty when all were.
    const QString& SendFailure() const { return sendFailure; }
    /// One raster of the tab's page: renderType 2 in colour, 1 in colour without the map's spot
    /// colours, 0 the separation of the map's first spot colour. cutRow, when not -1, shows only
    /// that row's layer. False (no raster) when the page draws nothing.
    bool RenderLayerImage(const LabelTab& tab, int renderType, const SpotLayerMap& spotLayers,
                          EditorArtworkRecord& raster, int cutRow = -1) const;
    /// The page's spot colours, pure white left out, into the record as fractions of 1.
    static void CollectSpotColours(const LabelTab& tab, EditorLabelRecord& record);
    /// Both records of a double-sided label end with the spot colours of both sides.
    static void ShareSpotColours(EditorLabelPacket& set);
    /// The label keeps the front side's PDF settings and the back side's position.
    void StorePdfSettings(EditorLabelPacket& set) const;
    /// Positions in the full layer list of the rows of the layer list ("unknown" entries left out).
    static QVector<int> NamedLayerIndices(const QVector<PdfDocument::Layer>& layers);

    void BuildTabs();
    void ClearTabs();
    void FillLayerList();
    void SetCutLayer(int row);
    void LoadPdfFile(const QString& path);

    void ConnectCurrentView();
    void FitToView();
    void PrepareTabPage(LabelTab& tab, PDFEditorScene* scene, QGraphicsView* view);
    void FinishPageRender(int tabIndex, int dpi, const QRectF& pageRect, const QRectF& viewRect);
    void RefreshVisibleArea(bool force);
    void RenderVisibleArea(bool force, const QRectF& visible);

    /// The rectangle a click of the zoom tool at p fits, v being the visible scene area.
    static QRectF ZoomStepRect(const QRectF& v, const QPointF& p, bool zoomOut);
    /// The rectangle a wheel turn fits, s being the view's scene rectangle.
    static QRectF WheelZoomRect(const QRectF& s, int delta);
    /// The area a page shows on the label, millimetres from the page's corner: its crop box
    /// united with its art box.
    static QRectF PdfPageMillimetres(const PdfPage& page);
    /// What RenderVisibleArea renders for the visible scene area.
    static VisibleRender VisibleRenderArea(const QRectF& visible, const QPointF& pagePos, const QRectF& pageRect,
                                           bool mirror);

    const QVector<LabelTab>& Tabs() const { return tabs; }
    const EditorLabelPacket& Labels() const { return labels; }
    PDFEditorScene* CurrentScene() const { return currentScene; }
    QGraphicsView* CurrentView() const { return currentView; }
    bool IsSaved() const { return saved; }
    bool IsBusy() const { return busy; }

public Q_SLOTS:
    void on_openButton_clicked();
    void on_deleteArtworkButton_clicked();
    void on_closeButton_clicked();
    void on_sendToZUNOButton_clicked();
    void labelIndexChanged(int index);
    void LayerItemChanged(QListWidgetItem* item);
    void LayerRowChanged(int row);
    void on_cutLayerButton_clicked();
    void localSplitterMoved(int pos, int index);
    void clearStatus();

    void on_selectButton_clicked();
    void on_zoomAreaButton_toggled(bool checked);
    void on_zoomButton_toggled(bool checked);
    void on_panButton_toggled(bool checked);
    void on_fitToViewButton_clicked();
    void sceneZoomArea(QRectF rect);
    void ZoomScene(QPointF point);
    void scenePagePositionChanged(QPointF delta);
    void on_xPosSpinBox_valueChanged(double value);
    void on_yPosSpinBox_valueChanged(double value);
    void on_overprintButton_toggled();
    void on_mirrorButton_toggled();
    void viewHasChanged(int value);
    void scrollValueChanged();

    /// The close box and Escape end here: they act as Close.
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    /// Whether the set carries an artwork file its label does not hold yet.
    bool CarriesNewFiles(const EditorLabelPacket& set) const;
    LabelTab* CurrentTab();
    bool HasSceneAndView() const { return currentScene && currentView; }
    void SetTool(int tool, const QCursor& cursor);
    void SetViewCursor(const QCursor& cursor);
    /// Hands the artwork over under the status line and the progress bar.
    void SendWithStatus(HandOver how);
    /// A status cleared after 3 s; a lasting one (a refusal, a failure) stays until the next.
    void ShowStatus(const QString& text, bool lasting = false);
    /// "PDF Load Error" for the path, with the reason under it when there is one.
    void ShowLoadError(const QString& path, const QString& reason);
    void RequestVisibleAreaUpdate(bool force);
    void ApplyPageMove(const QPointF& pos);
    void OnRenderFailure(const QString& message);
    /// The tab of a label's front: its pack's name and its own.
    QString TabTitle(const EditorLabelRecord& record) const;
    /// What the editor's status line and the main window's status bar say of refused sides: each
    /// with its reason, then the labels that keep the artwork they had.
    static QString RefusalReport(const QStringList& failures, const QStringList& keeping);
    QPointF SidePosition(const LabelTab& tab) const;
    /// Where a page just opened goes, at its own size: centred on the selected faces that carry
    /// the label, overhanging the sheet where it must; else, for a carton, on its die-line; else on
    /// the middle of the pack's front (what the Front view shows at the pack's middle); else on the
    /// current tab's sheet. Off the selected faces a page that fits keeps within the sheet.
    QPointF NewPagePosition(const LabelTab& tab) const;
    /// The middle of the pack's front on the side's sheet, millimetres; none for a carton's
    /// die-line label or a label that does not face the front.
    std::optional<QPointF> FrontPoint(const LabelTab& tab) const;
    /// The part of the side's sheet the selected faces carrying the label show, millimetres; not
    /// valid when no such face is selected.
    QRectF SelectedFaceArea(const LabelTab& tab) const;
    void SetSidePosition(LabelTab& tab, const QPointF& pos);
    static void ResetPdfSettings(LabelTab& tab);
    /// Applies the stored layer states (entry j to row j's layer); the layers of the rows.
    static QVector<int> ApplyStoredLayerStates(LabelTab& tab);
    void TakeLabels(const EditorLabelPacket& newLabels);
    static std::vector<char>& SideBytes(LabelTab& tab);
    void ShowSidePosition(const QPointF& pos);

    std::unique_ptr<Ui::pdfEditorClass> form;
    QSharedPointer<Document> document;
    EditorLabelPacket labels;
    PDFEditorScene* currentScene = nullptr;
    QGraphicsView* currentView = nullptr;
    QVector<LabelTab> tabs;
    QCursor selectCursor;
    QCursor zoomInCursor;
    QCursor zoomOutCursor;
    bool ctrlHeld = false;
    bool suppressUpdates = false;
    bool busy = false;
    QRectF lastVisibleRect;
    QPointF lastPagePos;
    bool saved = true;
    bool cmykWhiteTransparent = false;
    QTimer* statusTimer = nullptr;
    QString sendFailure;
    QString sendReport;
};

} // namespace ka
