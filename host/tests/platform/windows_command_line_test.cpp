// The command line that the Windows runner builds: each argument must come
// back as exactly itself when the child splits its command line.
#include "platform/windows/command_line.h"

#include <gtest/gtest.h>

namespace turnora::platform {
namespace {

TEST(WindowsCommandLine, QuotesSoThatEachArgumentComesBackWhole) {
    struct Case {
        Command command;
        std::string line;
    };
    const std::vector<Case> cases{
        {{"print", {"/D:EPSON", R"(C:\Users\kiosk\AppData\Local\Temp\ticket_1.bin)"}},
         R"(print /D:EPSON C:\Users\kiosk\AppData\Local\Temp\ticket_1.bin)"},
        {{"print", {R"(/D:Caixa "1" & 2)", R"(C:\Temp dir\ticket_1.bin)"}},
         R"(print "/D:Caixa \"1\" & 2" "C:\Temp dir\ticket_1.bin")"},
        {{"powershell",
          {"-NoProfile", "-Command",
           R"(Start-Process -FilePath "C:\Temp\ticket_1.bin" -Verb Print -PassThru)"}},
         R"(powershell -NoProfile -Command "Start-Process -FilePath \"C:\Temp\ticket_1.bin\" -Verb Print -PassThru")"},
        {{"x", {"", R"(ends\)", R"(a\\"b)", "tab\there"}},
         R"(x "" ends\ "a\\\\\"b" "tab	here")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows_command_line(c.command), c.line);
    }
}

}  // namespace
}  // namespace turnora::platform
