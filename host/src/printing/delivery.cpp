#include "printing/delivery.h"

#include <memory>
#include <utility>

#include "platform/files.h"

namespace turnora::printing {

namespace {

using platform::PrinterConnection;

Status refused(const platform::RefusingCall& call) {
    return Status::fail(call + " falhou");
}

// Ends the started document on every path; end() ends it early and reports
// whether the spooler took it.
class StartedDocument {
  public:
    explicit StartedDocument(PrinterConnection& printer) : printer_(printer) {}
    StartedDocument(const StartedDocument&) = delete;
    StartedDocument& operator=(const StartedDocument&) = delete;
    ~StartedDocument() {
        if (!ended_) {
            (void)printer_.end_document();
        }
    }
    Result<Unit> end() {
        ended_ = true;
        return printer_.end_document();
    }

  private:
    PrinterConnection& printer_;
    bool ended_ = false;
};

class StartedPage {
  public:
    explicit StartedPage(PrinterConnection& printer) : printer_(printer) {}
    StartedPage(const StartedPage&) = delete;
    StartedPage& operator=(const StartedPage&) = delete;
    ~StartedPage() { end(); }
    void end() {
        if (!ended_) {
            ended_ = true;
            printer_.end_page();
        }
    }

  private:
    PrinterConnection& printer_;
    bool ended_ = false;
};

Status send_raw(PrinterConnection& printer, std::span<const std::uint8_t> bytes,
                const DeliveryProfile& profile, const LogSink& log) {
    if (auto started = printer.start_document(spooler_document_title); !started) {
        return refused(started.error());
    }
    StartedDocument document(printer);
    if (auto started = printer.start_page(); !started) {
        return refused(started.error());
    }
    StartedPage page(printer);
    const Result<std::size_t> written = printer.write(bytes);
    page.end();
    const Result<Unit> handed_over = document.end();
    if (!written) {
        return refused(written.error());
    }
    if (!handed_over) {
        return refused(handed_over.error());
    }
    log(profile.raw_done_line_start + std::to_string(written.value()) + " bytes)");
    return ok_status();
}

// Runs a fallback and turns its outcome into the command's.
Status run_fallback(const platform::Command& command, const std::string& start_failure,
                    const std::string& status_failure, const std::string& done_line,
                    DeliveryTools& tools, const LogSink& log) {
    const Result<platform::ProcessOutcome> outcome = tools.runner.run(command, tools.child_bound);
    if (!outcome) {
        return Status::fail(start_failure + outcome.error());
    }
    if (outcome.value().timed_out) {
        return Status::fail(status_failure + platform::timeout_text(tools.child_bound));
    }
    if (outcome.value().exit_status != 0) {
        return Status::fail(status_failure + outcome.value().error);
    }
    log(done_line);
    return ok_status();
}

std::string doubled_backslashes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out.push_back(c);
        if (c == '\\') {
            out.push_back('\\');
        }
    }
    return out;
}

}  // namespace

DeliveryProfile windows_delivery_profile() {
    DeliveryProfile p;
    p.raw_done_line_start = "[print_ticket] sent raw to printer via WritePrinter (written ";
    p.open_failed_line = "[print_ticket] OpenPrinterW failed, falling back to cmd print";
    p.named_fallback_done_line = "[print_ticket] sent raw to printer via print command (fallback)";
    p.default_fallback_done_line = "[print_ticket] print started (windows fallback)";
    p.named_fallback_start_failure = "Erro ao executar cmd print fallback: ";
    p.named_fallback_status_failure = "Erro ao enviar para impressora (print fallback): ";
    p.default_fallback_start_failure = "Erro ao executar PowerShell: ";
    p.default_fallback_status_failure = "Erro ao iniciar impressão (windows): ";
    p.named_fallback = [](const std::string& printer, const std::string& file) {
        return platform::Command{"print", {"/D:" + printer, file}};
    };
    p.default_fallback = [](const std::string& file) {
        return platform::Command{
            "powershell",
            {"-NoProfile", "-Command",
             "Start-Process -FilePath \"" + file + "\" -Verb Print -PassThru"}};
    };
    return p;
}

DeliveryProfile cups_delivery_profile() {
    DeliveryProfile p;
    p.raw_done_line_start = "[print_ticket] sent raw to printer via cupsWriteRequestData (written ";
    p.open_failure_reason_line_start = "[print_ticket] CUPS printer lookup: ";
    p.open_failed_line = "[print_ticket] CUPS printer lookup failed, falling back to lp";
    p.named_fallback_done_line = "[print_ticket] sent raw to printer via lp command (fallback)";
    p.default_fallback_done_line = "[print_ticket] print started (lp default destination)";
    p.named_fallback_start_failure = "Erro ao executar lp print fallback: ";
    p.named_fallback_status_failure = "Erro ao enviar para impressora (lp fallback): ";
    p.default_fallback_start_failure = "Erro ao executar lp: ";
    p.default_fallback_status_failure = "Erro ao iniciar impressão (lp): ";
    p.named_fallback = [](const std::string& printer, const std::string& file) {
        return platform::Command{"lp", {"-d", printer, "-o", "raw", file}};
    };
    p.default_fallback = [](const std::string& file) {
        return platform::Command{"lp", {"-o", "raw", file}};
    };
    return p;
}

std::string ticket_file_name(std::uint64_t ticket_id) {
    return "ticket_" + std::to_string(ticket_id) + ".bin";
}

Status deliver_ticket(std::span<const std::uint8_t> bytes, std::uint64_t ticket_id,
                      const std::optional<std::string>& printer_name,
                      const DeliveryProfile& profile, DeliveryTools& tools, const LogSink& log) {
    const std::filesystem::path file = tools.temp_dir / ticket_file_name(ticket_id);
    if (const Status written = platform::write_whole_file(file, bytes); !written) {
        return Status::fail("Erro ao escrever arquivo temporário: " + written.error());
    }
    const std::string file_text = platform::path_text(file);
    log("[print_ticket] wrote temp file: \"" + doubled_backslashes(file_text) + "\"");

    if (!printer_name) {
        return run_fallback(profile.default_fallback(file_text),
                            profile.default_fallback_start_failure,
                            profile.default_fallback_status_failure,
                            profile.default_fallback_done_line, tools, log);
    }
    Result<std::unique_ptr<PrinterConnection>> opened = tools.spooler.open(*printer_name);
    if (!opened || !opened.value()) {
        if (!profile.open_failure_reason_line_start.empty() && !opened) {
            log(profile.open_failure_reason_line_start + opened.error());
        }
        log(profile.open_failed_line);
        return run_fallback(
            profile.named_fallback(*printer_name, file_text), profile.named_fallback_start_failure,
            profile.named_fallback_status_failure, profile.named_fallback_done_line, tools, log);
    }
    const std::unique_ptr<PrinterConnection> printer = std::move(opened).value();
    return send_raw(*printer, bytes, profile, log);
}

}  // namespace turnora::printing
