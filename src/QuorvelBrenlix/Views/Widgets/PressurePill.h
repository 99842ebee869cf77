#pragma once

#include <QWidget>

#include "QuorvelBrenlix/Views/Content/PieceContent.h"

namespace brenlix::app {

// The memory-pressure badge: dot and words on a tinted capsule.
class PressurePill : public QWidget {
    Q_OBJECT
public:
    explicit PressurePill(QWidget* parent = nullptr);
    void setContent(const PressurePillContent& content);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PressurePillContent content_;
};

}  // namespace brenlix::app
