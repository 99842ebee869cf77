/*
 * Declares a fixed-size round marker whose one piece of state is its colour.
 */
#pragma once

#include <QColor>
#include <QWidget>

namespace brenlix::app {

// A filled circle.
class Dot : public QWidget {
    Q_OBJECT
public:
    Dot(int size, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Change it through setColor, which also asks for the repaint.
    QColor color_;
};

}  // namespace brenlix::app
