#pragma once

#include <QTimer>
#include <QWidget>

class QColor;
class QPainter;
class QRectF;

namespace brenlix::app {

// An indeterminate progress spinner; it turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int angle_ = 0;
    QTimer timer_;
};

// The spinner as drawn at `angle` in `box`; a busy button draws it too.
void drawSpinner(QPainter& p, const QRectF& box, int angle, const QColor& color);

}  // namespace brenlix::app
