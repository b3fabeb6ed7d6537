#pragma once
// Printing one document: the system's print dialog picks a printer of the desktop's print
// system or a PDF file, and the program draws each page through a drawing context in the
// printer's device units. The dialog asks the modal hook first, like every modal.
#include <memory>
#include <string>

#include "platform/draw/dc.h"

namespace plat {

class Wnd;

class PrintJob {
public:
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // The system's print dialog (copies and collation by the printer, no page numbers, no
    // selection); nothing when it is cancelled.
    static std::unique_ptr<PrintJob> FromDialog(Wnd* owner);
    // A job that prints straight into the PDF file `path`. A PDF page has no margin a
    // printer cannot reach, so the whole page is the drawing area.
    static std::unique_ptr<PrintJob> ToPdfFile(const std::string& path);

    // Starts the document `name` and its first page; false when the printer or the file
    // cannot be opened.
    bool StartDoc(const std::string& name);
    // Starts the next page (the first comes with StartDoc).
    bool StartPage();
    // The page's drawing context; (0, 0) is the top-left corner of the printable area.
    // Valid between StartDoc and EndDoc or AbortDoc.
    Dc& dc();
    // Size of the printable area in device units (the printer's dots).
    int HorzRes() const;
    int VertRes() const;
    // Ends the page: above 0 when it went to the printer, 0 or less when it failed.
    int EndPage();
    // Finishes the document; false when it could not be completed.
    bool EndDoc();
    // Throws the document away; a PDF file begun is removed.
    void AbortDoc();
    // The PDF file being written, or empty when a printer prints.
    const std::string& PdfPath() const { return pdfPath_; }

private:
    struct Impl;
    explicit PrintJob(std::unique_ptr<Impl> impl, std::string pdfPath);

    std::unique_ptr<Impl> impl_;
    std::string pdfPath_;
};

}  // namespace plat
