#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCharts/QChartView>

#include "QuorvelBrenlix/Views/Content/ChartContent.h"
#include "QuorvelBrenlix/Views/Widgets/Card.h"
#include "QuorvelBrenlix/Views/Widgets/Dot.h"

class QHBoxLayout;
class QAreaSeries;
class QCategoryAxis;
class QDateTimeAxis;
class QLineSeries;

namespace brenlix::app {

// The chart view of a live chart card: it reports the time under the
// pointer and clears it when the pointer leaves the plot.
class LiveChartView : public QChartView {
    Q_OBJECT
public:
    explicit LiveChartView(QChart* chart, QWidget* parent = nullptr);
    std::function<void(std::optional<WallTime>)> onSelection;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// One live time-series chart: bands with a line along their upper edge, a
// readout of every series in the title line (the newest point, or the one
// nearest the pointer), and a dashed rule at the pointer's time.
class LiveChartCard : public Card {
    Q_OBJECT
public:
    explicit LiveChartCard(QWidget* parent = nullptr);
    // Replaces the series' points in place; the selection stays.
    void setContent(const ChartContent& content, WallTime now);
    const ChartContent& chartContent() const { return content_; }
    std::optional<WallTime> selection() const { return selection_; }
    void setSelection(std::optional<WallTime> selection);
    // The readout texts as shown.
    std::vector<QString> readoutTexts() const;
    // The hovered point's time as read out; empty without a selection.
    QString readoutTimeText() const;
    bool ruleVisible() const;
    LiveChartView* chartView() const { return view_; }
    QChart* chart() const { return chart_; }
    std::pair<double, double> valueRange() const;
    std::pair<qint64, qint64> timeRangeMsecs() const;
    // The widget position of a time in the plot, for pointing at it.
    QPoint positionOf(WallTime time) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyReadout();
    // The axes' and the rule's colours from the palette (again when the
    // desktop turns light or dark).
    void applyPalette();
    bool ensureSeries();  // true when the series were made anew

    struct Drawn {
        QLineSeries* upper;
        QLineSeries* lower;
        QAreaSeries* area;
        QLineSeries* line;  // along the upper edge only
    };
    ChartContent content_;
    std::optional<WallTime> selection_;
    QChart* chart_;
    LiveChartView* view_;
    QDateTimeAxis* timeAxis_;
    QCategoryAxis* valueAxis_;
    QLineSeries* rule_;
    std::vector<Drawn> drawn_;
    QWidget* readout_;
    QHBoxLayout* readoutLayout_;
    QLabel* readoutTime_;
    std::vector<QLabel*> readoutLabels_;
    std::vector<Dot*> readoutDots_;
    double top_ = 1;
    std::vector<std::pair<std::string, double>> marks_;  // value-axis labels as drawn
    std::optional<TimeRange> range_;
};

}  // namespace brenlix::app
