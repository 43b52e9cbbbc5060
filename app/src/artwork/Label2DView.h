#pragma once

#include "model/Label.h"

#include <QGraphicsView>
#include <QSharedPointer>

namespace ka {

class Document;
class Label2DScene;

/// \brief Shows one side of one label flat, following the document's label and artwork changes.
///
/// The view draws its own copy of the label, so a label the document has dropped leaves the last
/// picture in place.
class Label2DView : public QGraphicsView
{
    Q_OBJECT
public:
    Label2DView(QSharedPointer<Document> document, const Label& label, bool back, QWidget* parent = nullptr);
    ~Label2DView() override;

    /// Follows another document (the project was replaced).
    void SetDocument(QSharedPointer<Document> document);
    /// Shows the render-type-2 artwork of the view's side from the current copy of the label.
    void RefreshArtwork();
    QImage RenderThumbnail(int width, int height);

    Label2DScene* Scene() const { return m_scene; }
    const Label& ViewLabel() const { return m_label; }

public Q_SLOTS:
    void labelDataChanged(uint labelId);
    void labelArtworkChanged(uint labelId, uint layerId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitLabel();
    bool CopyLabelFromDocument(uint labelId);

    QSharedPointer<Document> m_document;
    Label m_label;
    uint m_labelId;
    bool m_back;
    Label2DScene* m_scene;
};

} // namespace ka
