/*
 * Shows apps as rows with a usage bar and lets the user quit one from its row. A new sample enters
 * through AppRowList::setApps, which hands each group to a row; the row derives its texts from it
 * and touches the icon only when that changes. Hovering and new samples both end in refreshQuit,
 * which decides whether the Quit button shows. A click opens a confirmation, and the offer is
 * tested once more before the app is asked to quit. Icons come from a cache shared by all rows.
 */
#include "QuorvelBrenlix/Views/AppBarRow.h"

#include <unistd.h>

#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "BrenlixCore/Monitor/DesktopEntry.h"
#include "QuorvelBrenlix/Views/Symbols.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"
#include "QuorvelBrenlix/Views/Widgets/CapsuleBar.h"
#include "QuorvelBrenlix/Views/Widgets/ElidedLabel.h"
#include "QuorvelBrenlix/Views/Widgets/KeyedRows.h"

namespace brenlix::app {

using theme::q;

namespace AppIconCache {
namespace {
// The Icon key of the entry's "Desktop Entry" group.
QString iconName(const QString& entryPath) {
    QFile file(entryPath);
    // An entry above 1 MiB (1 << 20 bytes) is not read at all, so an odd file cannot stall the
    // window; its app gets no icon.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20) return {};
    const QByteArray bytes = file.readAll();
    const auto entry = DesktopEntry::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!entry) return {};
    return q(entry->string("Icon").value_or(std::string())).trimmed();
}
}  // namespace

QIcon icon(const AppGroup& app) {
    if (!app.bundlePath) return {};
    // Shared by all callers and not locked, so icons must be asked for on the GUI thread. Failures
    // are stored as null icons too: a path that gave no icon is not read again until the program
    // restarts.
    static std::map<std::string, QIcon> cache;
    auto found = cache.find(*app.bundlePath);
    if (found != cache.end()) return found->second;
    QIcon loaded;
    const QString name = iconName(q(*app.bundlePath));
    if (!name.isEmpty()) {
        // The Icon key holds either an absolute file path or a name to look up in the icon theme.
        if (name.startsWith('/'))
            loaded = QIcon(name);
        else
            loaded = QIcon::fromTheme(name);
        // A QIcon made from a missing file is not null by itself, so it is probed for sizes and
        // for a real pixmap. Turning a failed one into a null icon lets setApp rely on isNull() to
        // choose the fallback symbol.
        if (loaded.availableSizes().isEmpty() && loaded.pixmap(32).isNull()) loaded = QIcon();
    }
    cache.emplace(*app.bundlePath, loaded);
    return loaded;
}
}  // namespace AppIconCache

AppBarRow::AppBarRow(AppActions& actions, bool compact, QWidget* parent)
        : QWidget(parent), actions_(actions), compact_(compact) {
    const int iconSize = compact ? 18 : 22;
    const int textSize = compact ? 12 : 13;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, compact ? 3 : 5, 0, compact ? 3 : 5);
    row->setSpacing(10);
    icon_ = new QLabel(this);
    icon_->setFixedSize(iconSize, iconSize);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    // Names come from other processes: plain text, one line, shortened with
    // "…" when long; the value beside it always shows whole.
    name_ = new ElidedLabel(Qt::ElideRight, this);
    name_->setFont(theme::font(textSize, QFont::Medium));
    theme::setTextColor(name_, theme::tone(palette(), theme::Tone::primary));
    // With the Ignored policy the name's own length does not count: it takes what the fixed-width
    // count and value leave over.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_->setTooltipWhenCut(false);  // the row's own tooltip covers it
    count_ = theme::label({}, 10, QFont::Normal, theme::Tone::tertiary, this);
    quit_ = new ActionButton(QStringLiteral("Quit"), ActionButton::Style::borderless, ActionButton::Size::small, this);
    quit_->setFont(theme::font(11, QFont::Medium));
    {
        QPalette p = quit_->palette();
        p.setColor(QPalette::ButtonText, theme::color(palette::accent));
        quit_->setPalette(p);
        // The colour rule is appended, so the rules the button already has stay in force.
        quit_->setStyleSheet(quit_->styleSheet() +
                             QStringLiteral("QPushButton { color: %1; }").arg(theme::color(palette::accent).name()));
    }
    quit_->hide();
    value_ = theme::label({}, textSize, QFont::Normal, theme::Tone::secondary, this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(name_, 1);
    line->addWidget(count_);
    line->addSpacing(6);
    line->addWidget(quit_);
    line->addWidget(value_);
    column->addLayout(line);
    bar_ = new CapsuleBar(compact ? 4 : 6, true, this);
    column->addWidget(bar_);
    row->addLayout(column, 1);
    connect(quit_, &QPushButton::clicked, this, &AppBarRow::confirmQuit);
    setAttribute(Qt::WA_Hover);
}

void AppBarRow::setApp(const AppGroup& app, AppMetric metric, double maxValue) {
    app_ = app;
    // refreshQuit reads both app_ and content_, so both must be renewed before it runs below.
    content_ = appRow(app, metric, maxValue);
    name_->setFullText(q(content_.name));
    // A short name keeps its full width and a long one may shrink to 60 pixels: a text 35 wide
    // asks for 35, one 200 wide for 60.
    name_->setMinimumWidth(std::min(name_->fontMetrics().horizontalAdvance(name_->text()), 60));
    count_->setText(content_.processCount ? q(*content_.processCount) : QString());
    count_->setVisible(content_.processCount.has_value());
    value_->setText(q(content_.value));
    bar_->setFraction(content_.fraction);
    setToolTip(q(content_.tooltip));
    const int iconSize = compact_ ? 18 : 22;
    const QIcon appIcon = AppIconCache::icon(app);
    // A pixmap or a style sheet set anew with every sample restyles and
    // redraws the row: only a different icon (or palette) is set.
    const QString key = QString::number(appIcon.isNull() ? 0 : appIcon.cacheKey()) + QLatin1Char(' ') +
                        QString::number(palette().color(QPalette::WindowText).rgba());
    if (key == iconKey_) {
        // The icon is unchanged, but the app may have started, ended or changed its offer since
        // the last sample, so the button is still brought up to date.
        refreshQuit();
        return;
    }
    iconKey_ = key;
    if (!appIcon.isNull()) {
        icon_->setPixmap(appIcon.pixmap(iconSize, iconSize));
        // Removes the tinted backdrop that the fallback symbol may have left on this label.
        icon_->setStyleSheet({});
    } else {
        icon_->setPixmap(symbols::pixmap("terminal", compact_ ? 11 : 13, theme::tone(palette(), theme::Tone::secondary),
                                         devicePixelRatioF()));
        QColor back = palette().color(QPalette::WindowText);
        back.setAlphaF(0.06f);
        icon_->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 5px; }").arg(back.name(QColor::HexArgb)));
    }
    refreshQuit();
}

bool AppBarRow::quitShown() const {
    // Asks for the button's own hidden flag, so the answer holds even while the window is not on
    // screen.
    return !quit_->isHidden();
}

void AppBarRow::refreshQuit() {
    bool offers = false;
    // The running application is looked up only for a hovered row that may offer Quit, which
    // spares that lookup for the other rows at every sample.
    if (hovering_ && content_.mayOfferQuit)
        offers = rowOffersQuit(app_, actions_.runningApplication(app_), static_cast<std::int64_t>(::getpid()));
    quit_->setVisible(offers);
}

void AppBarRow::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    refreshQuit();
}

void AppBarRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void AppBarRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void AppBarRow::confirmQuit() {
    // The callback reads app_ when it runs, not when the dialog opens, so a sample that arrives in
    // between is taken into account.
    openQuitConfirmation(this, dialog_, app_, [this] { quitIfStillOffered(actions_, app_); });
}

void openQuitConfirmation(QWidget* parent, QPointer<QMessageBox>& dialog, const AppGroup& app,
                          std::function<void()> confirmed) {
    const QuitDialogContent text = quitDialog(app);
    // An older dialog is deleted once control is back in the event loop, as this may be running
    // inside one of its own signals. The pointer moves on to the new dialog right away.
    if (dialog) dialog->deleteLater();
    dialog = new QMessageBox(parent);
    // The name comes from another process: plain text only.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setIcon(QMessageBox::NoIcon);
    dialog->setWindowTitle(q(text.title));
    dialog->setText(q(text.title));
    dialog->setInformativeText(q(text.message));
    auto* confirm = dialog->addButton(q(text.confirm), QMessageBox::AcceptRole);
    dialog->addButton(q(text.cancel), QMessageBox::RejectRole);
    // `parent` is the context of the connection: when it is destroyed the connection goes too, so
    // `confirmed` cannot run on a row that no longer exists.
    QObject::connect(confirm, &QPushButton::clicked, parent, std::move(confirmed));
    // Either button finishes the dialog, and deleting it clears the caller's QPointer.
    QObject::connect(dialog, &QMessageBox::finished, dialog, &QObject::deleteLater);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void quitIfStillOffered(AppActions& actions, const AppGroup& app) {
    // The same test as in refreshQuit, on a fresh lookup, since the dialog may have stayed open
    // for a long time.
    if (!rowOffersQuit(app, actions.runningApplication(app), static_cast<std::int64_t>(::getpid()))) return;
    actions.quitApplication(app);
}

AppRowList::AppRowList(AppActions& actions, bool compact, int spacing, QWidget* parent)
        : QWidget(parent), actions_(actions), compact_(compact) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
}

void AppRowList::setApps(const std::vector<AppGroup>& apps, AppMetric metric, double maxValue) {
    // The id ties a group to its row. New rows get this list as parent, and `metric` and
    // `maxValue` apply to the whole list, so the bars share one scale.
    updateKeyedRows(
        layout_, rows_, apps, [](const AppBarRow& row) { return row.app().id; },
        [this] { return new AppBarRow(actions_, compact_, this); },
        [&](AppBarRow& row, const AppGroup& app) { row.setApp(app, metric, maxValue); });
}

}  // namespace brenlix::app
