/*
 * Fills temporary folders with device-like names and checks that a renderD entry counts as a
 * graphics processor, while card entries, by-path, an empty folder and a missing one do not.
 */
#include "shell/graphics_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace turnora::shell {
namespace {

TEST(GraphicsDevice, ARenderNodeMeansAGraphicsProcessor) {
    struct Case {
        std::vector<std::string> entries;
        bool expected;
    };
    // A display-only device (card0, as simpledrm gives) renders nothing.
    const std::vector<Case> cases = {
        {{}, false},
        {{"card0"}, false},
        {{"card0", "by-path"}, false},
        {{"card0", "renderD128"}, true},
        {{"by-path", "card1", "renderD129"}, true},
    };
    for (const Case& each : cases) {
        const testing::TempFolder dri;
        for (const std::string& name : each.entries) {
            // These are ordinary one-byte files, not devices, so the answer has to come from the
            // names.
            std::ofstream(dri.path() / name).put('\0');
        }
        EXPECT_EQ(has_render_node(dri.path()), each.expected)
            << ::testing::PrintToString(each.entries);
    }
}

TEST(GraphicsDevice, AMissingFolderMeansNone) {
    const testing::TempFolder parent;
    // The "dri" folder is never created; the call must answer false, not throw.
    EXPECT_FALSE(has_render_node(parent.path() / "dri"));
}

}  // namespace
}  // namespace turnora::shell
