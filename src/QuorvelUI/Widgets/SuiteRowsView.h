#pragma once

#include <QWidget>

#include <vector>

#include "Foundation/Observable.h"
#include "QuorvelSuite/SuiteStateMachine.h"

class QVBoxLayout;

namespace quorvel::ui {

class SuiteParticipant;

// The suite's members: running ones with their metrics (and an Open button
// when asked for), recently stopped ones as "not running". Follows the
// participant while it shows.
class SuiteRowsView final : public QWidget {
    Q_OBJECT
public:
    SuiteRowsView(SuiteParticipant& suite, bool showsOpen, bool dark = false, QWidget* parent = nullptr);

    void refresh();

private:
    void rebuild();

    SuiteParticipant& suite_;
    bool showsOpen_;
    bool dark_;
    QVBoxLayout* layout_;
    std::vector<suite::SuiteRow> shown_;
    bool built_ = false;
    Subscription subscription_;
};

}  // namespace quorvel::ui
