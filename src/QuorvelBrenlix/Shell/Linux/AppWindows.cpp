/*
 * Makes, shows and lists the app's windows. openWindow looks up a slot by identifier, has
 * makeWindow build the widget when the slot is empty, then shows, raises and activates it. Closing
 * a window only hides it, so its widget and state return on the next open. The identifier is also
 * stored as a property on the widget, from which windowStateOf recognises the app's windows among
 * all top-level widgets.
 */
#include "QuorvelBrenlix/Shell/Linux/AppWindows.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <filesystem>

#include "BrenlixCore/Cleanup/HomeFolder.h"
#include "QuorvelBrenlix/Shell/Linux/ResizeWatcher.h"
#include "QuorvelBrenlix/Views/CleanupWindow.h"
#include "QuorvelBrenlix/Views/DashboardWindow.h"
#include "QuorvelBrenlix/Views/DesktopAdapters.h"
#include "QuorvelBrenlix/Views/ReportSaveDialog.h"
#include "QuorvelBrenlix/Views/SettingsWindow.h"

namespace brenlix::app {

namespace {

struct WindowSpec {
    const char* title;
    QSize firstSize;  // empty: the content's own size
};

// The one table of valid identifiers. A new window needs an entry here and a branch in makeWindow,
// which reads its spec with at() and would throw without one.
const std::map<std::string, WindowSpec>& windowSpecs() {
    static const std::map<std::string, WindowSpec> specs{
        {"dashboard", {"Quorvel Brenlix", QSize(1040, 820)}},
        {"cleanup", {"Cleanup", QSize(760, 720)}},
        {"settings", {"Settings", QSize()}},
    };
    return specs;
}

}  // namespace

AppWindows::AppWindows(Parts parts) : parts_(std::move(parts)) {}

AppWindows::~AppWindows() {
    // The windows have no parent, so they are deleted here. A QPointer whose widget is already
    // gone yields null, and deleting null does nothing.
    for (auto& [id, window] : windows_) delete window.data();
    windows_.clear();
}

bool AppWindows::knows(const std::string& identifier) {
    return windowSpecs().count(identifier) != 0;
}

bool AppWindows::anyOpen(const WindowRegistry& registry) {
    for (const auto& [id, spec] : windowSpecs())
        if (BrenlixWindows::isOpen(registry, id)) return true;
    return false;
}

QWidget* AppWindows::makeWindow(const std::string& identifier) {
    QWidget* window = nullptr;
    if (identifier == "dashboard") {
        window = new DashboardWindow(parts_.monitorView, parts_.suiteView, parts_.actions);
    } else if (identifier == "cleanup") {
        window = new CleanupWindow(
            parts_.cleanupView, HomeFolder::fromPasswordDatabase().value_or(std::filesystem::path()).string(),
            // The dialog belongs to the cleanup window, which it raises first.
            [this](const CleanupReport& report, ReportExporter::Format format) {
                // Looked up when the user exports, not when the window is built: the slot is
                // filled only after makeWindow returns.
                reportExport(windows_["cleanup"].data())(report, format);
            },
            [] {});
    } else if (identifier == "settings") {
        auto* form = new SettingsWindow(
            SettingsWindow::Services{parts_.monitorView, parts_.suiteView, parts_.actions, LoginItem::forThisProgram(),
                                     parts_.dockSourceReadable, kitSuiteSection(parts_.suite), parts_.dockCompositing});
        form->adjustSize();
        // From here the window is the scroll area; the title, property and attributes below go on
        // it and not on the form.
        window = scrollingWhenTall(form);
    } else {
        return nullptr;
    }
    const WindowSpec& spec = windowSpecs().at(identifier);
    window->setObjectName(QString::fromStdString(identifier));
    window->setProperty("brenlixWindow", QString::fromStdString(identifier));
    window->setWindowTitle(QString::fromUtf8(spec.title));
    // Closing must hide the widget and not destroy it, so that the next openWindow finds the slot
    // still filled.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // QSize() is -1 by -1 and so not valid: settings skips this and keeps the size
    // scrollingWhenTall gave it.
    if (spec.firstSize.isValid()) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        window->resize(screen ? firstWindowSize(spec.firstSize, screen->availableGeometry().size()) : spec.firstSize);
    }
    return window;
}

// A window as large as its content, which scrolls where the content is
// taller than the screen's free area (the settings form on an 800-row
// screen) instead of running under the panel.
QWidget* AppWindows::scrollingWhenTall(QWidget* content) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content's own controls take the focus, not the area.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    // Runs once now and is handed to the watcher for later size changes. It reads the screen under
    // the cursor each time, falling back to the primary one.
    auto fit = [area, content] {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        const QSize wanted = content->size();
        const QSize room = screen ? firstWindowSize(wanted, screen->availableGeometry().size()) : wanted;
        const bool scrolls = room.height() < wanted.height();
        // The bar takes its width from the viewport, and horizontal scrolling is off, so the
        // window grows by that width; otherwise the bar would cover the content's right edge.
        const int bar = scrolls ? area->verticalScrollBar()->sizeHint().width() : 0;
        area->setFixedSize(wanted.width() + bar, room.height());
    };
    content->installEventFilter(new ResizeWatcher(area, fit));
    fit();
    return area;
}

QSize firstWindowSize(QSize wanted, QSize available) {
    // Room for a title bar and borders, which are not known before mapping.
    const QSize frame(16, 48);
    if (available.isEmpty()) return wanted;
    // Example: 1040x820 wanted on a free area of 1280x800 leaves 1264x752 after the frame, so the
    // result is 1040x752. The 1x1 floor keeps a tiny screen from giving a zero or negative size.
    return wanted.boundedTo((available - frame).expandedTo(QSize(1, 1)));
}

void AppWindows::openWindow(const std::string& identifier) {
    // Indexing creates an empty slot for a new identifier. For an unknown one makeWindow returns
    // null and the slot is erased again, so the map gathers no dead entries.
    QPointer<QWidget>& slot = windows_[identifier];
    if (!slot) slot = makeWindow(identifier);
    if (!slot) {
        windows_.erase(identifier);
        return;
    }
    // show() alone would leave a minimised window minimised.
    if (slot->isMinimized()) slot->showNormal();
    slot->show();
    slot->raise();
    slot->activateWindow();
}

void AppWindows::activateApp() {
    for (auto& [id, window] : windows_) {
        // Skips slots whose window is closed, so activating the app does not reopen them.
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }
}

std::vector<WindowState> AppWindows::windows() {
    std::vector<WindowState> list;
    for (QWidget* widget : QApplication::topLevelWidgets()) list.push_back(windowStateOf(*widget));
    return list;
}

WindowState windowStateOf(const QWidget& widget) {
    WindowState state;
    const QVariant id = widget.property("brenlixWindow");
    if (id.isValid()) state.identifier = id.toString().toStdString();
    // Visible and miniaturized are never both true, and a closed window has neither. Qt counts a
    // minimised window as visible, hence the extra test.
    state.visible = widget.isVisible() && !widget.isMinimized();
    state.miniaturized = widget.isVisible() && widget.isMinimized();
    return state;
}

}  // namespace brenlix::app
