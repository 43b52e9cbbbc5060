/*
 * Declares the dialog for a case of fixed size, which has no size slots; accept is its one slot.
 */
#pragma once

#include "templates/TemplateBase.h"

#include <QDialog>

#include <memory>

class QGraphicsRectItem;
class QGraphicsScene;
class Ui_subTemplateClass;

namespace ka {

/// \brief A DVD case ("Media Case Template") whose stored model carries its printed sleeve label.
class MediaCaseTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    explicit MediaCaseTemplate(const QSharedPointer<Document>& document, QWidget* parent = nullptr);
    // Defined in the source file, where the Ui class is complete enough for unique_ptr to delete.
    ~MediaCaseTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    void Reset() override;
    void RelayoutArtwork() override {}

    Ui_subTemplateClass& Form() { return *m_ui; }
    const Model* TemplateModel() const { return m_model; }
    QGraphicsScene* LayoutScene() const { return m_scene; }

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui_subTemplateClass> m_ui;
    QGraphicsScene* m_scene = nullptr;
    // Owned by m_scene and replaced whenever the layout is drawn, so do not delete it or keep
    // copies.
    QGraphicsRectItem* m_outline = nullptr;
};

} // namespace ka
