/*
 * Wraps a QPrinter and a QPainter behind Impl. A job comes from ToPdfFile or FromDialog, then runs
 * StartDoc, then StartPage, dc and EndPage for each page, then EndDoc or AbortDoc. An active
 * painter marks an open document. StartDoc opens the first page, so the first StartPage only
 * clears pagePending and later ones call newPage. The Dc wraps the painter and is dropped before
 * the painter ends.
 */
#include "platform/ui/print/print_job.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <cstdio>

#include "platform/draw/dc_impl.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/wnd.h"

namespace plat {

struct PrintJob::Impl {
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    std::unique_ptr<Dc> dc;
    bool pagePending = false;  // StartDoc began the first page
    bool failed = false;
};

PrintJob::PrintJob(std::unique_ptr<Impl> impl, std::string pdfPath)
    : impl_(std::move(impl)), pdfPath_(std::move(pdfPath)) {}

PrintJob::~PrintJob() {
    // A document neither ended nor aborted is unfinished: it must not reach the printer.
    if (impl_->painter.isActive()) AbortDoc();
}

std::unique_ptr<PrintJob> PrintJob::ToPdfFile(const std::string& path) {
    auto impl = std::make_unique<Impl>();
    impl->printer.setOutputFormat(QPrinter::PdfFormat);
    impl->printer.setOutputFileName(QString::fromStdString(path));
    impl->printer.setFullPage(true);
    return std::unique_ptr<PrintJob>(new PrintJob(std::move(impl), path));
}

std::unique_ptr<PrintJob> PrintJob::FromDialog(Wnd* owner) {
    ModalRequest request;
    request.kind = ModalKind::PrintDialog;
    // When the hook answers, no dialog is shown. Only IDOK with a non-empty path gives a job, and
    // that job always writes a PDF to the path.
    if (auto reply = AskModalHook(request)) {
        if (reply->result != IDOK || reply->path.empty()) return nullptr;
        return ToPdfFile(reply->path);
    }
    auto impl = std::make_unique<Impl>();
    QPrintDialog dialog(&impl->printer, owner ? owner->widget() : nullptr);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    std::string pdf;
    // The user may pick PDF output in the dialog. Its file name becomes pdfPath_ so AbortDoc can
    // remove a half-written file, and the full page is used as in ToPdfFile.
    if (impl->printer.outputFormat() == QPrinter::PdfFormat) {
        pdf = impl->printer.outputFileName().toStdString();
        impl->printer.setFullPage(true);
    }
    return std::unique_ptr<PrintJob>(new PrintJob(std::move(impl), pdf));
}

bool PrintJob::StartDoc(const std::string& name) {
    // A second StartDoc while a document is open is refused.
    if (impl_->painter.isActive()) return false;
    impl_->printer.setDocName(QString::fromStdString(name));
    if (!impl_->painter.begin(&impl_->printer)) return false;
    // The Dc exists only once begin has succeeded, so dc() is only usable from here until EndDoc
    // or AbortDoc resets it.
    impl_->dc = std::make_unique<Dc>(std::make_unique<Dc::Impl>(&impl_->painter));
    impl_->pagePending = true;
    return true;
}

bool PrintJob::StartPage() {
    if (!impl_->painter.isActive()) return false;
    // begin already opened the first page. Calling newPage here would put an empty page in front
    // of the document.
    if (impl_->pagePending) {
        impl_->pagePending = false;
        return true;
    }
    return impl_->printer.newPage();
}

Dc& PrintJob::dc() { return *impl_->dc; }

int PrintJob::HorzRes() const { return impl_->printer.width(); }
int PrintJob::VertRes() const { return impl_->printer.height(); }

int PrintJob::EndPage() {
    impl_->pagePending = false;
    // Nothing is sent here: the result is 1 while the document is open and the printer is not in
    // its Error state, otherwise 0.
    return impl_->painter.isActive() && impl_->printer.printerState() != QPrinter::Error ? 1 : 0;
}

bool PrintJob::EndDoc() {
    if (!impl_->painter.isActive()) return false;
    // The drawing context goes first, so none refers to the painter after it has ended.
    impl_->dc.reset();
    const bool ended = impl_->painter.end();
    return ended && impl_->printer.printerState() != QPrinter::Error;
}

void PrintJob::AbortDoc() {
    impl_->dc.reset();
    if (impl_->painter.isActive()) {
        // abort comes before end, so the printer drops the job instead of finishing it.
        impl_->printer.abort();
        impl_->painter.end();
    }
    // The PDF path is removed whenever it is set, even when no document was started.
    if (!pdfPath_.empty()) std::remove(pdfPath_.c_str());
}

}  // namespace plat
