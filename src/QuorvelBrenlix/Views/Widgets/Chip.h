#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace brenlix::app {

// A small chip: coloured dot and a word on a tinted capsule (health chips).
class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(int dot, int pixelSize, QFont::Weight weight, QWidget* parent = nullptr);
    void setContent(const QString& text, const QColor& color);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int dot_, pixelSize_;
    QFont::Weight weight_;
    QString text_;
    QColor color_;
};

}  // namespace brenlix::app
