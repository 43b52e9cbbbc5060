#pragma once

#include "geometry/primitives/AABoundingBox.h"
#include "model/Material.h"
#include "templates/ShapedBagParameters.h"
#include "templates/Shape.h"

#include <QButtonGroup>
#include <QColor>
#include <QImage>
#include <QKeySequence>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector3D>

#include <functional>
#include <initializer_list>
#include <memory>

class QGraphicsRectItem;
class QGraphicsScene;
class QDialog;
class QDoubleSpinBox;
class QGraphicsView;
class QLayout;
class QImage;
class QPainter;
class QWidget;

class QKeyEvent;

namespace ka {

class Exception;

class BagTemplateInfo;
class Document;
class DoubleSpinBox;
class MatPreview;
class Model;

/// What a template dialog needs of its template model (the nodes and meshes it names
/// by position, labels it renames); a file with fewer is refused at load.
struct TemplateNeeds
{
    int nodes = 0;
    int meshes = 0;
    int labels = 0;
};

/// \brief What every pack template dialog shares: the template model being shaped and previewed,
/// the pack's parameter block, the fitting of the model's code-coloured regions, the flat layout
/// and the exchange of the parameters with a bag record.
///
/// A template dialog derives from QDialog, this class and its form, in that order. The members
/// that a bag record also holds carry that record's key names. Operations that need the template
/// model do nothing while no model is loaded.
class TemplateBase
{
public:
    explicit TemplateBase(const QSharedPointer<Document>& document);
    virtual ~TemplateBase();
    TemplateBase(const TemplateBase&) = delete;
    TemplateBase& operator=(const TemplateBase&) = delete;

    /// Loads the template model, builds the materials and the preview, fits and draws the model and
    /// fills the dialog's controls.
    virtual void Initialise() = 0;
    virtual void CreateLayout() = 0;
    virtual void ReCreateLayout() = 0;
    /// The template's default parameters.
    virtual void Reset() = 0;
    /// Lays the artwork across the panels again after a size change.
    virtual void RelayoutArtwork() = 0;
    /// v of texture set 0 of mesh 0 runs from the bottom to the top of the empty model.
    virtual void FitVerticalUVs();

    /// The loading rule of every Initialise: reads m_templateFile into m_model, or tells the user
    /// ("Template File Error") that it is missing, damaged or short of what needs asks, and returns
    /// false. previewArea receives the preview the first time; dialog is the parent of the message.
    bool LoadTemplateModel(QWidget* dialog, QWidget* previewArea, const TemplateNeeds& needs = TemplateNeeds());
    /// The second half of the loading rule, for a model read by other means: it becomes m_model
    /// (node transforms baked), with its materials, layout, bounds and preview.
    void AdoptTemplateModel(std::unique_ptr<Model> model, QWidget* previewArea);

    void UpdateModelBounds();
    /// Deletes the model and layout materials (a Reset's first step).
    void ReleaseMaterials();
    /// The box's size along axis (0 x, 1 y, 2 z); 0 for an invalid box.
    static float BoxExtent(const AABoundingBox& box, int axis);
    void ScaleModel(float sx, float sy, float sz);
    void ScaleBaseMesh(float sx, float sy, float sz);
    QVector<int> LabelNodeIds() const;
    /// 0 for either size derives both from the pack's sizes.
    void CreateLayoutArtwork(float width, float height);
    void UpdateUVLayout(float layoutWidth);
    void UpdateVerticalUVLayout(float layoutHeight);
    static QRectF PointsBoundingRect(const QVector<QPointF>& points);

    // Fitting by code colours of mesh 0.
    QVector<int> RegionIndices(const QVector<QColor>& colours) const;
    float RegionMaxX(const QVector<int>& indices) const;
    float RegionMinX(const QVector<int>& indices) const;
    float RegionMaxY(const QVector<int>& indices) const;
    float RegionMinY(const QVector<int>& indices) const;
    float RegionMaxZ(const QVector<int>& indices) const;
    float RegionMinZ(const QVector<int>& indices) const;
    QVector3D RegionCentre(const QVector<int>& indices, bool animMeshes) const;
    AABoundingBox RegionBounds(const QVector<int>& indices) const;
    void MoveRegionX(float d, const QVector<QColor>& colours);
    void MoveRegionY(float d, const QVector<QColor>& colours);
    void MoveRegionZ(float d, const QVector<QColor>& colours);
    void FitSeals();
    void FitTopBottomSeals();
    void FitTopSeal();
    void FitSideSeals(bool scaleDepth);
    void FoldBaseFlap(bool fold);
    /// The shippers' end flaps brought to the end flap length e fitted to the sizes (m_flapWidth
    /// across the height and depth, vertical die-line; m_flapHeight across the width and depth,
    /// horizontal); nothing unless all eight flap marker groups are in mesh 0.
    void FitEndFlapsVertical();
    void FitEndFlapsHorizontal();
    void MeasureCorners(bool keep);

    /// The fields a shaped bag is built from, as the template holds them.
    ShapedBagParameters ShapedBagSettings() const;

    // The bag record exchange.
    void FillBagInfo(BagTemplateInfo& info) const;
    void ApplyBagInfo(const BagTemplateInfo& info);
    /// Writes the bag data file; throws ka::Exception ("Unable to write to %1") on failure.
    /// Returns whether the file exists afterwards.
    bool SaveBagInfoFile(const QString& path) const;
    /// Reads a bag data file and applies its record; throws ka::Exception on failure, having
    /// applied nothing (code kNewerBagData when the file comes from a newer archive version).
    bool LoadBagInfoFile(const QString& path);
    /// The code of the exception LoadBagInfoFile throws for a file it cannot read because a newer
    /// version of the program wrote it.
    static constexpr int kNewerBagData = 8;
    /// "Failed to load the requested bag data file." and why: the record is of another kind of
    /// bag, or the file is damaged, or failure (when given) says a newer version wrote it.
    static QString BagDataFailureText(bool otherKind, const Exception* failure = nullptr);
    /// The bag record as the bytes a bag model carries; true when out is not empty.
    bool SaveBagInfo(QByteArray& out) const;
    /// Applies the record in data; false for empty data, which changes nothing. Throws
    /// ka::Exception for damaged data, having applied nothing.
    bool LoadBagInfo(const QByteArray& data);
    /// The template data kind stored with a bag model of a bag kind; -1 for kinds without a builder.
    static int BagTemplateDataKind(int templateType);
    /// Hands the finished bag to the project with its record; nothing for kinds without a builder.
    /// Returns whether a model was added.
    bool CreateBagModel(bool undoable);

    // What the bag dialogs share around their controls.
    /// Whether the template model and its layout materials are there to work on.
    bool TemplateReady() const;
    /// Tells the user that the template model is missing or, for a file that is there, that it
    /// could not be read ("Template File Error"), with detail (or the reader's message from the last
    /// load) on a line of its own, and leaves only keep (the dialog's Cancel button) usable on dialog.
    void ReportMissingTemplate(QWidget* dialog, QWidget* keep, const QString& detail = QString());
    /// The text of that report: "<name> file not found!" for a missing file, "<name> file could
    /// not be read!" and the reason on its own line for one that is there.
    QString TemplateFileProblem(const QString& reason) const;
    /// What follows a template model that could not be loaded (the user has been told): only keep
    /// stays usable on dialog, and the handlers leave the bag alone (HandlersBlocked).
    void DisableTemplateDialog(QWidget* dialog, QWidget* keep);
    /// Runs load (which applies a bag record and may throw ka::Exception) and checks that what it
    /// applied is a record of this dialog's kind (kind and one of templateFiles, by file name) with
    /// every index and choice in range (the fill type below fillTypes). Otherwise warns "Load Bag
    /// Data Failed", restores the defaults (Reset) and returns false.
    bool ApplyBagRecord(QWidget* dialog, const std::function<bool()>& load, int kind, const QStringList& templateFiles,
                        int fillTypes = 4);
    /// The start of a length handler: false when the field still shows value (nothing to do) or
    /// goes beyond limit, which is refused with "Error: Value too large" and tooLarge, the field
    /// showing value again. Otherwise value takes the field's length.
    bool TakeLength(QWidget* dialog, DoubleSpinBox& box, float& value, double limit, const QString& tooLarge);
    /// Whether a control handler must leave the bag alone: while the dialog fills its own
    /// controls, or when there is no template model to work on.
    bool HandlersBlocked() const { return m_internalUpdate || m_templateMissing; }
    /// Asks for a bag data file to load or save, starting in the folder last used for that and
    /// remembering the chosen file's folder (under settingsGroup's "lastsavefolder" or
    /// "lastopenfolder"); empty when cancelled. A file to load is asked about first when the
    /// fields were changed since the dialog opened or a file was last loaded or saved (LoadAllowed).
    static QString AskBagDataFile(QWidget* dialog, bool save, const QString& title, const QString& filter,
                                  const QString& settingsGroup = QStringLiteral("BagTemplate"));
    /// Shows the template model in the preview (made in previewLayout, a child of dialog, on first
    /// use; handed the model afterwards) and puts a new, empty layout scene of dialog on view in
    /// place of previous, which is deleted with its items: the caller forgets its item pointers.
    QGraphicsScene* ShowModelWithNewLayout(QWidget* dialog, QLayout* previewLayout, QGraphicsView* view,
                                          QGraphicsScene* previous);
    /// The template dialogs' window: the program's dialog look and the geometry stored under
    /// geometryKey (none when empty); StoreTemplateGeometry keeps the geometry there.
    /// It also watches the form: the fields as the dialog first shows them are its defaults (unless
    /// a record was applied before, see ApplyBagRecord), and Enter in a field presses no button.
    static void PrepareTemplateWindow(QDialog* dialog, const QString& geometryKey);
    /// "Reset To Defaults" asks first (Yes/No, No by default) when the form's fields differ from
    /// its defaults, or always when more is lost than the fields; true when the reset may go on.
    static bool ResetAllowed(QDialog* dialog, bool moreThanFields = false);
    /// The form's fields as they stand are its defaults (after a reset).
    static void KeepDefaultForm(QDialog* dialog);
    /// Loading a data file over fields changed since the dialog opened or a file was last loaded or
    /// saved asks first ("Data Overwrite Warning", Yes/No, No by default); true when it may go on.
    static bool LoadAllowed(QDialog* dialog);
    /// The fields as they stand, once a data file's values are shown in them or they were saved,
    /// lose nothing when the next file is loaded (the load and save handlers call it last).
    static void KeepLoadedForm(QDialog* dialog);
    /// The values of the fields a user types or picks in, in the order of the dialog's children.
    static QStringList FormValues(const QWidget* dialog);
    /// Whether the key event, its modifiers written "Shift+", "Ctrl+", "Alt+", "Meta+" before the
    /// key's name, is one of the platform's sequences for key (Undo, Redo).
    static bool IsStandardKey(const QKeyEvent* event, QKeySequence::StandardKey key);
    static void StoreTemplateGeometry(const QDialog* dialog, const QString& geometryKey);
    /// With lengths shown in inches ("Preferences/systemUnits" 1), these fields show three decimals.
    static void ShowInchDecimals(std::initializer_list<QDoubleSpinBox*> boxes);
    /// Asks for a bag data file to save (AskBagDataFile) and writes the current parameters into
    /// it; a failed write is reported ("Save Bag Data Failed"). Nothing happens when cancelled.
    void SaveBagDataAsked(QWidget* dialog, const QString& title, const QString& filter);
    /// The lock fields' shared reactions: the value (lengths in millimetres) is stored and the
    /// zipper placed, moved or taken away as the lock's state and type ask. False, with nothing
    /// done, while the handlers are blocked; the dialog then has no feature change to show.
    bool StoreLockActive(bool on);
    bool StoreLockType(int comboIndex);
    bool StoreLockPosition(float mm);
    bool StoreLockHeight(float mm);
    /// Half a step of the last decimal the field shows, in millimetres: the field's value and a
    /// length closer than this look the same to the user.
    static double LengthTolerance(const DoubleSpinBox& box);
    static bool SameLength(const DoubleSpinBox& box, double mm);
    /// The flat web of a pouch on a cleared layout scene, in millimetres (x across, y down): the
    /// white web outline (z 0, returned) and black fold and seal lines across it at the x
    /// positions of across and the y positions of along (z 5); nothing reacts to the mouse.
    static QGraphicsRectItem* DrawFlatWeb(QGraphicsScene& scene, float webWidth, float webLength,
                                          const QVector<float>& across, const QVector<float>& along);
    /// Fits the scene's items into view, keeping their aspect ratio.
    static void FitLayoutView(QGraphicsScene& scene, QGraphicsView& view);
    /// Whether the field's value lies beyond limit by more than the field can show.
    static bool BeyondLimit(const DoubleSpinBox& box, double limit);

    // Flat-layout pictures of the flexible packs (sizes in millimetres).
    void DrawSealRelief(float w, float h, QImage& relief);
    void DrawTopSealPattern(QPainter& p, int layoutWidth, int layoutHeight, bool plain);
    void DrawBottomSealPattern(QPainter& p, int layoutWidth, int layoutHeight, bool plain);
    /// Adds the lock pictures to relief and makes it, with the D-seal and crush dents, the relief
    /// channel of the layout material.
    void DrawClosureRelief(float w, float h, QImage& relief);
    /// The cut-out mask into the layout material's opacity channel; nothing while no cut-out
    /// feature is on.
    void DrawCutouts(float w, float h);

    // The standard bag models.
    void SelectTemplateFile(int variant, bool alternate);
    void SetBagDefaults();
    void ResetBagFeatures();
    void ShapeBagMesh();
    void UpdateZipper();
    void PlaceZipper(float position, float extent, const QString& file, const QString& flatMeshName);
    int ZipperNodeId() const;
    void RemoveZipper();
    void ReattachZipper(const QString& flatMeshName);
    void UpdateArtworkLayout();
    void LayoutBagArtwork(int artLayout);
    void LayoutBagArtworkVertical();
    /// The pillow's artwork label across: its film round the pack and the rear seal's fins.
    float PillowLabelWidth() const;
    /// Where the pillow's film panels (back, gusset, front, gusset, back) meet across its label,
    /// from the left fin's end to the right one's.
    QVector<float> PillowLabelBreaks() const;
    /// The flat-bottom bag's panel boundaries in the stored texture layout artLayout.
    void SetFlatBottomModelBreaks(int artLayout);
    /// Mesh 0's texture coordinates become the reference the panels are re-mapped from (u kept
    /// just inside 0 to 1).
    void StoreReferenceUVs();
    QImage CreateBaseArtworkImage();
    void ShiftArtworkUVs(float offset);
    void ShiftChannelImage(Material::ColourSource& channel);
    void BakeZipperPlacement(const QString& flatMeshName);
    static void AddModifierToMeshNodes(Model* model, uint meshId, const Material::ColourSource& channel);
    static void AddModifierToMeshNodes2(Model* model, uint meshId, const Material::ColourSource& channel);

    // The bags' "Add Template" builders; each returns whether it handed a model to the project.
    bool AddPillowTemplate(bool undoable);
    bool AddSachetTemplate(bool undoable);
    bool AddStandUpPouchTemplate(bool undoable);
    bool AddGussetedTemplate(bool undoable);
    bool AddQuatroTemplate(bool undoable);
    bool AddFlatBottomTemplate(bool undoable);

protected:
    QSharedPointer<Document> m_document;
    QString m_templateFolder;
    QString m_templateFile;
    MatPreview* m_preview = nullptr;
    Model* m_model = nullptr;
    int m_numModels = 0;
    float m_width = 0.0f, m_height = 0.0f, m_flatHeight = 0.0f;
    float m_origWidth = 0.0f, m_origHeight = 0.0f, m_origDepth = 0.0f;
    float m_topSealHeight = 0.0f;
    float m_sideDepth = 0.0f;
    float m_bottomSealHeight = 0.0f, m_rearSealWidth = 0.0f, m_rightSealWidth = 0.0f, m_leftSealWidth = 0.0f;
    float m_unfoldedHeightAddition = 0.0f;
    int m_topSealStyle = 0, m_bottomSealStyle = 0, m_rearSealStyle = 0, m_rightSealStyle = 0, m_leftSealStyle = 0;
    bool m_internalUpdate = false;
    bool m_loading = false;
    bool m_templateMissing = false;
    /// Why the last read of the template model failed (empty after a good read).
    QString m_templateReadError;
    /// While set, CreateLayoutArtwork draws nothing: a dialog that reshapes the model in several
    /// steps draws the layout artwork once, at the end.
    bool m_layoutArtworkDeferred = false;
    /// While set, CreateLayoutArtwork leaves the cut-out mask alone: a dialog that redraws its
    /// layout artwork on every change draws the full-size mask once, when it adds the pack.
    bool m_cutoutsAtAccept = false;
    Material* m_modelMaterial = nullptr;
    Material* m_layoutMaterial = nullptr;
    bool m_hasRearSeam = false;
    AABoundingBox m_emptyBounds;
    AABoundingBox m_filledBounds;
    QString m_templateName;
    bool m_hasTopSeal = false, m_hasRightSeal = false, m_hasLeftSeal = false, m_hasBottomSeal = false,
         m_hasRearSeal = false;
    int m_rearSealType = 0;
    QVector<QVector3D> m_uvReferencePositions;
    QVector<QVector3D> m_uvReferencePositions2;
    QVector<float> m_modelBreaks, m_modelBreaks2;
    QVector<float> m_textureBreaks, m_textureBreaks2;
    float m_flapWidth = 0.0f, m_flapHeight = 0.0f, m_origFlapSize = 0.0f;
    bool m_baseFlapFoldUnder = false, m_baseFlapIsFoldedUnder = false;
    int m_artLayoutDirection = 0;
    bool m_hasRoundedCorners = false;
    float m_cornerScale = 1.0f;
    float m_cornerStartOffset = 0.0f;
    bool m_tearNotchesActive = false;
    float m_tearNotchPosition = 0.0f, m_tearNotchWidth = 0.0f, m_tearNotchHeight = 0.0f;
    int m_tearNotchLocation = 0, m_tearNotchShape = 0;
    bool m_pegHoleActive = false;
    int m_pegShape = 1;
    float m_pegPos = 0.0f, m_pegWidth = 0.0f, m_pegHeight = 0.0f;
    bool m_cranulationsActive = false;
    float m_cranulationWidth = 3.0f, m_cranulationHeight = 3.0f;
    bool m_lockActive = false;
    int m_lockType = 1;
    float m_lockPos = 0.0f, m_lockHeight = 0.0f;
    bool m_dSealsActive = false;
    float m_dSealPos = 0.0f, m_dSealWidth = 0.0f, m_dSealHeight = 0.0f;
    AABoundingBox m_zipperBB;
    int m_zipperFace = 0;
    float m_b0 = 0.0f, m_b1 = 0.0f, m_b2 = 0.0f;
    bool m_gussetCrushActive = false;
    int m_gussetCrushShape = 0;
    float m_gussetCrushWidth = 0.0f, m_gussetCrushHeight = 0.0f;
    int m_templateType = 0;
    QButtonGroup m_buttonGroup;
    int m_baseMaterialIndex = 0;
    int m_baseMeshIndex = 0;
    int m_tapMeshIndex = 0;
    int m_topFlapStyle = 0, m_bottomFlapStyle = 0;
    float m_rearSealOffset = 0.0f;
    float m_realSealOffsetPercent = 0.25f;
    float m_topFlapAngle = 0.0f, m_bottomFlapAngle = 0.0f;
    int m_fillType = 0;
    int m_artLayout = 0;
    int m_pouchStyle = 0;
    QString m_topShapePath, m_midShapePath, m_baseShapePath;
    float m_contentsHeight = 120.0f;
    float m_artHeight = 165.0f;
    int m_rearSealStartLocation = 0;
    Shape m_topShape, m_midShape, m_baseShape, m_gussetShape, m_pillowShape;
    float m_topShapePathLength = 0.0f;
    Shape m_backupGussetShape, m_backupPillowShape, m_backupTopShape, m_backupMidShape, m_backupBaseShape;
    int m_midPointIndex = -1;
    float m_topXScale = 1.0f, m_topYScale = 1.0f, m_midXScale = 1.0f, m_midYScale = 1.0f, m_baseXScale = 1.0f,
          m_baseYScale = 1.0f;
    float m_midPosPercent = 0.5f;
    float m_contentsOffset = 0.0f;
    bool m_useSameShapesForAll = true;
    float m_rearSealOffsetPosition = 0.0f;
    int m_realSealPointOffset = 0;
    float m_nozzleHeight = 10.0f, m_nozzleWidth = 20.0f, m_coneHeight = 10.0f, m_coneWidth = 20.0f;
    float m_topFlap = 0.0f, m_preTopFlapSize = 0.0f;
    float m_fillAmount = 1.0f;
    float m_origRealSealOffset = 0.0f, m_origTopFlap = 0.0f;
    float m_bottomSpacer = 60.0f;
    int m_cornerStyle = 0;
    QString m_flatMeshName;
    bool m_keepParameters = false;
    float m_artLayoutOffset = 0.0f;
    QVector<float> m_artLayoutBreaks;
    int m_editModelIndex = -1;
    float m_sidePanelDepth = 0.0f, m_origSidePanelDepth = 0.0f;
    float m_sidePanelScale = 1.0f;
    float m_sidePanelSpacer = 0.0f, m_mainPanelSpacer = 0.0f, m_sidePanelOffset = 0.0f;

private:
    // The last relief picture turned into a normal map, and that map.
    QImage m_reliefNormalsSource, m_reliefNormals;
    QSizeF m_reliefNormalsSize;
    int m_reliefNormalsType = 0;

    struct BagLabel;
    /// The steps every builder shares: relief and cut-out modifiers, the baked zipper, then the
    /// model and its "Base Artwork" label into the project.
    bool AddBagModelAndLabel(bool undoable, const BagLabel& label, bool reliefPicture, bool redrawCutouts,
                             bool shiftPictures);
    bool AddGussetedKindTemplate(bool undoable);
    void DrawSealBandPattern(QPainter& p, int layoutWidth, int layoutHeight, bool plain, int style, float sealHeight,
                             bool top);
    /// Mesh 0 and, when the model has them, anim mesh 0: the lists the fitting moves.
    template <typename Step> void ForFitMeshes(const Step& step);
    void MoveRegion(int axis, float d, const QVector<QColor>& colours);
    void RefreshPreview();
    /// The template's base mesh, or null when the index names none.
    const QVector<QVector3D>* BaseVertices() const;
};

} // namespace ka
