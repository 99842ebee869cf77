#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace brenlix::app {

// A label with "−" and "+" buttons; the form decides what a step does.
class Stepper : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    void setCanStep(bool down, bool up);
    QPushButton* downButton() const { return down_; }
    QPushButton* upButton() const { return up_; }

signals:
    void steppedDown();
    void steppedUp();

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* label_;
    QPushButton* down_;
    QPushButton* up_;
};

}  // namespace brenlix::app
