#pragma once

#include <functional>

#include "QuorvelBrenlix/Services/ReportExporter.h"
#include "QuorvelBrenlix/Views/CleanupWindow.h"

class QFileDialog;
class QWidget;

namespace brenlix::app {

// The desktop's save dialog for a report: Qt's own dialog (no portal or
// platform theme needed), the suggested name filled in, one filter per format.
// It starts in the user's Documents folder, adds the format's suffix to a
// bare name and raises the parent's window before it opens.
class QtSaveDialog final : public SaveDialog {
public:
    explicit QtSaveDialog(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> choosePath(const SaveRequest& request) override;
    // Runs once the dialog is up, before the user acts (tests answer it).
    std::function<void(QFileDialog&)> onShown;

private:
    QWidget* parent_;
};

// The report view's export: the exporter's dialog, naming and atomic write.
ReportExport reportExport(QWidget* parent, std::function<void(QFileDialog&)> onShown = {});

}  // namespace brenlix::app
