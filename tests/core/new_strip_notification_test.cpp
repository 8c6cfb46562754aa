// The desktop notification an update sends when it brings a strip newer
// than the newest one known before it, and its action, which opens the strip
// window on that strip: a docklet made by OnCreate, its feed on 127.0.0.1,
// and a notification server of the test's own on a private session bus.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_points.h"
#include "core/profiles.h"
#include "core/update_cycle.h"
#include "platform/notifications.h"
#include "platform/ui_thread.h"
#include "tests/support/fake_notifications.h"
#include "tests/support/http_server.h"
#include "tests/support/pump.h"
#include "tests/support/scoped_overrides.h"

using namespace zandelle;
using testsupport::PrivateBus;

namespace {

const char16_t kProfileTitle[] = u"Zo\u00eb's Comics";

LRESULT DockProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }

std::string PngBytes() {
    QImage image(120, 40, QImage::Format_ARGB32);
    image.fill(QColor(250, 240, 200, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class NewStripNotification : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DockProc;
        wc.lpszClassName = u"NotifyTestDock";
        RegisterClassExW(&wc);
    }
    static void TearDownTestSuite() {
        if (PrivateBus::Get().Available()) PrivateBus::Get().Stop();
    }

    void SetUp() override {
        // Before anything could look for the session bus.
        if (!PrivateBus::Get().Available())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon; scripts/install-deps)";
        std::string error;
        ASSERT_TRUE(PrivateBus::Get().Start(&error)) << error;
        ASSERT_TRUE(service_.Start(&error)) << error;

        dock_ = CreateWindowExW(0, u"NotifyTestDock", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        lpData_ = OnCreate(dock_, reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0xD0C)), nullptr, nullptr);
        ASSERT_NE(lpData_, nullptr);
        // The first update asks the built-in feed, off the loopback: it fails,
        // unattended, and tells of nothing.
        ASSERT_TRUE(PumpingWait([&] { return !AnyThreadRunning(lpData_); }, 10000));
        ASSERT_TRUE(service_.Server()->Calls().empty());

        _PROFILE_DATA* p = CurrentProfile(lpData_);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->iProfileType, PROFILE_TYPE_RSS);
        lstrcpynW(p->szProfileTitle, kProfileTitle, 500);
        auto* rss = static_cast<_RSS_PROFILE_DATA*>(p->lpProfileData);
        lstrcpynW(rss->szRssFeed, Utf8ToUtf16(server_.Url("/feed")).c_str(), 2049);
        lstrcpynW(rss->szRegExImageURL, u"http://[^\"]*\\.png", 501);
        p->szLastStrip[0] = p->szNewestStrip[0] = p->szLastSeen[0] = 0;
        lpData_->bNotifyNewStrips = TRUE;
    }

    void TearDown() override {
        Destroy();
        service_.Stop();
    }

    // The docklet ends as the dock ends it: an open strip window closed first.
    void Destroy() {
        if (lpData_ != nullptr) OnDestroy(lpData_, dock_);
        lpData_ = nullptr;
        if (dock_ != nullptr) DestroyWindow(dock_);
        dock_ = nullptr;
    }

    // Items newest first, each with a page of its own and a picture.
    void Serve(const std::vector<std::string>& days) {
        std::string items;
        for (const std::string& day : days) {
            items += "<item><title>" + day + "</title><link>http://w.example/" + day +
                     "</link><description>&lt;img src=\"" + server_.Url("/" + day + ".png") +
                     "\"&gt;</description></item>";
            server_.On("/" + day + ".png", testsupport::Reply().Header("Content-Type", "image/png").Body(png_));
        }
        server_.On("/feed", testsupport::Reply().Body("<rss><channel>" + items + "</channel></rss>"));
    }

    std::vector<testsupport::NotifyCall> Calls() { return service_.Server()->Calls(); }

    std::string Current() {
        _COMIC_DATA strip;
        return CopyCurrentStrip(lpData_, &strip) ? Utf16ToUtf8(strip.szComicTitle) : "none";
    }

    testsupport::HttpTestServer server_;
    testsupport::FakeNotificationService service_;
    testsupport::ScopedScreenSize screen_{1280, 1024};
    testsupport::ScopedMessageBoxResponder boxes_{[](std::u16string_view, std::u16string_view text, UINT) {
        ADD_FAILURE() << Utf16ToUtf8(text);
        return IDOK;
    }};
    const std::string png_ = PngBytes();
    HWND dock_ = nullptr;
    _DOCKLET_STATE* lpData_ = nullptr;
};

}  // namespace

// Updates in a row: only one that brings a newer strip, not yet seen, with
// the setting on, tells of it.
TEST_F(NewStripNotification, OnlyANewerUnseenStripIsToldOf) {
    const std::string body = Utf16ToUtf8(kProfileTitle) + ": tue";
    struct Row {
        const char* what;
        std::vector<std::string> feed;
        const char16_t* seen;  // noted as seen before the update; null: as the last update left it
        BOOL bNotify;
        std::string body;  // empty: no notification
    } rows[] = {
        {"the first list: nothing known to be newer than", {"mon", "sun"}, nullptr, TRUE, ""},
        {"a newer strip", {"tue", "mon", "sun"}, nullptr, TRUE, body},
        {"the same newest strip again", {"tue", "mon", "sun"}, nullptr, TRUE, ""},
        {"a newer strip seen already", {"wed", "tue", "mon"}, u"http://w.example/wed", TRUE, ""},
        {"a newer strip, the setting off", {"thu", "wed", "tue"}, nullptr, FALSE, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Serve(row.feed);
        if (row.seen != nullptr) lstrcpynW(CurrentProfile(lpData_)->szLastSeen, row.seen, 2049);
        lpData_->bNotifyNewStrips = row.bNotify;
        const std::size_t before = Calls().size();
        UpdateWorkerProc(lpData_);
        EXPECT_EQ(Current(), row.feed[0]) << "the update itself went through";
        const std::vector<testsupport::NotifyCall> calls = Calls();
        if (row.body.empty()) {
            EXPECT_EQ(calls.size(), before);
            continue;
        }
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().summary.toStdString(), "Zandelle Docklet");
        EXPECT_EQ(calls.back().body.toStdString(), row.body);
        EXPECT_FALSE(calls.back().hasImage) << "its picture was never viewed, so none is kept";
    }
}

// A strip whose picture is kept (viewed already, from another list) shows
// it in the notification.
TEST_F(NewStripNotification, AKeptPictureGoesWithIt) {
    Serve({"mon", "sun"});
    UpdateWorkerProc(lpData_);
    Serve({"tue", "mon", "sun"});
    ASSERT_TRUE(KeepPicture(KeptProfileKey(*CurrentProfile(lpData_)), Utf8ToUtf16(server_.Url("/tue.png")), png_));
    UpdateWorkerProc(lpData_);
    const std::vector<testsupport::NotifyCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].hasImage);
    EXPECT_EQ(calls[0].width, 120);
    EXPECT_EQ(calls[0].height, 40);
}

// The notification's default action opens the strip window on the strip it
// told of, though an even newer one came and was made current since; once
// the instance is gone, the action does nothing.
TEST_F(NewStripNotification, ItsActionOpensTheStripWindowOnTheNewStrip) {
    Serve({"mon", "sun"});
    UpdateWorkerProc(lpData_);
    Serve({"tue", "mon", "sun"});
    UpdateWorkerProc(lpData_);
    ASSERT_EQ(Calls().size(), 1u);
    const uint id = service_.Server()->LastId();
    lpData_->bNotifyNewStrips = FALSE;
    Serve({"wed", "tue", "mon"});
    UpdateWorkerProc(lpData_);
    ASSERT_EQ(Current(), "wed");

    ASSERT_TRUE(service_.SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(id), QStringLiteral("default")}));
    ASSERT_TRUE(PumpUntil([&] {
        platform::ServePendingCalls();
        return lpData_->hwndStrip != nullptr;
    }));
    // The window's thread prepares and shows the picture.
    ASSERT_TRUE(PumpingWait([&] { return !AnyThreadRunning(lpData_); }, 60000));
    HWND hwnd = lpData_->hwndStrip;
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(Current(), "tue");
    WCHAR szText[16];
    GetWindowTextW(hwnd, szText, 16);
    EXPECT_EQ(Utf16ToUtf8(szText), "tue");
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(Utf16ToUtf8(lpData_->szPictureStrip), "http://w.example/tue") << "the picture prepared is its";

    // Closed as a click on the icon closes it.
    EXPECT_TRUE(OnLeftButtonClick(lpData_, nullptr, nullptr));
    EXPECT_EQ(lpData_->hwndStrip, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));

    // The server may still offer the action after the docklet is gone; a
    // notification shown after it, whose action arrives later, tells when
    // the first has been handled.
    Destroy();
    bool bLater = false;
    ASSERT_TRUE(platform::ShowDesktopNotification({u"Later", u"body", {}}, [&] { bLater = true; }));
    const uint later = service_.Server()->LastId();
    ASSERT_TRUE(service_.SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(id), QStringLiteral("default")}));
    ASSERT_TRUE(
        service_.SendSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(later), QStringLiteral("default")}));
    EXPECT_TRUE(PumpUntil([&] {
        platform::ServePendingCalls();
        return bLater;
    }));
}
