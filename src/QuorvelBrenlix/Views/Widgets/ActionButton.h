#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>
#include <string>

namespace brenlix::app {

// A push button in one of the app's styles; "busy" draws a spinner in place
// of the label (and keeps the button's width).
class ActionButton : public QPushButton {
    Q_OBJECT
public:
    enum class Style { prominent, standard, borderless };
    enum class Size { small, regular, large };
    ActionButton(const QString& text, Style style, Size size = Size::regular, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setSymbol(const std::string& name, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyStyle();
    Style style_;
    Size size_;
    bool busy_ = false;
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace brenlix::app
