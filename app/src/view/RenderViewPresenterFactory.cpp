#include "view/RenderViewPresenterFactory.h"

#include "view/RenderViewPresenterPan.h"
#include "view/RenderViewPresenterRotate.h"
#include "view/RenderViewPresenterRotateSelect.h"
#include "view/RenderViewPresenterScale.h"
#include "view/RenderViewPresenterTranslate.h"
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
    case 3:
        return QSharedPointer<RenderViewPresenter>(new RenderViewPresenterTranslate(document, view));
    case 4:
        return QSharedPointer<RenderViewPresenter>(new RenderViewPresenterRotate(document, view));
    case 5:
        return QSharedPointer<RenderViewPresenter>(new RenderViewPresenterScale(document, view));
    default:
        return {};
    }
}

} // namespace ka
