#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "QuorvelUI/FloatingPanel.h"
#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/ScreenCoordinates.h"

namespace quorvel::ui {

class SuiteFloatingBar;

// The desktop's coordinates against the shared ones, from the primary screen.
ScreenCoordinates currentScreenCoordinates();

// The floating panel's window: frameless, above other windows, on every
// virtual desktop, never taking the focus; dragged by its background with the
// window manager's own move. Frames cross the Qt boundary here only.
class FloatingPanelWindow final : public QWidget, public PanelWindow {
    Q_OBJECT
public:
    // How long after Qt's move the place is asked of the server.
    static constexpr std::chrono::milliseconds moveCheckDelay{500};

    FloatingPanelWindow(Size size, QWidget* content);
    ~FloatingPanelWindow() override;

    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    void setOpacity(double opacity) override { setWindowOpacity(opacity); }
    void orderFront() override;
    void close() override;
    std::optional<Rect> screenVisibleFrame() const override;
    double fittingHeight(double width) const override;
    void flushMove() override;

    QWidget* content() const { return content_; }
    // Whether the window is alpha-capable (a compositor runs). It follows the
    // compositor as it starts and stops; a change makes a new native window.
    bool translucent() const { return translucent_; }
    void setTranslucent(bool on);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMask();
    // Where the X server has the window's own top-left now (not its frame's);
    // off X, Qt's.
    QPoint placeOnScreen() const;
    void confirmMove();

    QPointer<QWidget> content_;
    bool sticky_ = false;
    bool translucent_ = false;
    CompositorWatch compositor_;
    QTimer moveCheck_;
};

// Makes floating panel windows with the suite floating bar and knows the
// screens, for the suite host.
class WidgetPanelBackend final : public PanelBackend {
public:
    std::unique_ptr<PanelWindow> makeWindow(Size size, SuiteParticipant& participant,
                                            std::function<void(bool)> onHover) override;
    std::vector<Rect> visibleFrames() const override;
    std::optional<Rect> mainVisibleFrame() const override;
};

}  // namespace quorvel::ui
