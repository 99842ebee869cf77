#include "QuorvelBrenlix/Views/AppBarRow.h"

#include "QuorvelBrenlix/Views/Symbols.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelBrenlix/Views/Widgets.h"

#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

#include <unistd.h>

#include <map>

namespace brenlix::app {

using theme::q;

namespace AppIconCache {
namespace {
// The Icon key of the entry's [Desktop Entry] group.
QString iconName(const QString& entryPath) {
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1 << 20) return {};
    QTextStream in(&file);
    bool inMain = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inMain && line.startsWith(QLatin1String("Icon="))) return line.mid(5).trimmed();
    }
    return {};
}
}  // namespace

QIcon icon(const AppGroup& app) {
    if (!app.bundlePath) return {};
    static std::map<std::string, QIcon> cache;
    auto found = cache.find(*app.bundlePath);
    if (found != cache.end()) return found->second;
    QIcon loaded;
    const QString name = iconName(q(*app.bundlePath));
    if (!name.isEmpty()) {
        if (name.startsWith('/')) loaded = QIcon(name);
        else loaded = QIcon::fromTheme(name);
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
    name_ = theme::label({}, textSize, QFont::Medium, theme::Tone::primary, this);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    count_ = theme::label({}, 10, QFont::Normal, theme::Tone::tertiary, this);
    quit_ = new ActionButton(QStringLiteral("Quit"), ActionButton::Style::borderless, ActionButton::Size::small, this);
    quit_->setFont(theme::font(11, QFont::Medium));
    {
        QPalette p = quit_->palette();
        p.setColor(QPalette::ButtonText, theme::color(palette::accent));
        quit_->setPalette(p);
        quit_->setStyleSheet(quit_->styleSheet() +
                             QStringLiteral("QPushButton { color: %1; }").arg(theme::color(palette::accent).name()));
    }
    quit_->hide();
    value_ = theme::label({}, textSize, QFont::Normal, theme::Tone::secondary, this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
    content_ = appRow(app, metric, maxValue);
    // Names come from other processes: plain text, one line, elided.
    name_->setText(q(content_.name));
    name_->setMinimumWidth(std::min(name_->fontMetrics().horizontalAdvance(name_->text()), 60));
    count_->setText(content_.processCount ? q(*content_.processCount) : QString());
    count_->setVisible(content_.processCount.has_value());
    value_->setText(q(content_.value));
    bar_->setFraction(content_.fraction);
    setToolTip(q(content_.tooltip));
    const int iconSize = compact_ ? 18 : 22;
    const QIcon appIcon = AppIconCache::icon(app);
    if (!appIcon.isNull()) {
        icon_->setPixmap(appIcon.pixmap(iconSize, iconSize));
        icon_->setStyleSheet({});
    } else {
        icon_->setPixmap(symbols::pixmap("terminal", compact_ ? 11 : 13, theme::tone(palette(), theme::Tone::secondary),
                                         devicePixelRatioF()));
        QColor back = palette().color(QPalette::WindowText);
        back.setAlphaF(0.06f);
        icon_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; }").arg(back.name(QColor::HexArgb)));
    }
    refreshQuit();
}

bool AppBarRow::quitShown() const { return !quit_->isHidden(); }

void AppBarRow::refreshQuit() {
    bool offers = false;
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
    const QuitDialogContent text = quitDialog(app_);
    if (dialog_) dialog_->deleteLater();
    dialog_ = new QMessageBox(this);
    dialog_->setTextFormat(Qt::PlainText);
    dialog_->setIcon(QMessageBox::NoIcon);
    dialog_->setWindowTitle(q(text.title));
    dialog_->setText(q(text.title));
    dialog_->setInformativeText(q(text.message));
    auto* confirm = dialog_->addButton(q(text.confirm), QMessageBox::AcceptRole);
    dialog_->addButton(q(text.cancel), QMessageBox::RejectRole);
    connect(confirm, &QPushButton::clicked, this, &AppBarRow::quitConfirmed);
    connect(dialog_, &QMessageBox::finished, dialog_, &QObject::deleteLater);
    connect(dialog_, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone == dialog_) dialog_ = nullptr;
    });
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->open();
}

void AppBarRow::quitConfirmed() {
    // Looked up again: the app may be gone, or (never) be this program.
    const auto pid = actions_.runningApplication(app_);
    if (!rowOffersQuit(app_, pid, static_cast<std::int64_t>(::getpid()))) return;
    actions_.quitApplication(app_);
}

AppRowList::AppRowList(AppActions& actions, bool compact, int spacing, QWidget* parent)
        : QWidget(parent), actions_(actions), compact_(compact) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
}

void AppRowList::setApps(const std::vector<AppGroup>& apps, AppMetric metric, double maxValue) {
    std::map<std::string, AppBarRow*> byId;
    for (auto* row : rows_) byId[row->app().id] = row;
    std::vector<AppBarRow*> next;
    for (const auto& app : apps) {
        AppBarRow* row = nullptr;
        auto found = byId.find(app.id);
        if (found != byId.end()) {
            row = found->second;
            byId.erase(found);
        } else {
            row = new AppBarRow(actions_, compact_, this);
        }
        row->setApp(app, metric, maxValue);
        next.push_back(row);
    }
    for (auto& [id, row] : byId) delete row;
    for (auto* row : next) layout_->removeWidget(row);
    for (auto* row : next) {
        layout_->addWidget(row);
        row->show();
    }
    rows_ = std::move(next);
}

}  // namespace brenlix::app
