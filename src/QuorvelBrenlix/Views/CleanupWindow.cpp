/*
 * Builds the cleanup window and keeps it in step with the cleanup view model. The window holds two
 * pages, the steps and the report, whose widgets are created once and then shown, hidden and
 * refilled. Buttons and check boxes call the model and leave the display alone; the model's
 * notifications lead to CleanupWindow::apply, which reads the whole state, turns it into content
 * structs and hands these to the widgets. Item rows are matched by id, while the home folder bars
 * and the report's lists are built anew. Hiding the window puts the delete mode back to trash.
 */
#include "QuorvelBrenlix/Views/CleanupWindow.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "QuorvelBrenlix/Views/SurfaceTracker.h"
#include "QuorvelBrenlix/Views/Symbols.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"
#include "QuorvelBrenlix/Views/Widgets/CapsuleBar.h"
#include "QuorvelBrenlix/Views/Widgets/Card.h"
#include "QuorvelBrenlix/Views/Widgets/Divider.h"
#include "QuorvelBrenlix/Views/Widgets/ElidedLabel.h"
#include "QuorvelBrenlix/Views/Widgets/HeroMetric.h"
#include "QuorvelBrenlix/Views/Widgets/KeyedRows.h"
#include "QuorvelBrenlix/Views/Widgets/SegmentedControl.h"
#include "QuorvelBrenlix/Views/Widgets/Spinner.h"
#include "QuorvelBrenlix/Views/Widgets/WrappingLabel.h"

namespace brenlix::app {

using theme::q;

namespace {

// The "active" tag of a recently used project.
class Tag : public QWidget {
public:
    // The font must be set here, because sizeHint measures the text with the widget's own font.
    explicit Tag(QWidget* parent) : QWidget(parent) {
        setFont(theme::font(10, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Six pixels of room on either side of the text and one above and below; the Fixed policy
        // keeps layouts from stretching or squeezing the tag.
        return {fontMetrics().horizontalAdvance(QStringLiteral("active")) + 12, fontMetrics().height() + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(palette::blue.withAlpha(0.15)));
        // A corner radius of half the height makes the ends round, whatever the font height.
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("active"));
    }
};

// Lets a label break at words and returns the same label, so that it can be set up inside the call
// that adds it to a layout.
QLabel* wrapping(QLabel* label) {
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// Text from the disk or the engine (titles, reasons, paths) may be of any
// length and have no spaces: it wraps anywhere, or is shortened with its
// whole text as tooltip, so it never widens the page.
WrappingLabel* wrappingText(int pixelSize, QFont::Weight weight, theme::Tone tone, QWidget* parent) {
    auto* label = new WrappingLabel(parent);
    label->setFont(theme::font(pixelSize, weight));
    // The tone is taken from the parent's palette, so unlike with most Qt widgets `parent` must
    // not be null here or in elidedText.
    theme::setTextColor(label, theme::tone(parent->palette(), tone));
    return label;
}

ElidedLabel* elidedText(Qt::TextElideMode mode, const QFont& font, theme::Tone tone, QWidget* parent) {
    auto* label = new ElidedLabel(mode, parent);
    label->setFont(font);
    theme::setTextColor(label, theme::tone(parent->palette(), tone));
    return label;
}

// Sizes and the like: always shown whole.
QLabel* whole(QLabel* label) {
    // A fixed width makes the neighbours in the row give way first when space is short.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

// A page that scrolls vertically inside `into`, with the window's margins;
// answers the column its content goes in.
QVBoxLayout* scrollingPage(QWidget* owner, QBoxLayout* into) {
    auto* scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Content wider than the window would be cut off with no way to reach it, which is why long
    // texts on these pages wrap or are shortened.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(18);
    // The page needs its layout before this call, or QScrollArea may not show it. The scroll area
    // owns the page from here on; callers get at it through the returned layout's parentWidget().
    scroll->setWidget(page);
    into->addWidget(scroll, 1);
    return stack;
}

// Empties one of the report's lists for its new rows; a list without rows
// says so instead. Answers the list's column.
QVBoxLayout* restartReportList(QWidget* rows, bool empty, const QString& nothing) {
    clearLayout(rows->layout());
    // The cast relies on the ReportView constructor, which gives both list widgets a QVBoxLayout;
    // another kind of layout there would break this.
    auto* layout = static_cast<QVBoxLayout*>(rows->layout());
    layout->setSpacing(10);
    if (empty) layout->addWidget(theme::label(nothing, 13, QFont::Normal, theme::Tone::secondary, rows));
    return layout;
}

}  // namespace

// Item rows ---------------------------------------------------------------------

ItemRow::ItemRow(CleanupViewModel& cleanup, QWidget* parent) : QWidget(parent), cleanup_(cleanup) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    check_ = new QCheckBox(this);
    row->addWidget(check_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    title_ = elidedText(Qt::ElideMiddle, theme::font(13, QFont::Medium), theme::Tone::primary, this);
    tag_ = new Tag(this);
    titleLine->addWidget(title_);
    titleLine->addWidget(tag_);
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    explanation_ = wrappingText(11, QFont::Normal, theme::Tone::secondary, this);
    column->addWidget(explanation_);
    path_ = elidedText(Qt::ElideMiddle, theme::monoFont(10), theme::Tone::tertiary, this);
    column->addWidget(path_);
    row->addLayout(column, 1);
    size_ = whole(theme::label({}, 13, QFont::Normal, theme::Tone::secondary, this));
    row->addWidget(size_, 0, Qt::AlignTop);
    // clicked, unlike toggled, is not sent when code calls setChecked, so filling the row in
    // setContent does not write back to the model.
    connect(check_, &QCheckBox::clicked, this, [this](bool on) {
        // Works on a copy of the selected ids and hands the whole set back, so the model sees one
        // change. The id is read at the time of the click and belongs to the content the row shows
        // then.
        auto selected = cleanup_.cleanupState().selected;
        if (on)
            selected.insert(content_.id);
        else
            selected.erase(content_.id);
        cleanup_.setSelected(std::move(selected));
    });
}

void ItemRow::setContent(const ItemRowContent& content) {
    // Kept for later use: the click handler needs the id, and ItemRowList finds the row again by
    // it.
    content_ = content;
    check_->setChecked(content.checked);
    check_->setEnabled(content.checkEnabled);
    title_->setFullText(q(content.title));
    tag_->setVisible(content.showsActiveTag);
    explanation_->setText(q(content.explanation));
    // Both colours are set explicitly because rows are reused: an item that stops being blocked
    // would otherwise stay red.
    if (content.explanationIsBlocked)
        theme::setTextColor(explanation_, theme::color(palette::red));
    else
        theme::setTextColor(explanation_, theme::tone(palette(), theme::Tone::secondary));
    // Without a path the label is hidden and emptied, so no old path is left in a reused row.
    path_->setVisible(content.path.has_value());
    path_->setFullText(content.path ? q(*content.path) : QString());
    size_->setText(q(content.size));
    // A blocked row reads at 60 % strength.
    if (content.dimmed && !graphicsEffect()) {
        // One effect is made when the row becomes dimmed and kept while it stays so; a further
        // sample of the same kind changes nothing.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.6);
        setGraphicsEffect(fade);
    } else if (!content.dimmed && graphicsEffect()) {
        // Qt deletes the installed effect here, so the row draws at full strength again.
        setGraphicsEffect(nullptr);
    }
}

QString ItemRow::pathText() const {
    // Looks at the label's own hidden flag, so the answer does not depend on whether the window is
    // on screen.
    return path_->isHidden() ? QString() : path_->text();
}

ItemRowList::ItemRowList(CleanupViewModel& cleanup, QWidget* parent) : QWidget(parent), cleanup_(cleanup) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
}

void ItemRowList::setRows(const std::vector<ItemRowContent>& rows) {
    // Rows that persist are refilled rather than made again; the id is the key, and a new row gets
    // the same view model as this list.
    updateKeyedRows(
        layout_, rows_, rows, [](const ItemRow& row) { return row.content().id; },
        [this] { return new ItemRow(cleanup_, this); },
        [](ItemRow& row, const ItemRowContent& content) { row.setContent(content); });
}

// Report view -------------------------------------------------------------------

ReportView::ReportView(CleanupViewModel& cleanup, ReportExport exporter, QWidget* parent)
        : QWidget(parent), cleanup_(cleanup), exporter_(std::move(exporter)) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QVBoxLayout* stack = scrollingPage(this, root);
    // The column's parent is the scrolled page, so widgets given this parent scroll with it.
    QWidget* page = stack->parentWidget();
    title_ = theme::label({}, 28, QFont::DemiBold, theme::Tone::primary, page);
    stack->addWidget(title_);
    refusal_ = wrappingText(13, QFont::Normal, theme::Tone::secondary, page);
    stack->addWidget(refusal_);
    auto* heroCard = new Card({}, nullptr, page);
    auto* heroRow = new QHBoxLayout;
    heroRow->setSpacing(24);
    // setReport fills these two by position from the content's heroes, which must hold at least as
    // many entries as are made here.
    for (int i = 0; i < 2; ++i) {
        heroes_.push_back(new HeroMetric(heroCard));
        heroRow->addWidget(heroes_.back(), 1, Qt::AlignTop);
    }
    heroCard->content()->addLayout(heroRow);
    stack->addWidget(heroCard);
    deleted_ = new Card(QStringLiteral("Deleted (0)"), nullptr, page);
    deletedRows_ = new QWidget(deleted_);
    // A layout constructed with a widget installs itself there, so the pointer need not be kept;
    // restartReportList fetches it through layout().
    new QVBoxLayout(deletedRows_);
    deletedRows_->layout()->setContentsMargins(0, 0, 0, 0);
    deleted_->content()->addWidget(deletedRows_);
    stack->addWidget(deleted_);
    skipped_ = new Card(QStringLiteral("Skipped (0)"), nullptr, page);
    skippedRows_ = new QWidget(skipped_);
    new QVBoxLayout(skippedRows_);
    skippedRows_->layout()->setContentsMargins(0, 0, 0, 0);
    skipped_->content()->addWidget(skippedRows_);
    stack->addWidget(skipped_);
    stack->addStretch(1);
    // From here on things go into the outer column, not the scrolled page, so the buttons stay in
    // view under a long report.
    root->addWidget(new Divider(this));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(28, 14, 28, 14);
    buttons->setSpacing(8);
    exportMarkdown_ = new ActionButton(QStringLiteral("Export Markdown"), ActionButton::Style::standard,
                                       ActionButton::Size::regular, this);
    exportJson_ = new ActionButton(QStringLiteral("Export JSON"), ActionButton::Style::standard,
                                   ActionButton::Size::regular, this);
    done_ = new ActionButton(QStringLiteral("Done"), ActionButton::Style::prominent, ActionButton::Size::large, this);
    buttons->addWidget(exportMarkdown_);
    buttons->addWidget(exportJson_);
    buttons->addStretch(1);
    buttons->addWidget(done_);
    root->addLayout(buttons);
    connect(exportMarkdown_, &QPushButton::clicked, this, [this] {
        // Does nothing until a report has been set, or when the window was given no exporter. The
        // stored copy is exported, so it is the report on screen.
        if (report_ && exporter_) exporter_(*report_, ReportExporter::Format::markdown);
    });
    connect(exportJson_, &QPushButton::clicked, this, [this] {
        if (report_ && exporter_) exporter_(*report_, ReportExporter::Format::json);
    });
    // The view does not close itself: the model drops the report, and the window changes page when
    // it applies the new state.
    connect(done_, &QPushButton::clicked, this, [this] { cleanup_.dismissReport(); });
}

void ReportView::setReport(const CleanupReport& report) {
    // The window passes the report in at every state change while it shows. An equal one stops
    // here, so the lists are not rebuilt under the reader.
    if (report_ && *report_ == report) return;
    report_ = report;
    content_ = app::reportContent(report);
    title_->setText(q(content_.title));
    refusal_->setVisible(content_.refusalText.has_value());
    refusal_->setText(content_.refusalText ? q(*content_.refusalText) : QString());
    // Safe indexing depends on the content giving an entry for both metrics made in the
    // constructor.
    for (std::size_t i = 0; i < heroes_.size(); ++i) heroes_[i]->setContent(content_.heroes[i]);

    deleted_->setTitle(q(content_.deletedTitle));
    // The old rows must go before new ones are added, or a second report would be listed below the
    // first. An empty list gets a line of text in their place.
    auto* deletedLayout = restartReportList(deletedRows_, content_.deleted.empty(), q(content_.nothing));
    for (const auto& row : content_.deleted) {
        auto* line = new QWidget(deletedRows_);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        auto* v = new QVBoxLayout;
        v->setSpacing(2);
        auto* title = elidedText(Qt::ElideMiddle, theme::font(13, QFont::Medium), theme::Tone::primary, line);
        title->setFullText(q(row.title));
        v->addWidget(title);
        auto* mode = wrappingText(11, QFont::Normal, theme::Tone::secondary, line);
        mode->setText(q(row.line));
        v->addWidget(mode);
        h->addLayout(v, 1);
        // The size is shown whole, and the stretch on the text column beside it takes up the rest
        // of the line.
        h->addWidget(whole(theme::label(q(row.size), 13, QFont::Normal, theme::Tone::primary, line)), 0, Qt::AlignTop);
        deletedLayout->addWidget(line);
    }
    skipped_->setTitle(q(content_.skippedTitle));
    auto* skippedLayout = restartReportList(skippedRows_, content_.skipped.empty(), q(content_.nothing));
    for (const auto& row : content_.skipped) {
        auto* entry = new QWidget(skippedRows_);
        auto* v = new QVBoxLayout(entry);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* title = elidedText(Qt::ElideMiddle, theme::font(13, QFont::Medium), theme::Tone::primary, entry);
        title->setFullText(q(row.title));
        v->addWidget(title);
        auto* reason = wrappingText(11, QFont::Normal, theme::Tone::primary, entry);
        reason->setText(q(row.line));
        // Set after wrappingText, which has already given the label a tone, so orange is the
        // colour that stays.
        theme::setTextColor(reason, theme::color(palette::orange));
        v->addWidget(reason);
        skippedLayout->addWidget(entry);
    }
}

QStringList ReportView::listedTexts() const {
    QStringList texts;
    // The search covers labels at any depth under the two lists, deleted entries first, then
    // skipped ones. Titles of the cards lie outside these boxes and are not included.
    for (QWidget* box : {deletedRows_, skippedRows_})
        for (auto* l : box->findChildren<QLabel*>()) texts << l->text();
    return texts;
}

// Cleanup window ----------------------------------------------------------------

CleanupWindow::CleanupWindow(CleanupViewModel& cleanup, std::string homeFolder, ReportExport exporter,
                             std::function<void()> openFullDiskAccessSettings, QWidget* parent)
        : QWidget(parent), cleanup_(cleanup), homeFolder_(std::move(homeFolder)) {
    setObjectName(QStringLiteral("cleanup"));
    setWindowTitle(QStringLiteral("Cleanup"));
    setMinimumSize(680, 560);
    resize(760, 720);
    // A default-made content struct supplies the texts that do not depend on state. The same is
    // done for the cards below; what varies is filled in by apply.
    const CleanupWindowContent fixed;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    root->addWidget(pages_);

    // Made without a parent, since the stacked widget takes ownership when the page is added
    // further down.
    steps_ = new QWidget;
    auto* stepsLayout = new QVBoxLayout(steps_);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    stepsLayout->setSpacing(0);
    QVBoxLayout* stack = scrollingPage(steps_, stepsLayout);
    QWidget* page = stack->parentWidget();

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(theme::label(q(fixed.title), 28, QFont::DemiBold, theme::Tone::primary, page));
    header->addWidget(theme::label(q(fixed.subtitle), 12, QFont::Normal, theme::Tone::secondary, page));
    stack->addLayout(header);

    // Full Disk Access banner
    banner_ = new QFrame(page);
    banner_->setObjectName(QStringLiteral("banner"));
    // The "#banner" selector keeps the background off the labels and the button inside the frame.
    // HexArgb is needed to carry the 0.1 alpha into the style sheet; a plain name() would give
    // solid orange.
    banner_->setStyleSheet(QStringLiteral("QFrame#banner { background: %1; border-radius: 10px; }")
                               .arg(theme::color(palette::orange.withAlpha(0.1)).name(QColor::HexArgb)));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(10);
    auto* lock = new QLabel(banner_);
    lock->setPixmap(symbols::pixmap("lock.shield", 18, theme::color(palette::orange), devicePixelRatioF()));
    bannerRow->addWidget(lock, 0, Qt::AlignVCenter);
    bannerRow->addWidget(wrapping(theme::label(q(fixed.bannerText), 12, QFont::Normal, theme::Tone::primary, banner_)),
                         1);
    auto* bannerButton =
        new ActionButton(q(fixed.bannerButton), ActionButton::Style::standard, ActionButton::Size::small, banner_);
    bannerRow->addWidget(bannerButton, 0, Qt::AlignVCenter);
    // The callback is moved into the handler, which owns it from then on; an empty one makes the
    // button do nothing.
    connect(bannerButton, &QPushButton::clicked, this, [open = std::move(openFullDiskAccessSettings)] {
        if (open) open();
    });
    stack->addWidget(banner_);

    // Step 1
    const MeasureCardContent measureFixed;
    auto* measureCard = new Card(q(measureFixed.title), nullptr, page);
    // The prompt and the result share this card. Both are built now and applyMeasure shows one or
    // the other, so no widget is created when a measurement ends.
    measurePrompt_ = new QWidget(measureCard);
    auto* promptRow = new QHBoxLayout(measurePrompt_);
    promptRow->setContentsMargins(0, 0, 0, 0);
    promptRow->addWidget(
        wrapping(theme::label(q(measureFixed.prompt), 13, QFont::Normal, theme::Tone::secondary, measurePrompt_)), 1);
    measure_ = new ActionButton(QStringLiteral("Measure"), ActionButton::Style::prominent, ActionButton::Size::large,
                                measurePrompt_);
    measure_->setMinimumWidth(96);
    promptRow->addWidget(measure_, 0, Qt::AlignVCenter);
    measureCard->content()->addWidget(measurePrompt_);
    // Starts the work and touches no widget here: the spinner and the figures arrive with the
    // state that apply reads.
    connect(measure_, &QPushButton::clicked, this, [this] { cleanup_.runMeasure(); });

    measureResult_ = new QWidget(measureCard);
    auto* resultColumn = new QVBoxLayout(measureResult_);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(14);
    auto* heroRow = new QHBoxLayout;
    heroRow->setSpacing(24);
    for (int i = 0; i < 2; ++i) {
        measureHeroes_.push_back(new HeroMetric(measureResult_));
        heroRow->addWidget(measureHeroes_.back(), 1, Qt::AlignTop);
    }
    resultColumn->addLayout(heroRow);
    resultColumn->addWidget(new Divider(measureResult_));
    // Gives way to the list below once the home folders are listed, in the same manner as the
    // measure prompt gives way to its result.
    homePrompt_ = new QWidget(measureResult_);
    auto* homePromptColumn = new QVBoxLayout(homePrompt_);
    homePromptColumn->setContentsMargins(0, 0, 0, 0);
    homePromptColumn->setSpacing(6);
    auto* homeLine = new QHBoxLayout;
    homeLine->addWidget(theme::label(q(measureFixed.homeTitle), 13, QFont::Medium, theme::Tone::primary, homePrompt_));
    homeLine->addStretch(1);
    homeButton_ = new ActionButton(QStringLiteral("Measure home folders"), ActionButton::Style::standard,
                                   ActionButton::Size::regular, homePrompt_);
    homeLine->addWidget(homeButton_);
    homePromptColumn->addLayout(homeLine);
    homePromptColumn->addWidget(
        theme::label(q(measureFixed.homeNote), 11, QFont::Normal, theme::Tone::tertiary, homePrompt_));
    resultColumn->addWidget(homePrompt_);
    connect(homeButton_, &QPushButton::clicked, this, [this] { cleanup_.runHomeUsage(); });
    homeList_ = new QWidget(measureResult_);
    auto* homeListColumn = new QVBoxLayout(homeList_);
    homeListColumn->setContentsMargins(0, 0, 0, 0);
    homeListColumn->setSpacing(6);
    homeListColumn->addWidget(
        theme::label(q(measureFixed.homeTitle), 13, QFont::Medium, theme::Tone::primary, homeList_));
    // A column of its own for the bars, so applyMeasure can empty it without removing the heading
    // above or the note about unreadable folders below.
    homeRowsLayout_ = new QVBoxLayout;
    homeRowsLayout_->setSpacing(6);
    homeListColumn->addLayout(homeRowsLayout_);
    unreadable_ = theme::label({}, 11, QFont::Normal, theme::Tone::primary, homeList_);
    theme::setTextColor(unreadable_, theme::color(palette::orange));
    homeListColumn->addWidget(unreadable_);
    resultColumn->addWidget(homeList_);
    measureCard->content()->addWidget(measureResult_);
    stack->addWidget(measureCard);

    // Step 2
    const AutoCleanContent autoFixed;
    autoClean_ = new Card(q(autoFixed.title), nullptr, page);
    autoRows_ = new ItemRowList(cleanup_, autoClean_);
    // Shown with the text that explains an empty list. The rows and this label are switched
    // separately in apply, from the same content.
    autoEmpty_ = theme::label({}, 13, QFont::Normal, theme::Tone::secondary, autoClean_);
    autoClean_->content()->addWidget(autoRows_);
    autoClean_->content()->addWidget(autoEmpty_);
    autoClean_->content()->addWidget(
        theme::label(q(autoFixed.note), 11, QFont::Normal, theme::Tone::tertiary, autoClean_));
    stack->addWidget(autoClean_);

    // Step 3
    const ApprovalContent approvalFixed;
    approval_ = new Card(q(approvalFixed.title), nullptr, page);
    // Stays until a scan has been made; the rows or the empty text then take over the card.
    scanPrompt_ = new QWidget(approval_);
    auto* scanRow = new QHBoxLayout(scanPrompt_);
    scanRow->setContentsMargins(0, 0, 0, 0);
    auto* scanTexts = new QVBoxLayout;
    scanTexts->setSpacing(4);
    scanTexts->addWidget(
        wrapping(theme::label(q(approvalFixed.prompt), 13, QFont::Normal, theme::Tone::primary, scanPrompt_)));
    scanTexts->addWidget(
        theme::label(q(approvalFixed.promptNote), 11, QFont::Normal, theme::Tone::tertiary, scanPrompt_));
    scanRow->addLayout(scanTexts, 1);
    scan_ =
        new ActionButton(QStringLiteral("Scan"), ActionButton::Style::standard, ActionButton::Size::large, scanPrompt_);
    scan_->setMinimumWidth(80);
    scanRow->addWidget(scan_, 0, Qt::AlignVCenter);
    connect(scan_, &QPushButton::clicked, this, [this] { cleanup_.runScan(); });
    approval_->content()->addWidget(scanPrompt_);
    approvalRows_ = new ItemRowList(cleanup_, approval_);
    approvalEmpty_ = theme::label({}, 13, QFont::Normal, theme::Tone::secondary, approval_);
    approval_->content()->addWidget(approvalRows_);
    approval_->content()->addWidget(approvalEmpty_);
    stack->addWidget(approval_);
    stack->addStretch(1);

    // Run bar, pinned under the steps
    runBar_ = new QWidget(steps_);
    runBar_->setAutoFillBackground(true);
    {
        QPalette p = runBar_->palette();
        // Window is the palette role that autoFillBackground paints with, so this gives the bar
        // the colour of a card.
        p.setColor(QPalette::Window, theme::card(palette()));
        runBar_->setPalette(p);
    }
    auto* barColumn = new QVBoxLayout(runBar_);
    barColumn->setContentsMargins(0, 0, 0, 14);
    barColumn->setSpacing(8);
    barColumn->addWidget(new Divider(runBar_));
    runIdle_ = new QWidget(runBar_);
    auto* idleRow = new QHBoxLayout(runIdle_);
    idleRow->setContentsMargins(28, 0, 28, 0);
    idleRow->setSpacing(14);
    modePicker_ = new SegmentedControl(runIdle_);
    modePicker_->setFixedWidth(280);
    std::vector<std::string> modes;
    // The segments follow the order of allDeleteModes, and the handler turns a chosen index back
    // into a mode through the same array. The index that applyRunBar sets must count in that order
    // too.
    for (DeleteMode m : allDeleteModes) modes.emplace_back(title(m));
    modePicker_->setSegments(modes);
    connect(modePicker_, &SegmentedControl::chosen, this,
            [this](int index) { cleanup_.setMode(allDeleteModes[std::size_t(index)]); });
    idleRow->addWidget(modePicker_, 0, Qt::AlignVCenter);
    caption_ = wrapping(theme::label({}, 11, QFont::Normal, theme::Tone::secondary, runIdle_));
    idleRow->addWidget(caption_, 1);
    clean_ =
        new ActionButton(QStringLiteral("Clean"), ActionButton::Style::prominent, ActionButton::Size::large, runIdle_);
    idleRow->addWidget(clean_, 0, Qt::AlignVCenter);
    connect(clean_, &QPushButton::clicked, this, [this] { cleanup_.runCleanup(); });
    barColumn->addWidget(runIdle_);
    // Takes the place of the idle row during a run. The mode picker and Clean lie in the other
    // row, so they are out of reach until the run ends.
    runActive_ = new QWidget(runBar_);
    auto* activeRow = new QHBoxLayout(runActive_);
    activeRow->setContentsMargins(28, 0, 28, 0);
    activeRow->setSpacing(14);
    activeRow->addWidget(new Spinner(16, runActive_));
    // "Cleaning 1 of 2: <title>": shortened in the middle like the titles.
    progress_ = elidedText(Qt::ElideMiddle, theme::font(12), theme::Tone::primary, runActive_);
    // The text changes with every item; with its width ignored, a long title cannot widen the bar
    // or push Cancel out.
    progress_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    activeRow->addWidget(progress_, 1);
    cancel_ = new ActionButton(QStringLiteral("Cancel"), ActionButton::Style::standard, ActionButton::Size::regular,
                               runActive_);
    activeRow->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] { cleanup_.cancelCleanup(); });
    barColumn->addWidget(runActive_);
    stepsLayout->addWidget(runBar_);
    pages_->addWidget(steps_);

    // Made after the steps page and without a parent; addWidget hands it to the stack. The
    // exporter is moved along, so the window keeps no copy.
    report_ = new ReportView(cleanup_, std::move(exporter));
    pages_->addWidget(report_);

    // Bound last, since apply touches nearly every widget made above and must not run before they
    // exist. The first function makes the subscriptions and the second brings the window up to
    // date.
    live_ = std::make_unique<LiveBinding>(
        this,
        [this] {
            std::vector<quorvel::Subscription> s;
            s.push_back(cleanup_.subscribeCleanup([this] { apply(); }));
            return s;
        },
        [this] { apply(); });
    // Fills the window at once, so the widgets hold real content before the first change is
    // reported.
    apply();
}

CleanupWindow::~CleanupWindow() = default;

bool CleanupWindow::showsReport() const {
    return pages_->currentWidget() == report_;
}
bool CleanupWindow::runBarRunning() const {
    // Tells whether the active row itself is switched on, regardless of whether its parents are on
    // screen.
    return !runActive_->isHidden();
}

void CleanupWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::page(palette()));
}

void CleanupWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A window closed in permanent mode opens next time in trash mode.
    if (!event->spontaneous() && cleanup_.cleanupState().mode != DeleteMode::trash) cleanup_.setMode(DeleteMode::trash);
}

void CleanupWindow::apply() {
    // Everything is derived from the current state and nothing from what was shown before, so this
    // may run at any time and as often as needed.
    const CleanupViewState& state = cleanup_.cleanupState();
    const CleanupWindowContent c = cleanupWindow(state);
    if (c.showsReport) {
        // Relies on cleanupWindow setting showsReport only when the state holds a report, as the
        // optional is read here without a check.
        report_->setReport(*state.report);
        pages_->setCurrentWidget(report_);
        // The steps page is left as it was; the next state without a report brings it up to date
        // before it is seen again.
        return;
    }
    pages_->setCurrentWidget(steps_);
    banner_->setVisible(c.showsBanner);
    applyMeasure(state);
    autoClean_->setVisible(c.showsSteps23AndRunBar);
    approval_->setVisible(c.showsSteps23AndRunBar);
    runBar_->setVisible(c.showsSteps23AndRunBar);
    // The cards and the bar are hidden now, so their content is not worked out. They keep their
    // last rows until a later state shows them again and the code below refills them.
    if (!c.showsSteps23AndRunBar) return;

    const AutoCleanContent autoContent = app::autoCleanCard(state, homeFolder_);
    // The rows are set even when there are none, which empties the list; hiding it then removes
    // its spacing from the card.
    autoRows_->setRows(autoContent.rows);
    autoRows_->setVisible(!autoContent.rows.empty());
    autoEmpty_->setVisible(autoContent.emptyText.has_value());
    autoEmpty_->setText(autoContent.emptyText ? q(*autoContent.emptyText) : QString());

    const ApprovalContent approvalContent = app::approvalCard(state, homeFolder_);
    // Only the prompt's visibility depends on `scanned`; the button inside it is kept up to date
    // either way, so it is right when the prompt returns.
    scanPrompt_->setVisible(!approvalContent.scanned);
    scan_->setEnabled(approvalContent.scanEnabled);
    scan_->setBusy(approvalContent.scanSpinner);
    // Both lists use the same kind of row, so a tick here ends up in the same set of selected ids
    // as one in the card above.
    approvalRows_->setRows(approvalContent.rows);
    approvalRows_->setVisible(!approvalContent.rows.empty());
    approvalEmpty_->setVisible(approvalContent.emptyText.has_value());
    approvalEmpty_->setText(approvalContent.emptyText ? q(*approvalContent.emptyText) : QString());
    applyRunBar(state);
}

void CleanupWindow::applyMeasure(const CleanupViewState& state) {
    // Stored in the window before use, and `m` merely refers to it, so the widgets and the kept
    // content agree.
    measureContent_ = measureCard(state);
    const auto& m = measureContent_;
    measurePrompt_->setVisible(!m.hasResult);
    measure_->setEnabled(m.measureEnabled);
    measure_->setBusy(m.measureSpinner);
    measureResult_->setVisible(m.hasResult);
    // Without a result the whole result column is hidden, so its old figures may stay; they are
    // replaced before it shows again.
    if (!m.hasResult) return;
    // By position, as in the report: the content must have an entry for each of the two metrics
    // made in the constructor.
    for (std::size_t i = 0; i < measureHeroes_.size(); ++i) measureHeroes_[i]->setContent(m.heroes[i]);
    homePrompt_->setVisible(!m.homeListed);
    homeButton_->setText(q(m.homeButton));
    homeButton_->setEnabled(m.homeButtonEnabled);
    homeList_->setVisible(m.homeListed);
    clearLayout(homeRowsLayout_);
    // These are bare pointers to bars inside the rows just cleared, so they must be dropped
    // together with them. Both are filled again in the loop, in the order of the content's rows.
    homeBars_.clear();
    for (const auto& row : m.homeRows) {
        auto* line = new QWidget(homeList_);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto* name = elidedText(Qt::ElideRight, theme::font(12), theme::Tone::primary, line);
        // The name and the size have fixed widths of 150 and 70 pixels, so the bars start and end
        // at the same place in each line and their lengths can be compared.
        name->setFixedWidth(150);
        name->setFullText(q(row.name));
        h->addWidget(name);
        auto* bar = new CapsuleBar(6, false, line);
        bar->setFill(theme::color(palette::secondary.withAlpha(0.7)), false);
        bar->setFraction(row.fraction);
        h->addWidget(bar, 1, Qt::AlignVCenter);
        auto* size = theme::label(q(row.size), 12, QFont::Normal, theme::Tone::secondary, line);
        size->setFixedWidth(70);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(size);
        homeRowsLayout_->addWidget(line);
        homeBars_.push_back(bar);
    }
    unreadable_->setVisible(m.unreadableNote.has_value());
    // The text is emptied along with hiding the label, so an old note cannot reappear when a later
    // measurement has nothing to report.
    unreadable_->setText(m.unreadableNote ? q(*m.unreadableNote) : QString());
}

void CleanupWindow::applyRunBar(const CleanupViewState& state) {
    const RunBarContent c = app::runBar(state);
    // The two rows are switched from one flag, so exactly one of them is on at a time.
    runIdle_->setVisible(!c.running);
    runActive_->setVisible(c.running);
    progress_->setFullText(q(c.progressText));
    // The picker follows the model, not just the user's clicks: when hideEvent resets the mode,
    // this moves the selection back as well.
    modePicker_->setCurrentIndex(c.modeIndex);
    caption_->setText(q(c.caption));
    // Title and enabled state come from the same content as the caption, so the button and the
    // text beside it describe one state.
    clean_->setText(q(c.cleanTitle));
    clean_->setEnabled(c.cleanEnabled);
}

}  // namespace brenlix::app
