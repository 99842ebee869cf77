#pragma once

#include <QColor>
#include <QWidget>

namespace brenlix::app {

// A capsule bar: track and a filled part of at least 3 pixels.
class CapsuleBar : public QWidget {
    Q_OBJECT
public:
    CapsuleBar(int height, bool showsTrack, QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    void setFill(const QColor& color, bool gradient);
    int filledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    bool showsTrack_;
    QColor fill_;
    bool gradient_ = true;
};

}  // namespace brenlix::app
