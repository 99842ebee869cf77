#pragma once

#include <QFrame>

namespace brenlix::app {

// A one-pixel hairline rule.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brenlix::app
