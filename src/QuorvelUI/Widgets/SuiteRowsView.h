#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "Foundation/Observable.h"
#include "QuorvelSuite/SuiteStateMachine.h"
#include "QuorvelUI/SuiteFormat.h"

class QPushButton;
class QVBoxLayout;

namespace quorvel::ui {

class SuiteParticipant;

// What one member's row shows. A record rewritten with a new `at` and
// nothing else changed gives the same content, so the row stays as it is.
struct SuiteRowContent {
    struct Line {
        std::string label;
        suite::GlanceLevel level = suite::GlanceLevel::ok;
        std::string value;
        friend bool operator==(const Line&, const Line&) = default;
    };
    suite::SuiteApp app = suite::SuiteApp::brenlix;
    bool running = false;
    suite::GlanceLevel level = suite::GlanceLevel::ok;
    std::vector<Line> lines;  // one per metric, in record order
    friend bool operator==(const SuiteRowContent&, const SuiteRowContent&) = default;

    static std::vector<SuiteRowContent> of(const std::vector<suite::SuiteRow>& rows, const NumberLocale& numbers);
};

class SuiteMemberRow;

// The suite's members: running ones with their metrics (and an Open button
// when asked for), recently stopped ones as "not running". Follows the
// participant while it shows; each member keeps its row widget, updated in
// place, so a pressed button or a hovered row survives a rewrite.
class SuiteRowsView final : public QWidget {
    Q_OBJECT
public:
    SuiteRowsView(SuiteParticipant& suite, bool showsOpen, bool dark = false, QWidget* parent = nullptr);

    void refresh();
    // The row of `app`, while it is listed.
    QWidget* rowFor(suite::SuiteApp app) const;
    QPushButton* openButton(suite::SuiteApp app) const;

private:
    SuiteParticipant& suite_;
    bool showsOpen_;
    bool dark_;
    QVBoxLayout* layout_;
    std::vector<SuiteRowContent> shown_;
    std::vector<SuiteMemberRow*> rows_;
    bool built_ = false;
    Subscription subscription_;
};

}  // namespace quorvel::ui
