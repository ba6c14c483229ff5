#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace turnora::ticket {

// The ESC t numbers the test page tries: Epson's single-byte tables and those
// of most printers that follow them.
inline constexpr std::uint8_t kFirstTestedNumber = 0;
inline constexpr std::uint8_t kLastTestedNumber = 19;

// The letters the test page prints in each code page.
inline constexpr std::string_view kTestLetters = "áàâãéêíóôõúçñ";

// A short page that shows which code page a printer has under which ESC t
// number: for each number from kFirstTestedNumber to kLastTestedNumber, ESC t
// with that number and one line with the number and kTestLetters encoded in
// each code page (escpos::kCodePages), in columns under their names. The line
// whose letters print right names the printer's code page at that number.
// Texts of its own are 7-bit ASCII, which every table prints alike. Pure.
std::vector<std::uint8_t> compose_code_page_test();

}  // namespace turnora::ticket
