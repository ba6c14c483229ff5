#pragma once

#include "common/result.h"
#include "model/health_report.h"
#include "model/printer_status.h"

namespace turnora::model {

// What the services tell whoever keeps the kiosk's health record. Each
// service is given one and says what happened as it happens; it never waits
// for the record. Implementations are safe to call from any thread.
class HealthEvents {
  public:
    HealthEvents() = default;
    HealthEvents(const HealthEvents&) = delete;
    HealthEvents& operator=(const HealthEvents&) = delete;
    virtual ~HealthEvents() = default;

    // A printer's status was found out (the page's periodic check, the
    // printer choice, the check before a ticket).
    virtual void printer_checked(const PrinterStatus& status) = 0;
    // A ticket's print ended: printed, or failed with its text.
    virtual void ticket_printed(const Status& outcome) = 0;
    // The page reported on itself.
    virtual void page_reported(const HealthReport& report) = 0;
};

// For a process that keeps no health record (turnora-ctl): hears everything,
// keeps nothing.
class NoHealthRecord final : public HealthEvents {
  public:
    void printer_checked(const PrinterStatus& /*status*/) override {}
    void ticket_printed(const Status& /*outcome*/) override {}
    void page_reported(const HealthReport& /*report*/) override {}
};

}  // namespace turnora::model
