#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Floating/FloatingBackdrop.h"
#include "QuorvelBrenlix/Floating/FloatingTableContent.h"

namespace brenlix::app {

class AppActions;
class MonitorStore;

// The floating monitor's content: the collapsed bar or the expanded table,
// drawn from the monitor model; every control writes to the model.
class FloatingMonitorView final : public QWidget {
    Q_OBJECT
public:
    // `actions` (optional) lets an app row offer Quit, as the other app lists do.
    FloatingMonitorView(MonitorStore& monitor, bool translucent, AppActions* actions = nullptr,
                        QWidget* parent = nullptr);
    ~FloatingMonitorView() override;

    // Presses a control as the user would ("expand", "collapse", "options",
    // "close", "tile-cpu", "dashboard", ...); false when it is not shown.
    bool press(const QString& control);

    // What the expanded table shows now, for the metric chosen in it.
    FloatingTableContent tableContent() const;
    AppMetric metric() const { return metric_; }
    bool showsOptions() const { return showsOptions_; }
    // Where a control (or a chip, "chip-CPU") is drawn now; absent when not shown.
    std::optional<QRectF> controlArea(const QString& control);
    // The help text under a point, as its tooltip shows it; empty for none.
    QString helpAt(QPointF position);
    // Whether the busy indicator is animating (only while it shows).
    bool busyIndicatorRunning() const { return busyTimer_.isActive(); }
    // The app row under the pointer (its app id), if any.
    std::optional<std::string> hoveredApp() const { return hoveredApp_; }
    // Makes the window, asks for every desktop and shows it without focus.
    void showFloating();
    // Whether the window is alpha-capable (a compositor runs); a change makes
    // a new native window.
    bool translucent() const { return translucent_; }
    // While a new native window of the other kind settles, the moves the
    // window manager reports are its placing of that window, not the user's:
    // the window is held at its old place and no move is passed on.
    bool settling() const { return settleAt_.has_value(); }
    void setTranslucent(bool on);
    // Where the X server has the window now, which Qt's own idea of it may
    // not be (quorvel::ui::placeOnScreen); off X, Qt's. The window's own
    // top-left, as geometry() has it, not its frame's.
    QPoint placeOnScreen() const;
    // Sets or removes the blur-behind request to match the look and the desktop.
    void updateBlur();
    FloatingBackdrop backdrop() const;
    // As the pointer moving to a point of the view.
    void hover(QPointF position);
    // The open quit confirmation of an app row, if any.
    QMessageBox* quitConfirmation() const { return quitDialog_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Hit {
        QRectF area;
        QString control;
        QString help;
        bool clickable = true;  // false: only a tooltip; a press there moves the window
    };
    void layoutControls();
    void paintBar(QPainter& p);
    void paintTable(QPainter& p);
    void paintBusyIndicator(QPainter& p, QPointF centre, const QColor& color);
    void updateBusyIndicator();
    void expandedChanged(bool expanded);
    void act(const QString& control);
    void confirmQuit(const AppGroup& app);

    MonitorStore& monitor_;
    bool translucent_;
    std::optional<QPoint> settleAt_;
    QTimer settled_;
    bool blurRequested_ = false;
    AppActions* actions_;
    std::optional<std::string> hoveredApp_;
    QPointer<QMessageBox> quitDialog_;
    bool surfaceShown_ = false;
    AppMetric metric_ = AppMetric::memory;
    bool showsOptions_ = false;
    std::vector<Hit> hits_;
    QTimer busyTimer_;
    QElapsedTimer busyClock_;
    std::vector<quorvel::Subscription> tokens_;
};

}  // namespace brenlix::app
