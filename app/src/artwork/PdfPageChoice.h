#pragma once

#include <QString>
#include <QVector>

class QWidget;

namespace ka {

/// Asks which pages of a document of pageCount pages to take ("Choose Pages", page 1 ticked at
/// first), text saying what becomes of them. The ticked page numbers (from 1) in page order; empty
/// when the user cancelled or ticked none.
QVector<int> ChoosePdfPages(const QString& text, int pageCount, QWidget* parent);

} // namespace ka
