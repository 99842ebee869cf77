/*
 * Builds the cleanup window from nested widgets: CleanupWindow holds two ItemRowList objects and a
 * ReportView, and a list holds its ItemRow widgets. Data goes down as plain values through
 * setRows, setContent and setReport, while each of the four classes also keeps a reference to a
 * CleanupViewModel. That model is borrowed, so it has to outlive them. The getters hand out child
 * widgets as raw pointers that carry no ownership.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Services/ReportExporter.h"
#include "QuorvelBrenlix/Views/Content/CleanupContent.h"
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"
#include "QuorvelBrenlix/Views/Widgets/CapsuleBar.h"
#include "QuorvelBrenlix/Views/Widgets/Card.h"
#include "QuorvelBrenlix/Views/Widgets/ElidedLabel.h"
#include "QuorvelBrenlix/Views/Widgets/HeroMetric.h"
#include "QuorvelBrenlix/Views/Widgets/SegmentedControl.h"
#include "QuorvelBrenlix/Views/Widgets/WrappingLabel.h"

// Names are enough here because this header only handles pointers to these classes; code that
// calls into them needs the full Qt headers.
class QCheckBox;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace brenlix::app {

// Stays incomplete in this header, which is why CleanupWindow declares its destructor instead of
// leaving it implicit.
class LiveBinding;

class ActionButton;
class CleanupViewModel;
class SegmentedControl;

// Saves a report as one of the exporter's formats (the save dialog and the write).
using ReportExport = std::function<void(const CleanupReport&, ReportExporter::Format)>;

// One cleanup candidate: check box, title, explanation, path, size.
class ItemRow : public QWidget {
    Q_OBJECT
public:
    // The reference is kept for the life of the row and can't be pointed at another model later.
    ItemRow(CleanupViewModel& cleanup, QWidget* parent = nullptr);
    void setContent(const ItemRowContent& content);
    // Refers to the row's own copy, so a later setContent changes what the caller sees through it;
    // copy the value to compare before and after.
    const ItemRowContent& content() const { return content_; }
    QCheckBox* checkBox() const { return check_; }
    ElidedLabel* titleLabel() const { return title_; }
    // Returns the WrappingLabel as its QLabel base. The conversion needs the full class
    // definition, so a forward declaration in place of the include would not compile.
    QLabel* explanationLabel() const { return explanation_; }
    QLabel* sizeLabel() const { return size_; }
    QString pathText() const;

private:
    CleanupViewModel& cleanup_;
    ItemRowContent content_;
    QCheckBox* check_;
    ElidedLabel* title_;
    QWidget* tag_;
    WrappingLabel* explanation_;
    ElidedLabel* path_;
    QLabel* size_;
};

// Rows keyed by item id.
class ItemRowList : public QWidget {
    Q_OBJECT
public:
    ItemRowList(CleanupViewModel& cleanup, QWidget* parent = nullptr);
    void setRows(const std::vector<ItemRowContent>& rows);
    // The vector is a copy, but the pointers in it are the live rows. Fetch it again after setRows
    // instead of holding on to an old one.
    std::vector<ItemRow*> rows() const { return rows_; }

private:
    CleanupViewModel& cleanup_;
    QVBoxLayout* layout_;
    std::vector<ItemRow*> rows_;
};

// The outcome of a run, with its export buttons and "Done".
class ReportView : public QWidget {
    Q_OBJECT
public:
    ReportView(CleanupViewModel& cleanup, ReportExport exporter, QWidget* parent = nullptr);
    void setReport(const CleanupReport& report);
    // Inside this class the name hides the free function reportContent(report), so a member that
    // wants the function has to qualify it with the namespace.
    const ReportContent& reportContent() const { return content_; }
    QLabel* titleLabel() const { return title_; }
    ActionButton* exportMarkdownButton() const { return exportMarkdown_; }
    ActionButton* exportJsonButton() const { return exportJson_; }
    ActionButton* doneButton() const { return done_; }
    std::vector<HeroMetric*> heroes() const { return heroes_; }
    // Every text of the deleted and skipped cards, in order.
    QStringList listedTexts() const;

private:
    CleanupViewModel& cleanup_;
    ReportExport exporter_;
    // Empty until a report is set. The whole report is kept beside content_ because ReportExport
    // takes a CleanupReport, and the display texts can't be turned back into one.
    std::optional<CleanupReport> report_;
    ReportContent content_;
    QLabel* title_;
    QLabel* refusal_;
    std::vector<HeroMetric*> heroes_;
    Card* deleted_;
    Card* skipped_;
    QWidget* deletedRows_;
    QWidget* skippedRows_;
    ActionButton* exportMarkdown_;
    ActionButton* exportJson_;
    ActionButton* done_;
};

// The "cleanup" window: three steps and the run bar, or the report.
class CleanupWindow : public QWidget {
    Q_OBJECT
public:
    CleanupWindow(CleanupViewModel& cleanup, std::string homeFolder, ReportExport exporter,
                  std::function<void()> openFullDiskAccessSettings, QWidget* parent = nullptr);
    // Must be defined where LiveBinding is a complete type, since destroying the unique_ptr
    // deletes it; defaulting it here would break files that include only this header.
    ~CleanupWindow() override;

    bool showsReport() const;
    ReportView* reportView() const { return report_; }
    QWidget* banner() const { return banner_; }
    // Step 1
    ActionButton* measureButton() const { return measure_; }
    QWidget* measurePrompt() const { return measurePrompt_; }
    std::vector<HeroMetric*> measureHeroes() const { return measureHeroes_; }
    ActionButton* homeButton() const { return homeButton_; }
    QLabel* unreadableNote() const { return unreadable_; }
    std::vector<CapsuleBar*> homeBars() const { return homeBars_; }
    const MeasureCardContent& measureContent() const { return measureContent_; }
    // Steps 2 and 3
    Card* autoCleanCard() const { return autoClean_; }
    ItemRowList* autoCleanRows() const { return autoRows_; }
    QLabel* autoCleanEmpty() const { return autoEmpty_; }
    Card* approvalCard() const { return approval_; }
    ActionButton* scanButton() const { return scan_; }
    ItemRowList* approvalRows() const { return approvalRows_; }
    QLabel* approvalEmpty() const { return approvalEmpty_; }
    // Run bar
    QWidget* runBar() const { return runBar_; }
    SegmentedControl* modePicker() const { return modePicker_; }
    QLabel* caption() const { return caption_; }
    ActionButton* cleanButton() const { return clean_; }
    QLabel* progressLabel() const { return progress_; }
    ActionButton* cancelButton() const { return cancel_; }
    bool runBarRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Qt also sends this event when the window system hides the window, for example on minimising,
    // so it does not mean that the window is closing.
    void hideEvent(QHideEvent* event) override;

private:
    // Takes no state, unlike the two helpers below, which are handed a CleanupViewState and so can
    // both work from the same one.
    void apply();
    void applyMeasure(const CleanupViewState& state);
    void applyRunBar(const CleanupViewState& state);

    CleanupViewModel& cleanup_;
    // An own copy of the path; autoCleanCard() and approvalCard() take it so that item paths can
    // be shortened to "~".
    std::string homeFolder_;
    QStackedWidget* pages_;
    QWidget* steps_;
    ReportView* report_;
    QWidget* banner_;
    ActionButton* measure_;
    QWidget* measurePrompt_;
    QWidget* measureResult_;
    std::vector<HeroMetric*> measureHeroes_;
    QWidget* homePrompt_;
    ActionButton* homeButton_;
    QWidget* homeList_;
    QVBoxLayout* homeRowsLayout_;
    // Plain pointers: clearing this vector deletes no widget, and deleting a bar leaves a dangling
    // entry unless it is removed here too.
    std::vector<CapsuleBar*> homeBars_;
    QLabel* unreadable_;
    MeasureCardContent measureContent_;
    Card* autoClean_;
    ItemRowList* autoRows_;
    QLabel* autoEmpty_;
    Card* approval_;
    QWidget* scanPrompt_;
    ActionButton* scan_;
    ItemRowList* approvalRows_;
    QLabel* approvalEmpty_;
    QWidget* runBar_;
    QWidget* runIdle_;
    QWidget* runActive_;
    SegmentedControl* modePicker_;
    QLabel* caption_;
    ActionButton* clean_;
    ElidedLabel* progress_;
    ActionButton* cancel_;
    // Members are destroyed in reverse order, and ~QWidget deletes the child widgets only after
    // that. The binding is therefore gone while the labels, vectors and strings above still exist;
    // a member declared below it would be destroyed before it.
    std::unique_ptr<LiveBinding> live_;  // last: it goes first
};

}  // namespace brenlix::app
