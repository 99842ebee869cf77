/*
 * Draws one live chart with a hover readout on Qt Charts. setContent() takes new content and
 * updates just the parts that differ, while LiveChartView turns pointer positions into times and
 * passes them through onSelection to setSelection(). When something changed, both paths end in
 * applyReadout(), which combines the stored content_ and selection_ into readout items, a time
 * text and a vertical rule. Drawn series match content_.series index for index, and ensureSeries()
 * restores that match before points are written.
 */
#include "QuorvelBrenlix/Views/LiveChartCard.h"

#include <QDateTime>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <chrono>
#include <utility>

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>

#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/Widgets/Card.h"
#include "QuorvelBrenlix/Views/Widgets/Dot.h"

namespace brenlix::app {

using theme::q;

namespace {
// Chart x values are milliseconds since the epoch, the unit QDateTimeAxis works in. The cast cuts
// off the rest, so 1,500,900 microseconds become 1500. Present-day values are far below 2^53, so
// the later conversion to double is exact.
qint64 msecs(WallTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
// Takes a double because a pixel seldom maps to a whole millisecond; the cast cuts the value to
// the clock's own resolution.
WallTime fromMsecs(double ms) {
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double, std::milli>(ms)));
}
}  // namespace

LiveChartView::LiveChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    // Without tracking, Qt sends move events just while a button is pressed, and hovering would
    // select nothing.
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent"));
    setInteractive(false);
}

// Converts the pointer step by step: view to scene, scene to chart, and chart position to axis
// value, whose x is the time.
void LiveChartView::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    if (!onSelection || !chart()) return;
    const QPointF scenePos = mapToScene(event->position().toPoint());
    const QPointF chartPos = chart()->mapFromScene(scenePos);
    // Over the axis labels or margins there is no time to read, so the selection ends although the
    // pointer is still inside the view.
    if (!chart()->plotArea().contains(chartPos)) {
        onSelection(std::nullopt);
        return;
    }
    const QList<QAbstractSeries*> all = chart()->series();
    if (all.isEmpty()) return;
    // mapToValue() needs a series to know which axes apply. In LiveChartCard all series share the
    // same two axes, so the first one does, and the rule is there even without data.
    const QPointF value = chart()->mapToValue(chartPos, all.front());
    onSelection(fromMsecs(value.x()));
}

void LiveChartView::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    if (onSelection) onSelection(std::nullopt);
}

LiveChartCard::LiveChartCard(QWidget* parent) : Card(QStringLiteral(" "), nullptr, parent) {
    readout_ = new QWidget(this);
    setTrailing(readout_);
    readoutLayout_ = new QHBoxLayout(readout_);
    readoutLayout_->setContentsMargins(0, 0, 0, 0);
    readoutLayout_->setSpacing(12);
    readoutTime_ = theme::label({}, 11, QFont::Medium, theme::Tone::secondary, readout_);
    readoutTime_->hide();
    readoutLayout_->addWidget(readoutTime_);

    // Made without a parent; the chart view created below takes ownership of it.
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(0, 10, 6, 0));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    chart_->setBackgroundRoundness(0);

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    timeAxis_->setTickCount(4);
    timeAxis_->setGridLineVisible(false);
    timeAxis_->setLineVisible(false);
    timeAxis_->setLabelsFont(theme::font(10));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);

    valueAxis_ = new QCategoryAxis;
    // Puts each label at its tick's value instead of centring it between two boundaries.
    valueAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    valueAxis_->setLabelsFont(theme::font(10));
    valueAxis_->setLineVisible(false);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);

    rule_ = new QLineSeries;
    // The series must be in the chart before it can be attached to the chart's axes.
    chart_->addSeries(rule_);
    rule_->attachAxis(timeAxis_);
    rule_->attachAxis(valueAxis_);
    rule_->setVisible(false);
    // Has to wait until both axes and the rule exist, because it colours all three.
    applyPalette();

    view_ = new LiveChartView(chart_, this);
    view_->setFixedHeight(170);
    view_->onSelection = [this](std::optional<WallTime> t) { setSelection(t); };
    Card::content()->addWidget(view_);
}

void LiveChartCard::applyPalette() {
    timeAxis_->setLabelsColor(theme::tone(palette(), theme::Tone::secondary));
    valueAxis_->setLabelsColor(theme::tone(palette(), theme::Tone::secondary));
    valueAxis_->setGridLineColor(theme::hairline(palette()));
    QColor ruleColor = palette().color(QPalette::WindowText);
    ruleColor.setAlphaF(0.25f);
    QPen rulePen(ruleColor, 1, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths count in pen widths; with a width of 1 this gives 3 pixels drawn and 3 left
    // out.
    rulePen.setDashPattern({3, 3});
    rule_->setPen(rulePen);
}

void LiveChartCard::changeEvent(QEvent* event) {
    Card::changeEvent(event);
    // Axis and pen colours are copies taken from the palette, so they must be set again when it
    // changes.
    if (event->type() == QEvent::PaletteChange && chart_) applyPalette();
}

// Returns true when the series were made anew and are still empty, which tells setContent() to
// fill them all. Order counts: ids "a", "b" followed by "b", "a" lead to a rebuild.
bool LiveChartCard::ensureSeries() {
    // Series are made once per id list; later ticks only replace points.
    bool same = drawn_.size() == content_.series.size();
    for (std::size_t i = 0; same && i < drawn_.size(); ++i) same = drawn_[i].area->name() == q(content_.series[i].id);
    if (same) return false;
    for (auto& d : drawn_) {
        // removeSeries() gives ownership back to the caller, hence the deletes. Deleting the area
        // also deletes its upper and lower edges, which are its children.
        chart_->removeSeries(d.area);
        chart_->removeSeries(d.line);
        delete d.area;
        delete d.line;
    }
    drawn_.clear();
    for (const auto& series : content_.series) {
        // One band consists of an upper and a lower edge, the area that fills between them, and a
        // separate line that traces the high values.
        Drawn d{new QLineSeries, new QLineSeries, nullptr, new QLineSeries};
        d.area = new QAreaSeries(d.upper, d.lower);
        // An area series does not own its edge series: it does now.
        d.upper->setParent(d.area);
        d.lower->setParent(d.area);
        d.area->setName(q(series.id));
        const QColor c = theme::color(series.color);
        QColor fill = c;
        fill.setAlphaF(0.16f);
        d.area->setBrush(fill);
        d.area->setPen(Qt::NoPen);
        d.line->setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        chart_->addSeries(d.area);
        chart_->addSeries(d.line);
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(d.area), static_cast<QAbstractSeries*>(d.line)}) {
            s->attachAxis(timeAxis_);
            s->attachAxis(valueAxis_);
        }
        drawn_.push_back(d);
    }
    // The rule stays on top of the bands.
    chart_->removeSeries(rule_);
    chart_->addSeries(rule_);
    // Taking the rule out of the chart detached it from its axes, so both must be attached again.
    rule_->attachAxis(timeAxis_);
    rule_->attachAxis(valueAxis_);
    return true;
}

void LiveChartCard::setContent(const ChartContent& content, WallTime now) {
    const TimeRange range = chartTimeRange(content, now);
    // Only what changed is handed to the chart: an unchanged series, axis
    // or title is not touched, so it is not laid out or drawn again.
    if (drawn_.size() == content.series.size() && content == content_ && range == range_) return;
    // content_ must be replaced before ensureSeries(), which compares the drawn series with it.
    // The old content is kept to find out what changed.
    const ChartContent previous = std::exchange(content_, content);
    if (previous.title != content.title) setTitle(q(content.title));
    const bool rebuilt = ensureSeries();
    for (std::size_t i = 0; i < drawn_.size(); ++i) {
        // Equal points can be skipped only if the series survived; after a rebuild each one is
        // empty and needs its points even when they did not change.
        if (!rebuilt && i < previous.series.size() && previous.series[i].points == content.series[i].points) continue;
        QList<QPointF> upper, lower;
        upper.reserve(qsizetype(content.series[i].points.size()));
        lower.reserve(qsizetype(content.series[i].points.size()));
        for (const auto& p : content.series[i].points) {
            upper.append(QPointF(double(msecs(p.date)), p.high));
            lower.append(QPointF(double(msecs(p.date)), p.low));
        }
        drawn_[i].upper->replace(upper);
        drawn_[i].lower->replace(lower);
        drawn_[i].line->replace(upper);
        // A series without points draws nothing (an area of no points).
        drawn_[i].area->setVisible(!upper.isEmpty());
        drawn_[i].line->setVisible(!upper.isEmpty());
    }
    if (range != range_) {
        range_ = range;
        timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(msecs(range.from)),
                            QDateTime::fromMSecsSinceEpoch(msecs(range.to)));
    }

    const double top = chartTop(content);
    std::vector<std::pair<std::string, double>> marks;
    // Pairs each tick's text with its value, so a change of format alone also renews the labels.
    for (double tick : chartValueTicks(content)) marks.emplace_back(formatChartValue(content.format, tick), tick);
    if (top != top_ || marks != marks_) {
        top_ = top;
        marks_ = marks;
        for (const QString& label : valueAxis_->categoriesLabels()) valueAxis_->remove(label);
        valueAxis_->setRange(0, top_);
        // All categories were removed above, so this 0 becomes the lower bound of the first one
        // appended.
        valueAxis_->setStartValue(0);
        for (const auto& [text, tick] : marks_) {
            // If two ticks both read "0.1", the second gets an invisible zero-width space and a
            // third would get two, so they look alike but count as different labels.
            QString label = q(text);
            // Category labels must be unique; a tiny top can repeat a text.
            while (valueAxis_->categoriesLabels().contains(label)) label += QChar(0x200B);
            // QCategoryAxis ignores a boundary that is not above the previous one, so the ticks
            // have to come in ascending order.
            valueAxis_->append(label, tick);
        }
    }
    // Runs last because the rule's height uses top_. The selection is a stored time, so a resting
    // pointer keeps its time while the readout follows the new content.
    applyReadout();
}

void LiveChartCard::setSelection(std::optional<WallTime> selection) {
    // Moves outside the plot area report an empty selection again and again; they stop here
    // without touching the labels.
    if (selection == selection_) return;
    selection_ = selection;
    applyReadout();
}

// Keeps a pool of dot and label pairs, grows or shrinks it to the number of items, then rewrites
// all texts and colours.
void LiveChartCard::applyReadout() {
    const auto items = chartReadout(content_, selection_);
    while (readoutLabels_.size() > items.size()) {
        // The parent is the small item widget that holds both dot and label, so this one delete
        // removes the pair from the layout; both lists must then drop their now dangling pointers.
        delete readoutLabels_.back()->parentWidget();
        readoutLabels_.pop_back();
        readoutDots_.pop_back();
    }
    while (readoutLabels_.size() < items.size()) {
        auto* item = new QWidget(readout_);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* dot = new Dot(6, item);
        auto* label = theme::label({}, 11, QFont::Normal, theme::Tone::secondary, item);
        row->addWidget(dot, 0, Qt::AlignVCenter);
        row->addWidget(label);
        readoutLayout_->addWidget(item);
        readoutDots_.push_back(dot);
        readoutLabels_.push_back(label);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        readoutDots_[i]->setColor(theme::color(items[i].color));
        readoutLabels_[i]->setText(q(items[i].text));
    }
    const auto time = chartReadoutTime(content_, selection_);
    readoutTime_->setText(time ? q(*time) : QString());
    readoutTime_->setVisible(time.has_value());
    if (selection_) {
        const double x = double(msecs(*selection_));
        // Two points with the same x make a vertical line over the full height: with top_ at 100
        // they are (x, 0) and (x, 100).
        rule_->replace(QList<QPointF>{{x, 0}, {x, top_}});
        rule_->setVisible(true);
    } else {
        rule_->clear();
        rule_->setVisible(false);
    }
}

QString LiveChartCard::readoutTimeText() const {
    // isHidden() reflects what applyReadout() set, even while the card itself is not on screen.
    return readoutTime_->isHidden() ? QString() : readoutTime_->text();
}

std::vector<QString> LiveChartCard::readoutTexts() const {
    std::vector<QString> texts;
    for (auto* l : readoutLabels_) texts.push_back(l->text());
    return texts;
}

bool LiveChartCard::ruleVisible() const {
    return rule_->isVisible();
}

std::pair<double, double> LiveChartCard::valueRange() const {
    return {valueAxis_->min(), valueAxis_->max()};
}

std::pair<qint64, qint64> LiveChartCard::timeRangeMsecs() const {
    return {timeAxis_->min().toMSecsSinceEpoch(), timeAxis_->max().toMSecsSinceEpoch()};
}

// The reverse of the hover path: gives the point in the view, at half the chart's height, that
// belongs to a time. The rule serves as the reference series because it is in the chart even when
// there is no data.
QPoint LiveChartCard::positionOf(WallTime time) const {
    const QPointF inChart = chart_->mapToPosition(QPointF(double(msecs(time)), top_ / 2), rule_);
    return view_->mapFromScene(chart_->mapToScene(inChart));
}

}  // namespace brenlix::app
