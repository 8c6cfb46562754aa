/*
 * Checks that ShellExecuteW passes web addresses on to the launcher and refuses other schemes,
 * options, bare schemes, line breaks and empty text, using a responder that records launches in a
 * list cleared before each row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell.h"
#include "tests/support/scoped_overrides.h"

using namespace platform;

TEST(Shell, OnlyWebAddressesAreOpened) {
    std::vector<std::string> opened;
    testsupport::ScopedLaunchResponder launches([&](const std::string& url) { opened.push_back(url); });
    struct Row {
        const char* what;
        const char16_t* address;
        bool opens;
    } rows[] = {
        {"http", u"http://w.example/strip?id=1&x=2", true},
        {"https in capitals", u"HTTPS://w.example/a", true},
        {"a shell's metacharacters are just characters", u"http://w.example/$(rm -rf ~);`x`", true},
        {"javascript", u"javascript:alert(1)", false},
        {"a local file", u"file:///etc/passwd", false},
        {"a command-line option", u"--help", false},
        {"a scheme alone", u"http://", false},
        {"a line break inside", u"http://w.example/a\nb", false},
        {"empty", u"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        opened.clear();
        INT_PTR result = ShellExecuteW(nullptr, nullptr, row.address, nullptr, nullptr, SW_SHOW);
        // ShellExecuteW reports success as a value above 32. The launch count is checked too, so a
        // refused address cannot report failure and still be opened.
        EXPECT_EQ(result > 32, row.opens);
        EXPECT_EQ(opened.size(), row.opens ? 1u : 0u);
    }
}
