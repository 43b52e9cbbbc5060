#pragma once

#include "common/LibraryDrag.h"

#include <QListWidget>

/// \brief The icon list of library shapes, in the shape selector and the shape modeller's library
/// pane, that starts its own drag of a shape: the payload "Shape000::" and the shape's file.
///
/// The drag reads the shape from its owner's library (a ka::ShapeLibraryOwner); an owner that is
/// none starts no drag. The owner is the parent at construction; the modeller makes itself the
/// owner once its form is built. Kept outside the program's namespace because the forms promote it
/// by this name.
class ShapeListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit ShapeListWidget(QWidget* parent = nullptr);

    QWidget* Owner() const { return m_owner; }
    void SetOwner(QWidget* owner) { m_owner = owner; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ka::DragStartTracker m_press;
    QWidget* m_owner = nullptr;
};
