#pragma once

#include <QLabel>

class QPainter;

namespace brenlix::app {

// Text of any length on as many lines as it needs, broken between words and,
// in a word longer than the line (paths, names without spaces), anywhere.
// Never wider than it is given. Plain text only.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width`; answers its height.
    int layOut(int width, QPainter* painter) const;
};

}  // namespace brenlix::app
