#include "QuorvelUI/Widgets/SuiteFloatingBar.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "QuorvelUI/Qt/SuiteMarkPainter.h"
#include "QuorvelUI/SuiteFormat.h"
#include "QuorvelUI/SuiteParticipant.h"
#include "QuorvelUI/Theme.h"
#include "QuorvelUI/Widgets/KitStyle.h"
#include "QuorvelUI/Widgets/LevelGlyph.h"
#include "QuorvelUI/Widgets/SuiteRowsView.h"

namespace quorvel::ui {

namespace {

// Draws a chevron pointing up or down.
class ChevronButton final : public QPushButton {
public:
    explicit ChevronButton(QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    bool up = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = rect().center();
        const double d = up ? -1 : 1;
        painter.drawPolyline(QPolygonF{QPointF(c.x() - 5, c.y() - 2.5 * d), QPointF(c.x(), c.y() + 2.5 * d),
                                       QPointF(c.x() + 5, c.y() - 2.5 * d)});
    }
};

}  // namespace

SuiteFloatingBar::SuiteFloatingBar(SuiteParticipant& suite, std::function<void(bool)> onHover, QWidget* parent)
    : QWidget(parent), suite_(suite), onHover_(std::move(onHover)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Window, toQColor(Theme::ink));
    p.setColor(QPalette::Base, toQColor(Theme::ink));
    p.setColor(QPalette::Button, QColor(255, 255, 255, 30));
    setPalette(p);
    setFont(KitStyle::font(KitStyle::caption));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(new SuiteMarkWidget(14, Qt::white, this));
    header->addWidget(KitStyle::label(QStringLiteral("Quorvel"), KitStyle::font(KitStyle::caption, QFont::DemiBold), this));
    header->addStretch(1);
    auto* chevron = new ChevronButton(this);
    chevron_ = chevron;
    connect(chevron_, &QPushButton::clicked, this, [this] {
        suite::SuiteSettings s = suite_.settings();
        s.floatingExpanded = !s.floatingExpanded;
        suite_.setSettings(s);
    });
    header->addWidget(chevron_);
    column->addLayout(header);
    body_ = new QVBoxLayout();
    body_->setSpacing(6);
    column->addLayout(body_);
    column->addStretch(1);
    rebuild();
    subscription_ = suite_.changed().subscribe([this] { refresh(); });
}

void SuiteFloatingBar::refresh() {
    const bool expanded = suite_.settings().floatingExpanded;
    if (built_ && expanded == builtExpanded_ && shown_ == suite_.rows().get()) return;
    rebuild();
}

void SuiteFloatingBar::rebuild() {
    while (QLayoutItem* item = body_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    built_ = true;
    shown_ = suite_.rows().get();
    builtExpanded_ = suite_.settings().floatingExpanded;
    auto* chevron = static_cast<ChevronButton*>(chevron_);
    chevron->up = builtExpanded_;
    chevron->setAccessibleName(builtExpanded_ ? QStringLiteral("Collapse floating bar") : QStringLiteral("Expand floating bar"));
    chevron->update();

    if (builtExpanded_) {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setAutoFillBackground(false);
        auto* rows = new SuiteRowsView(suite_, true, true);
        rows->setAutoFillBackground(false);
        scroll->setWidget(rows);
        body_->addWidget(scroll, 1);
    } else {
        const NumberLocale numbers = NumberLocale::current();
        const QColor secondary = KitStyle::secondaryText(true);
        for (const suite::SuiteRow& row : shown_) {
            auto* line = new QWidget(this);
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(6);
            const QString name = QString::fromStdString(suite::shortName(row.app()));
            h->addWidget(KitStyle::label(name, KitStyle::font(KitStyle::caption, QFont::Medium), line));
            if (const suite::GlanceRecord* record = row.record()) {
                h->addWidget(new LevelGlyph(record->level, 11, line));
                h->addStretch(1);
                h->addSpacing(6);
                std::string values;
                for (std::size_t i = 0; i < record->metrics.size() && i < 2; ++i) {
                    if (i) values += "  ";
                    values += SuiteFormat::text(record->metrics[i], numbers);
                }
                h->addWidget(KitStyle::label(values, KitStyle::figures(KitStyle::caption), line));
                line->setAccessibleName(name + QStringLiteral(" ") + QString::fromStdString(values));
            } else {
                h->addStretch(1);
                QLabel* stopped = KitStyle::label(QStringLiteral("not running"), KitStyle::font(KitStyle::caption), line);
                KitStyle::setColour(stopped, secondary);
                h->addWidget(stopped);
                line->setAccessibleName(name + QStringLiteral(", not running"));
            }
            body_->addWidget(line);
        }
    }
    updateGeometry();
    if (onContentChanged) onContentChanged();
}

int SuiteFloatingBar::heightForWidth(int width) const {
    if (!layout()) return sizeHint().height();
    // Labels without word wrap have no height-for-width of their own.
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

void SuiteFloatingBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::cardRadius, Theme::cardRadius);
    painter.fillPath(path, toQColor(Theme::ink));
}

void SuiteFloatingBar::enterEvent(QEnterEvent* event) {
    if (onHover_) onHover_(true);
    QWidget::enterEvent(event);
}

void SuiteFloatingBar::leaveEvent(QEvent* event) {
    if (onHover_) onHover_(false);
    QWidget::leaveEvent(event);
}

SuiteSettingsSection::SuiteSettingsSection(SuiteParticipant& suite, QWidget* parent) : QWidget(parent), suite_(suite) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    toggle_ = new QCheckBox(QStringLiteral("Show my own tray icon"), this);
    toggle_->setFont(KitStyle::font(KitStyle::body));
    toggle_->setAccessibleName(QStringLiteral("Show my own tray icon"));
    toggle_->setChecked(suite_.showOwnIconSetting());
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { suite_.setShowOwnIconSetting(on); });
    column->addWidget(toggle_);
    QLabel* note = KitStyle::label(
        QStringLiteral("When two or more Quorvel apps are running they share one tray icon with a readout of the "
                       "whole suite."),
        KitStyle::font(KitStyle::caption), this);
    note->setWordWrap(true);
    KitStyle::setColour(note, KitStyle::secondaryText(false));
    column->addWidget(note);
    subscription_ = suite_.changed().subscribe([this] {
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(suite_.showOwnIconSetting());
    });
}

}  // namespace quorvel::ui
