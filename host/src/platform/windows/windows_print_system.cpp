/*
 * Chooses how a ticket reaches the printer and reports the state a printer is in. With a name
 * given, the spooler is tried first and gets the bytes themselves; a child process prints the file
 * when there is no name or the open fails. Listing also runs a child process, while the status
 * query uses the spooler alone. The spooler and the runner are used unchecked, so neither may be
 * null.
 */
#include "platform/windows/windows_print_system.h"

#include <string>

#include "platform/files.h"
#include "platform/print_command.h"
#include "platform/windows/powershell_listing.h"

namespace turnora::platform {

namespace {

constexpr PrintCommandTexts kPrintCommandTexts{
    "Erro ao executar cmd print fallback: ", "Erro ao enviar para impressora (print fallback): ",
    "[print_ticket] sent raw to printer via print command (fallback)"};

// For a ticket without a named printer; the texts above go with the `print` command.
constexpr PrintCommandTexts kShellPrintTexts{
    "Erro ao executar PowerShell: ", "Erro ao iniciar impressão (windows): ",
    "[print_ticket] print started (windows fallback)"};

// The printer is closed when `printer` goes; a started page is ended before
// its document, a started document before the printer closes. The results of
// EndPagePrinter and EndDocPrinter are not looked at: the spooler already
// holds the data.
Status send_raw(WinspoolPrinter& printer, const RawDocument& document, const LogSink& log) {
    // Nothing has been started when this fails, so there is no document to end.
    if (!printer.start_doc(document.title)) {
        return Status::fail("StartDocPrinterW falhou");
    }
    if (!printer.start_page()) {
        (void)printer.end_doc();
        return Status::fail("StartPagePrinter falhou");
    }
    // The result is looked at after both end calls, so page and document are also ended when the
    // write is refused.
    const std::optional<std::size_t> written = printer.write(document.bytes);
    (void)printer.end_page();
    (void)printer.end_doc();
    if (!written) {
        return Status::fail("WritePrinter falhou");
    }
    log("[print_ticket] sent raw to printer via WritePrinter (written " + std::to_string(*written) +
        " bytes)");
    return ok_status();
}

}  // namespace

Result<std::vector<model::PrinterInfo>> WindowsPrintSystem::list_printers(const LogSink& log) {
    log("[Windows] Executando Get-Printer via PowerShell");
    return read_powershell_listing(run_powershell_listing(*runner_, child_bound_), log);
}

Status WindowsPrintSystem::print_raw(const std::optional<std::string>& printer,
                                     const RawDocument& document, const LogSink& log) {
    const std::string file = path_text(document.file);
    if (!printer) {
        // The path is the temporary folder and a name of digits: nothing the
        // page supplied reaches the command text.
        const Command shell_print{
            "powershell",
            {"-NoProfile", "-Command",
             "Start-Process -FilePath \"" + file + "\" -Verb Print -PassThru"}};
        return run_print_command(*runner_, shell_print, child_bound_, kShellPrintTexts, log);
    }
    const std::unique_ptr<WinspoolPrinter> opened = spooler_->open(*printer);
    if (!opened) {
        log.warning("[print_ticket] OpenPrinterW failed, falling back to cmd print");
        // Switch and name form one argument, such as `/D:Front desk`.
        const Command print{"print", {"/D:" + *printer, file}};
        return run_print_command(*runner_, print, child_bound_, kPrintCommandTexts, log);
    }
    // A failure past this point is returned as it is, without trying `print`.
    return send_raw(*opened, document, log);
}

}  // namespace turnora::platform

namespace turnora::platform {

PrinterCondition WindowsPrintSystem::printer_status(const std::optional<std::string>& printer) {
    PrinterCondition condition;
    // A name given by the caller wins; the default is looked up only without one.
    const std::optional<std::string> name = printer ? printer : spooler_->default_printer();
    if (!name) {
        condition.reasons.emplace_back(reason::no_printer);
        return condition;
    }
    // Set before the open, so the answers for an unknown or offline printer still carry the name.
    condition.name = *name;
    const std::unique_ptr<WinspoolPrinter> opened = spooler_->open(*name);
    if (!opened) {
        condition.reasons.emplace_back(reason::unknown_printer);
        return condition;
    }
    const std::optional<SpoolerPrinterState> state = opened->state();
    if (!state) {
        condition.reasons.emplace_back(reason::offline);
        return condition;
    }
    condition.reasons = spooler_reasons(*state);
    return condition;
}

}  // namespace turnora::platform
