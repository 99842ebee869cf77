#pragma once

#include <QVBoxLayout>
#include <map>
#include <string>
#include <vector>

namespace brenlix::app {

// Removes and deletes every item of a layout.
void clearLayout(QLayout* layout);

// Brings a column of rows keyed by id in line with `items`: a row whose id
// stays keeps its widget (and so its hover state), a new id gets a row from
// `make`, rows of ids that went are deleted, and the layout takes the order
// of `items`. Each kept or new row is handed its item through `apply`.
template <class Row, class Item, class RowId, class Make, class Apply>
void updateKeyedRows(QVBoxLayout* layout, std::vector<Row*>& rows, const std::vector<Item>& items, RowId rowId,
                     Make make, Apply apply) {
    std::map<std::string, Row*> byId;
    for (Row* row : rows) byId[rowId(*row)] = row;
    std::vector<Row*> next;
    for (const Item& item : items) {
        Row* row = nullptr;
        auto found = byId.find(item.id);
        if (found != byId.end()) {
            row = found->second;
            byId.erase(found);
        } else {
            row = make();
        }
        apply(*row, item);
        next.push_back(row);
    }
    for (auto& [id, row] : byId) delete row;
    for (Row* row : next) layout->removeWidget(row);
    for (Row* row : next) {
        layout->addWidget(row);
        row->show();
    }
    rows = std::move(next);
}

}  // namespace brenlix::app
