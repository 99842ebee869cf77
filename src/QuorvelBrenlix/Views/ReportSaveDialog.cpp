#include "QuorvelBrenlix/Views/ReportSaveDialog.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>

namespace brenlix::app {

std::optional<std::string> QtSaveDialog::choosePath(const SaveRequest& request) {
    // The window the export came from comes to the front first, so the
    // dialog opens over it and not behind another window.
    if (parent_) {
        QWidget* window = parent_->window();
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
    }
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // "Markdown (*.md)", "JSON (*.json)"
    dialog.setNameFilter(QString::fromStdString(request.filterName + " (" + request.pattern + ")"));
    const QString suffix = QString::fromStdString(request.pattern).section('.', -1);
    dialog.setDefaultSuffix(suffix);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) dialog.setDirectory(documents);
    dialog.selectFile(QString::fromStdString(request.suggestedName));
    if (onShown) QTimer::singleShot(0, &dialog, [this, &dialog] { onShown(dialog); });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front().toStdString();
}

ReportExport reportExport(QWidget* parent, std::function<void(QFileDialog&)> onShown) {
    return [parent, onShown](const CleanupReport& report, ReportExporter::Format format) {
        QtSaveDialog dialog(parent);
        dialog.onShown = onShown;
        // Problems end the export quietly; the exporter logs them.
        (void)ReportExporter::exportReport(report, format, dialog);
    };
}

}  // namespace brenlix::app
