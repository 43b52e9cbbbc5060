#pragma once

#include "templates/TemplateBase.h"

#include <QDialog>

#include <memory>

class QGraphicsRectItem;
class QGraphicsScene;
class Ui_pillowTemplateClass;

namespace ka {

/// \brief A folded magazine ("Magazine Template"): two pages and a spine scaled to the width and
/// height, with a "Base Artwork" label laid out as the open spread.
class MagazineTemplate : public QDialog, public TemplateBase
{
    Q_OBJECT

public:
    MagazineTemplate(const QSharedPointer<Document>& document, int unused, QWidget* parent = nullptr);
    ~MagazineTemplate() override;

    void Initialise() override;
    void CreateLayout() override;
    void ReCreateLayout() override;
    void Reset() override;
    void RelayoutArtwork() override {}

    Ui_pillowTemplateClass& Form() { return *m_ui; }
    const Model* TemplateModel() const { return m_model; }
    QGraphicsScene* LayoutScene() const { return m_scene; }

public Q_SLOTS:
    void accept() override;
    void on_widthSpinBox_editingFinished();
    void on_heightSpinBox_editingFinished();
    void on_resetButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SizeChanged(int axis, float value, float& member);

    std::unique_ptr<Ui_pillowTemplateClass> m_ui;
    QGraphicsScene* m_scene = nullptr;
    QGraphicsRectItem* m_outline = nullptr;
};

} // namespace ka
