/*
 * Empties a layout, going down into nested layouts.
 */
#include "QuorvelBrenlix/Views/Widgets/KeyedRows.h"

#include <QLayout>
#include <QWidget>

namespace brenlix::app {

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Taking an item out does not delete its widget, so that is done here.
        if (QWidget* w = item->widget()) delete w;
        if (QLayout* l = item->layout()) {
            clearLayout(l);
        }
        // For a nested layout the item is the layout itself, so it must be emptied first.
        delete item;
    }
}

}  // namespace brenlix::app
