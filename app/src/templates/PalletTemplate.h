#pragma once

#include "templates/TemplateBase.h"

#include <QDialog>

#include <memory>

class QGraphicsScene;
class Ui_pillowTemplateClass;

namespace ka {

/// \brief A pallet ("Pallet Template") stretched to the width, added as a shelf base that the
/// shelving panel stacks packs on.
class PalletTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    PalletTemplate(const QSharedPointer<Document>& document, int unused, QWidget* parent = nullptr);
    ~PalletTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override {}
    void Reset() override;
    void RelayoutArtwork() override {}

    Ui_pillowTemplateClass& Form() { return *m_ui; }
    const Model* TemplateModel() const { return m_model; }

public Q_SLOTS:
    void accept() override;
    void on_widthSpinBox_editingFinished();
    void on_resetButton_clicked();

private:
    std::unique_ptr<Ui_pillowTemplateClass> m_ui;
    QGraphicsScene* m_scene = nullptr;
    bool m_resetting = false;
    bool m_explained = false;
};

} // namespace ka
