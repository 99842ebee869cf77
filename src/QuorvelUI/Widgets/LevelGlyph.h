#pragma once

#include <QWidget>

#include "QuorvelSuite/GlanceRecord.h"

namespace quorvel::ui {

// The symbol of a notice or an alert in its level colour; for ok it shows
// nothing and takes no space.
class LevelGlyph final : public QWidget {
    Q_OBJECT
public:
    explicit LevelGlyph(suite::GlanceLevel level, int pixels = 12, QWidget* parent = nullptr);
    suite::GlanceLevel level() const { return level_; }
    void setLevel(suite::GlanceLevel level);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    suite::GlanceLevel level_;
    int pixels_;
};

// The suite mark (the ring of seven arcs) at a size, in a colour.
class SuiteMarkWidget final : public QWidget {
    Q_OBJECT
public:
    SuiteMarkWidget(int pixels, QColor colour, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {pixels_, pixels_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int pixels_;
    QColor colour_;
};

}  // namespace quorvel::ui
