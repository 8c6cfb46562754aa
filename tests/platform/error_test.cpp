/*
 * Checks that the last error belongs to the calling thread and that FormatMessageW turns codes
 * into text, in a buffer it allocates or in one the caller gives.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/error.h"
#include "platform/text.h"

using namespace platform;

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    // Starts at 1 so that the zero expected below must have been stored by the worker; join makes
    // that store visible here.
    DWORD seenByWorker = 1;
    std::thread([&] { seenByWorker = GetLastError(); SetLastError(ERROR_TIMEOUT); }).join();
    EXPECT_EQ(seenByWorker, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

TEST(FormatMessage, SystemTexts) {
    struct Row {
        DWORD code;
        const char16_t* text;
    } rows[] = {
        {ERROR_CLASS_ALREADY_EXISTS, u"Class already exists."},
        {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
        {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
        {4242, u"Unknown error 4242."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        LPWSTR text = nullptr;
        // In allocating mode the buffer argument takes the address of a pointer, hence the cast;
        // the caller frees the result with LocalFree.
        DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, row.code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), row.text);
        EXPECT_EQ(n, std::u16string(row.text).size());
        LocalFree(text);
    }
}

TEST(FormatMessage, CallerBufferTooSmallFails) {
    WCHAR small[8];
    // The text has 21 units and needs 22 with its terminator, so 8 are too few and 64 are enough.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_CLASS_ALREADY_EXISTS, 0, small, 8, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    WCHAR big[64];
    EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_CLASS_ALREADY_EXISTS, 0, big, 64, nullptr),
              0u);
    EXPECT_EQ(std::u16string(big), u"Class already exists.");
}
