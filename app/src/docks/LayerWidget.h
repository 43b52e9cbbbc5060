#pragma once

#include "ui_layerWidget.h"

#include <QWidget>

namespace ka {

class Layer;

/// \brief One row of the layer dock: a layer's name and, for an effect layer, the buttons that open
/// its effect settings and its material. The row changes nothing itself; it reports what was
/// pressed with the layer's identifier and the dock acts.
class LayerWidget : public QWidget, public Ui_layerWidgetClass
{
    Q_OBJECT

public:
    /// The layer is read only here: rows outlive no refresh of the dock, layers may move.
    LayerWidget(const Layer* layer, QWidget* parent);

    void SetSelected(bool selected);
    bool IsSelected() const { return m_highlighted; }
    uint LayerId() const { return m_layerId; }

Q_SIGNALS:
    void materialEdited(uint layerId);
    void effectEdited(uint layerId);
    void layerSelected(uint layerId);

public Q_SLOTS:
    void on_maskButton_clicked();
    void on_editMatButton_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_highlighted = false;
    uint m_layerId = 0;
};

} // namespace ka
