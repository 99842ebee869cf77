#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <string>

namespace quorvel::ui::KitStyle {

// Pixel sizes (a point of the design is one device-independent pixel).
inline constexpr int headline = 13;
inline constexpr int body = 13;
inline constexpr int callout = 12;
inline constexpr int subheadline = 11;
inline constexpr int caption = 11;

// DejaVu Sans, set explicitly, at a pixel size.
QFont font(int pixels, QFont::Weight weight = QFont::Normal);
// The same with digits of equal width, for figures that change.
QFont figures(int pixels, QFont::Weight weight = QFont::Normal);

// A label that never reads markup: peer text shows as the characters it is.
QLabel* label(const QString& text, const QFont& font, QWidget* parent = nullptr);
QLabel* label(const std::string& text, const QFont& font, QWidget* parent = nullptr);
void setColour(QLabel* label, const QColor& colour);

QColor secondaryText(bool dark);

// A one-line label for text that may be of any length (peer labels and
// units): it asks for its natural width but gives way down to a few
// characters, then draws the text cut at the end with "…" and shows the whole
// text as its tooltip. Plain text only; the cut never splits a character
// from its combining marks.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void updateTip();
};

}  // namespace quorvel::ui::KitStyle
