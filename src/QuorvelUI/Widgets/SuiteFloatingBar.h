#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "Foundation/Observable.h"
#include "QuorvelSuite/SuiteStateMachine.h"
#include "QuorvelUI/Widgets/SuiteRowsView.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvel::ui {

class LevelGlyph;
class SuiteParticipant;

// The content of the suite's floating panel: a dark bar with one compact line
// per member, or, expanded, the full rows.
class SuiteFloatingBar final : public QWidget {
    Q_OBJECT
public:
    explicit SuiteFloatingBar(SuiteParticipant& suite, std::function<void(bool)> onHover = {},
                              QWidget* parent = nullptr);

    QPushButton* chevron() const { return chevron_; }
    // The expanded body, made when first expanded and kept (with its scroll
    // position) while the bar lives.
    QScrollArea* expandedBody() const { return scroll_; }
    SuiteRowsView* expandedRows() const { return expandedRows_; }
    // The collapsed line of `app`, while it is listed.
    QWidget* compactLine(suite::SuiteApp app) const;
    void refresh();
    // Fires when the content's height needs may have changed.
    std::function<void()> onContentChanged;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    struct CompactLine {
        suite::SuiteApp app;
        bool running;
        QWidget* widget;
        LevelGlyph* glyph;
        QLabel* values;
    };
    bool applyExpanded(bool expanded, bool first);
    bool applyCompact(const std::vector<SuiteRowContent>& content);
    CompactLine makeCompactLine(const SuiteRowContent& content);

    SuiteParticipant& suite_;
    std::function<void(bool)> onHover_;
    QVBoxLayout* body_;
    QPushButton* chevron_;
    QWidget* compact_;
    QVBoxLayout* compactLayout_;
    QScrollArea* scroll_ = nullptr;
    SuiteRowsView* expandedRows_ = nullptr;
    bool builtExpanded_ = false;
    std::vector<SuiteRowContent> shown_;
    std::vector<CompactLine> lines_;
    bool built_ = false;
    Subscription subscription_;
};

// The own-icon switch with its explanation, for the app's settings form.
class SuiteSettingsSection final : public QWidget {
    Q_OBJECT
public:
    explicit SuiteSettingsSection(SuiteParticipant& suite, QWidget* parent = nullptr);
    QCheckBox* toggle() const { return toggle_; }

private:
    SuiteParticipant& suite_;
    QCheckBox* toggle_;
    Subscription subscription_;
};

}  // namespace quorvel::ui
