#pragma once

#include <QLabel>

namespace brenlix::app {

// One line of text of any length (names and titles from other programs and
// from the disk): it asks for its natural width but gives way down to a few
// characters, then draws the text shortened with "…" (at the end or in the
// middle) and shows the whole text as its tooltip. text() stays the whole
// text; plain text only.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    bool isCut() const { return shownText() != text(); }
    // Off: the label shows no tooltip of its own (its row's shows instead).
    void setTooltipWhenCut(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTip();
    Qt::TextElideMode mode_;
    bool tooltipWhenCut_ = true;
};

}  // namespace brenlix::app
