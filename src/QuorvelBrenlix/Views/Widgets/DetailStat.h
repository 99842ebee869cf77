/*
 * Declares a two-line widget whose label and value are read back from its child labels.
 */
#pragma once

#include <QLabel>
#include <QWidget>

#include "QuorvelBrenlix/Views/Content/PieceContent.h"

namespace brenlix::app {

// A small label over its value.
class DetailStat : public QWidget {
    Q_OBJECT
public:
    explicit DetailStat(QWidget* parent = nullptr);
    void setContent(const DetailStatContent& content);
    QString label() const { return label_->text(); }
    QString value() const { return value_->text(); }

private:
    // Both pointers are set in the constructor, so the getters use them without a null check.
    QLabel* label_;
    QLabel* value_;
};

}  // namespace brenlix::app
