#pragma once

#include "templates/TemplateBase.h"

#include <QDialog>

#include <memory>

class Ui_shelfTemplateClass;

namespace ka {

/// \brief Retail shelving put into the scene ("Shelf Visualiser"): a single shelf, a gondola,
/// refrigerated units, a dynamic shelf or an invisible container, stretched to the width.
///
/// The preview shows the unit; "Add Model to Scene" reads the unit's files again and adds its
/// models as one undo step for the shelving panel to fill.
class ShelfTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    ShelfTemplate(const QSharedPointer<Document>& document, int unused, QWidget* parent = nullptr);
    ~ShelfTemplate() override;

    void Initialise() override;
    void CreateLayout() override {}
    void ReCreateLayout() override {}
    void Reset() override;
    void RelayoutArtwork() override {}
    void LoadUnitStyle();

    Ui_shelfTemplateClass& Form() { return *m_ui; }
    const Model* TemplateModel() const { return m_model; }
    float WidthFactor() const { return m_widthFactor; }

public Q_SLOTS:
    void accept() override;
    void on_widthSpinBox_editingFinished();
    void on_resetButton_clicked();
    void on_shelfUnitStyleCombo_currentIndexChanged(int);

private:
    int Style() const;
    QString StyleFile(int style) const;
    /// The models of a style project, or empty after telling the user why not.
    QVector<Model> LoadStyleModels(int style);
    /// The single shelf read again and named for the shelf code; false after telling the user.
    bool LoadSingleShelf(Model& model);
    void Stretch(QVector<Model>& models, int style) const;

    std::unique_ptr<Ui_shelfTemplateClass> m_ui;
    float m_widthFactor = 1.0f;
    float m_loadedWidth = 0.0f;
};

} // namespace ka
