/*
 * Declares the large-figure widget, whose getters report the content that was set, even when the
 * value on screen is shortened.
 */
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include "QuorvelBrenlix/Views/Content/PieceContent.h"

namespace brenlix::app {

// A large figure: dotted caption, value with unit, detail line.
class HeroMetric : public QWidget {
    Q_OBJECT
public:
    explicit HeroMetric(QWidget* parent = nullptr);
    void setContent(const HeroContent& content);
    QString caption() const { return caption_->text(); }
    QString value() const { return valueText_; }
    QString unit() const { return unit_->text(); }
    QString detail() const { return detail_->text(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitValue();
    // Held as a plain QWidget, so this header needs no Dot declaration.
    QWidget* dot_;
    QLabel* caption_;
    QLabel* value_;
    QLabel* unit_;
    QLabel* detail_;
    // The uncut value; value_ may hold a shortened text, so value() returns this one.
    QString valueText_;
};

}  // namespace brenlix::app
