#pragma once

#include <QWidget>
#include <vector>

#include "Foundation/Observable.h"
#include "QuorvelUI/Desktop.h"
#include "QuorvelUI/PickerRules.h"

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace quorvel::ui {

class SuiteParticipant;
class SuiteRowsView;

// The content of the shared item's popup: the members with Open buttons,
// the two values of the shared item, the floating bar switch and the
// installed suite apps.
class SuitePopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 300;

    explicit SuitePopover(SuiteParticipant& suite, QWidget* parent = nullptr);

    QComboBox* picker(int slot) const { return pickers_[slot]; }
    QCheckBox* floatingSwitch() const { return floating_; }
    const std::vector<AppDirectory::Entry>& installed() const { return installed_; }
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshPickers();
    void refreshApps();
    void picked(int slot, int index);

    SuiteParticipant& suite_;
    SuiteRowsView* rows_;
    QComboBox* pickers_[2];
    QCheckBox* floating_;
    QVBoxLayout* apps_;
    std::vector<MetricChoice> choices_;
    bool pickersFilled_ = false;
    std::vector<AppDirectory::Entry> installed_;
    Subscription subscription_;
};

}  // namespace quorvel::ui
