#pragma once

#include <span>
#include <string_view>

namespace turnora::ctl {

// Each subcommand takes the words after its name and returns the exit status.
int run_invoke(std::span<const std::string_view> args);
int run_ticket(std::span<const std::string_view> args);
int run_status(std::span<const std::string_view> args);
int run_printer_status(std::span<const std::string_view> args);
int run_check_config(std::span<const std::string_view> args);
int run_config_value(std::span<const std::string_view> args);
int run_test_page(std::span<const std::string_view> args);

}  // namespace turnora::ctl
