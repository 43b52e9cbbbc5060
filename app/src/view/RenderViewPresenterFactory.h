#pragma once

#include <QSharedPointer>

namespace ka {

class Document;
class RenderView;
class RenderViewPresenter;

/// The presenter of an input mode: 0 rotate-select, 1 pan, 2 zoom, 3 translate, 4 rotate,
/// 5 scale. Null for a mode that has no presenter.
QSharedPointer<RenderViewPresenter> CreateRenderViewPresenter(int mode, const QSharedPointer<Document>& document,
                                                              RenderView* view);

} // namespace ka
