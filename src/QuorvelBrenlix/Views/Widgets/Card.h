#pragma once

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

class QHBoxLayout;

namespace brenlix::app {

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

}  // namespace brenlix::app
