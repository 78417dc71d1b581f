/*
 * Draws up to two nested one-pixel bevels and sets margins that keep the contents inside them.
 */
#include "ui/bevel_panel.h"

#include <QPainter>
#include <qdrawutil.h>

namespace fraymind {

BevelPanel::BevelPanel(Bevel outer, Bevel inner, QWidget* parent)
    : QWidget(parent), Outer(outer), Inner(inner) {
    const int m = (outer != Bevel::None ? 1 : 0) + (inner != Bevel::None ? 1 : 0);
    setContentsMargins(m, m, m, m);
    setAutoFillBackground(true);
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect r = rect();
    for (const Bevel bevel : {Outer, Inner}) {
        if (bevel == Bevel::None) continue;
        qDrawShadePanel(&painter, r, palette(), bevel == Bevel::Lowered, 1);
        // Runs only after a bevel is drawn, so without an outer one the inner lies at the edge.
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace fraymind
