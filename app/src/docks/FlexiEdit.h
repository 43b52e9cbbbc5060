#pragma once

#include "document/Document.h"
#include "model/Material.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QSharedPointer>

#include <memory>

class QLabel;
class Ui_flexiEditClass;

namespace ka {

class Model;

/// \brief Builds a flexible model from the empty and the full version of one pack: the empty
/// model's meshes with the full model's meshes as their blend targets, mesh for mesh.
///
/// The model handed in is changed in place and stays the caller's. A flexible model handed in is
/// edited: its meshes are the empty shape and its anim meshes the full one, so either can be
/// replaced by a new file while the other is kept.
class FlexiEdit : public QDialog
{
    Q_OBJECT

public:
    FlexiEdit(const QSharedPointer<Document>& document, Model* model, QWidget* parent = nullptr);
    ~FlexiEdit() override;

    bool AddBaseArtwork() const { return m_addBaseArtwork; }
    float ArtworkWidth() const { return m_artworkWidth; }
    float ArtworkHeight() const { return m_artworkHeight; }
    bool SaveAsTemplate() const { return m_saveAsTemplate; }
    bool SaveAsVariable() const { return m_saveAsVariable; }
    const QPixmap& Icon() const { return m_icon; }
    Ui_flexiEditClass& Form() { return *m_ui; }

    /// Both versions are loaded and the model's meshes and blend targets agree mesh for mesh in
    /// their vertex, normal, tangent and bitangent counts.
    bool PairMatches() const;
    /// The material every loaded version gets: neutral grey, so that the two versions compare
    /// by shape alone.
    static Material NeutralMaterial();

public Q_SLOTS:
    void on_addEmptyButton_clicked();
    void on_addFullButton_clicked();
    void on_previewSlider_valueChanged(int value);
    void on_artworkWidthSpinBox_valueChanged(double value);
    void on_artworkHeightSpinBox_valueChanged(double value);
    void on_addBaseArtGroup_toggled(bool on);
    void on_saveAsTemplateButton_clicked();
    void on_saveAsVarButton_clicked();
    void accept() override;

private:
    /// Asks for a file and imports it behind the progress window; null when cancelled or failed.
    std::unique_ptr<Model> LoadVersion();
    void AddVersion(std::unique_ptr<Model>& version, QLabel* label);
    void BuildFlexibleModel();
    void UpdatePreview();
    void UpdateControls();
    /// The model drawn alone with the scene's camera at that size; a null image when it cannot be drawn.
    QImage Render(Model& model, int width, int height);
    void ShowThumbnail(Model& model, QLabel* label);

    std::unique_ptr<Ui_flexiEditClass> m_ui;
    QSharedPointer<Document> m_document;
    Model* m_model;
    std::unique_ptr<Model> m_empty;
    std::unique_ptr<Model> m_full;
    QPixmap m_icon;
    bool m_addBaseArtwork = false;
    float m_artworkWidth = 100.0f;
    float m_artworkHeight = 100.0f;
    bool m_saveAsTemplate = false;
    bool m_saveAsVariable = false;
};

} // namespace ka
