#include "view/RenderViewPresenterFactory.h"

#include "view/RenderViewPresenterPan.h"
#include "view/RenderViewPresenterRotateSelect.h"
#include "view/RenderViewPresenterZoom.h"

namespace ka {

QSharedPointer<RenderViewPresenter> CreateRenderViewPresenter(int mode, const QSharedPointer<Document>& document,
                                                              RenderView* view)
{
    switch (mode) {
    case 0:
        return QSharedPointer<RenderViewPresenter>(new RenderViewPresenterRotateSelect(document, view));
    case 1:
        return QSharedPointer<RenderViewPresenter>(new RenderViewPresenterPan(document, view));
    case 2:
        return QSharedPointer<RenderViewPresenter>(new RenderViewPresenterZoom(document, view));
    default:
        // Interim: the translate, rotate and scale modes (3 to 5) have no presenter yet.
        return {};
    }
}

} // namespace ka
