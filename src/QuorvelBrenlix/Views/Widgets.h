#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Views/Content/PieceContent.h"

class QHBoxLayout;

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

// The whole of a plain text as a tooltip, never read as markup.
QString plainTooltip(const QString& text);

// A titled container: header line (title, trailing view) only when either
// is given, content below; 20-pixel padding, rounded fill and hairline.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(const QString& title = {}, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    QLabel* titleLabel() const { return title_; }
    void setTitle(const QString& title);
    // Puts a view at the right end of the title line (making the line).
    void setTrailing(QWidget* trailing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ensureHeader();
    QVBoxLayout* outer_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QLabel* title_ = nullptr;
};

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

// An indeterminate progress spinner; it turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int angle_ = 0;
    QTimer timer_;
};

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

// A one-pixel hairline rule.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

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

// A large figure: dotted caption, value with unit, detail line.
class HeroMetric : public QWidget {
    Q_OBJECT
public:
    explicit HeroMetric(QWidget* parent = nullptr);
    void setContent(const HeroContent& content);
    QString caption() const { return caption_->text(); }
    QString value() const { return valueText_; }
    QString unit() const { return unit_->text(); }
    QString detail() const { return detail_->text(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitValue();
    QWidget* dot_;
    QLabel* caption_;
    QLabel* value_;
    QLabel* unit_;
    QLabel* detail_;
    QString valueText_;
};

// A small label over its value.
class DetailStat : public QWidget {
    Q_OBJECT
public:
    explicit DetailStat(QWidget* parent = nullptr);
    void setContent(const DetailStatContent& content);
    QString label() const { return label_->text(); }
    QString value() const { return value_->text(); }

private:
    QLabel* label_;
    QLabel* value_;
};

// A filled circle.
class Dot : public QWidget {
    Q_OBJECT
public:
    Dot(int size, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// Removes and deletes every item of a layout.
void clearLayout(QLayout* layout);

// Brings a column of rows keyed by id in line with `items`: a row whose id
// stays keeps its widget (and so its hover state), a new id gets a row from
// `make`, rows of ids that went are deleted, and the layout takes the order
// of `items`. Each kept or new row is handed its item through `apply`.
template <class Row, class Item, class RowId, class Make, class Apply>
void updateKeyedRows(QVBoxLayout* layout, std::vector<Row*>& rows, const std::vector<Item>& items, RowId rowId,
                     Make make, Apply apply) {
    std::map<std::string, Row*> byId;
    for (Row* row : rows) byId[rowId(*row)] = row;
    std::vector<Row*> next;
    for (const Item& item : items) {
        Row* row = nullptr;
        auto found = byId.find(item.id);
        if (found != byId.end()) {
            row = found->second;
            byId.erase(found);
        } else {
            row = make();
        }
        apply(*row, item);
        next.push_back(row);
    }
    for (auto& [id, row] : byId) delete row;
    for (Row* row : next) layout->removeWidget(row);
    for (Row* row : next) {
        layout->addWidget(row);
        row->show();
    }
    rows = std::move(next);
}

}  // namespace brenlix::app
