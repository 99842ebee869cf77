#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace brenlix::app {

// A segmented picker: equal segments, one selected.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget* parent = nullptr);
    void setSegments(const std::vector<std::string>& titles);
    void setCurrentIndex(int index);  // no signal
    int currentIndex() const { return current_; }
    int count() const { return int(titles_.size()); }
    QString segmentTitle(int index) const;
    // As a user's click on a segment.
    void choose(int index);
    QSize sizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<QString> titles_;
    int current_ = 0;
};

}  // namespace brenlix::app
