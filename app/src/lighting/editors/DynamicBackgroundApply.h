#pragma once

#include <QSharedPointer>
#include <QSize>
#include <QString>

class QUndoStack;

namespace ka {

class Document;
class DynamicBackground;

/// The name a dynamic background's environment takes in the project: "Dynamic-" and its name.
QString DynamicEnvironmentName(const QString& backgroundName);

/// The factor on a dynamic background's stored zoom in a view of another shape: a picture taller
/// (relative to its width) than the view is fitted by its height, so the zoom shrinks by the fit
/// ratio view aspect / picture aspect; otherwise 1. Always within (0, 1].
float DynamicBackgroundZoomFactor(const QSize& picture, const QSize& view);

/// Pushes the record onto the stack as one step "Apply Dynamic Background": the background and
/// foreground pictures (a record without a foreground removes the project's), the alignment, the
/// camera and the environment as far as the record carries them, and the zoom for a view of
/// viewSize. Nothing when the record has no background.
void PushDynamicBackground(QUndoStack& stack, const QSharedPointer<Document>& document,
                           const DynamicBackground& record, const QString& name, const QSize& viewSize);

} // namespace ka
