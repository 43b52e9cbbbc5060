#include "lighting/editors/DynamicBackgroundApply.h"

#include "document/Document.h"
#include "document/commands/ChangeEnvironment.h"
#include "document/commands/SetBackgroundImage.h"
#include "document/commands/SetBackgroundImageAlignment.h"
#include "document/commands/SetDBCameraFOV.h"
#include "document/commands/SetDBCameraPitch.h"
#include "document/commands/SetDBCameraYaw.h"
#include "document/commands/SetDBCameraZoom.h"
#include "document/commands/SetForegroundImage.h"
#include "scene/DynamicBackground.h"

#include <QCoreApplication>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {

QString DynamicEnvironmentName(const QString& backgroundName)
{
    return QStringLiteral("Dynamic-") + backgroundName;
}

float DynamicBackgroundZoomFactor(const QSize& picture, const QSize& view)
{
    if (picture.width() <= 0 || picture.height() <= 0 || view.width() <= 0 || view.height() <= 0)
        return 1.0f;
    const float a = float(picture.height()) / float(picture.width());
    const float v = float(view.height()) / float(view.width());
    if (!(a > v))
        return 1.0f;
    const float k = v / a;
    return std::isfinite(k) && k > 0.0f ? std::min(k, 1.0f) : 1.0f;
}

void PushDynamicBackground(QUndoStack& stack, const QSharedPointer<Document>& document,
                           const DynamicBackground& record, const QString& name, const QSize& viewSize)
{
    if (!document || !record.hasBackground)
        return;
    stack.beginMacro(QCoreApplication::translate("ka::BackgroundSelector", "Apply Dynamic Background"));
    stack.push(new SetBackgroundImage(document, record.backgroundImage));
    stack.push(new SetBackgroundImageAlignment(document, record.imageAlignment, true, document->background.imageLocked));
    stack.push(new SetForegroundImage(document, record.hasForegound ? record.foregroundImage : QImage()));
    if (record.hasCameraFOV) {
        stack.push(new SetDBCameraFOV(document, record.cameraFOV));
        stack.push(new SetDBCameraPitch(document, record.cameraPitch));
        stack.push(new SetDBCameraYaw(document, record.cameraYaw));
    }
    if (record.hasEnvironment)
        stack.push(new ChangeEnvironment(document, DynamicEnvironmentName(name), record.environment));
    if (record.hasCameraZoom)
        stack.push(new SetDBCameraZoom(
            document, DynamicBackgroundZoomFactor(record.backgroundImage.size(), viewSize) * record.cameraZoom));
    stack.endMacro();
}

} // namespace ka
