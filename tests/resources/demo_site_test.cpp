// The demo site, drawn by the demo generator into a temporary folder and
// read the way the demo's two profiles read it: the feed through the
// docklet's own retrieval (from a server on 127.0.0.1), the dated names
// through the docklet's own date patterns.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/profiles.h"
#include "retrieval/date_strips.h"
#include "retrieval/feed_retrieval.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;
using testsupport::HttpTestServer;
using testsupport::Reply;

namespace {

// "Today" for the generator: its ten days cross a new year, so the dated
// files fill two year folders.
constexpr const char* kToday = "2026-01-03";
// 3 January 2026, 12:00 UTC.
constexpr std::int64_t kTodayNoon = 1767441600;
const char* const kDays[] = {"2026-01-03", "2026-01-02", "2026-01-01", "2025-12-31", "2025-12-30",
                             "2025-12-29", "2025-12-28", "2025-12-27", "2025-12-26", "2025-12-25"};

// The demo profiles' own settings, as scripts/demo writes them.
constexpr const char16_t* kImageExpression = u"http://127\\.0\\.0\\.1:[0-9]+/strips/[-\\w.]+\\.(gif|png)";
constexpr const char16_t* kUrlPattern = u"/dated/$[yyyy]/catbird$[yy]$[mm]$[dd].gif";
constexpr const char16_t* kLinkPattern = u"/strips/$[yyyy]-$[mm]-$[dd].html";
constexpr const char16_t* kFileNamePattern = u"catbird$[yy]$[mm]$[dd].gif";

std::string N(const WCHAR* s) { return Utf16ToUtf8(WideView(s)); }

// What a file's bytes are, whatever its name says, and the picture they hold.
struct Decoded {
    QByteArray format;
    QImage image;
};
Decoded Decode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    Decoded out;
    out.format = QImageReader::imageFormat(&file);
    file.seek(0);
    out.image = QImage::fromData(file.readAll(), out.format.constData());
    return out;
}

class DemoSite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<HttpTestServer>();
        folder_ = std::make_unique<QTemporaryDir>();
        // posix_spawn, not QProcess: the server's thread runs already, and
        // nothing may run in a forked child of a threaded test (ThreadSanitizer
        // stops such a child).
        const std::string folder = folder_->path().toStdString(), base = Base();
        char* argv[] = {const_cast<char*>(ZANDELLE_GENERATE_DEMO), const_cast<char*>(folder.c_str()),
                        const_cast<char*>(base.c_str()), const_cast<char*>(kToday), nullptr};
        pid_t pid = 0;
        int status = 0;
        generated_ = posix_spawn(&pid, ZANDELLE_GENERATE_DEMO, nullptr, nullptr, argv, environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static void TearDownTestSuite() {
        folder_.reset();
        server_.reset();
    }
    void SetUp() override { ASSERT_TRUE(generated_) << "the generator failed"; }

    static std::string Base() { return server_->Url(""); }
    static QString Path(const std::string& relative) { return folder_->filePath(QString::fromStdString(relative)); }
    // The file an address of the site names, or "" for one elsewhere.
    static QString FileOf(const std::string& url) {
        const std::string base = Base() + "/";
        return url.rfind(base, 0) == 0 ? Path(url.substr(base.size())) : QString();
    }

    void UseProfile(_PROFILE_DATA* lpProfile) {
        lpData_->profiles.Append(lpProfile);
        lpData_->iProfiles = 1;
        lpData_->iCurrentProfile = 0;
    }
    std::vector<_COMIC_DATA> Strips() const {
        std::vector<_COMIC_DATA> out;
        for (unsigned i = 0; i < lpData_->strips.Count(); ++i) out.push_back(*lpData_->strips.Item(i));
        return out;
    }

    static inline std::unique_ptr<HttpTestServer> server_;
    static inline std::unique_ptr<QTemporaryDir> folder_;
    static inline bool generated_ = false;
    std::vector<std::string> messages_;
    testsupport::ScopedMessageBoxResponder answers_{[this](std::u16string_view, std::u16string_view text, UINT) {
        messages_.push_back(Utf16ToUtf8(text));
        return IDOK;
    }};
    testsupport::TestInstance instance_;
    _DOCKLET_STATE* const lpData_ = instance_;
};

}  // namespace

TEST_F(DemoSite, TenDailyStripsInBothFormatsOneWiderThanAScreenLeavesRoomFor) {
    int wide = 0, gifs = 0;
    for (const char* day : kDays) {
        SCOPED_TRACE(day);
        // Odd days are GIF, even days PNG, and the bytes are what the name says.
        const bool odd = std::atoi(day + 8) % 2 == 1;
        const QString file = Path(std::string("strips/cat-bird-") + day + (odd ? ".gif" : ".png"));
        const Decoded decoded = Decode(file);
        const QImage& image = decoded.image;
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_EQ(decoded.format, odd ? QByteArray("gif") : QByteArray("png"));
        gifs += odd ? 1 : 0;
        if (image.width() > 1200) {
            ++wide;
        } else {
            EXPECT_EQ(image.size(), QSize(900, 300));
        }
        EXPECT_TRUE(QFileInfo::exists(Path(std::string("strips/") + day + ".html")));
    }
    EXPECT_EQ(wide, 1);
    EXPECT_GT(gifs, 0);
    EXPECT_LT(gifs, 10);
    EXPECT_TRUE(QFileInfo::exists(Path("index.html")));
}

TEST_F(DemoSite, TheDatedGifOfAPngDayShowsThePngsPicture) {
    // The GIF's palette is the generator's own choice: it must give the same
    // picture back, not merely something of the right size.
    int compared = 0;
    for (const char* day : kDays) {
        if (std::atoi(day + 8) % 2 == 1) continue;
        SCOPED_TRACE(day);
        const std::string d(day);
        const QImage png = QImage(Path("strips/cat-bird-" + d + ".png")).convertToFormat(QImage::Format_RGB32);
        const QImage gif = QImage(Path("dated/" + d.substr(0, 4) + "/catbird" + d.substr(2, 2) + d.substr(5, 2) +
                                       d.substr(8, 2) + ".gif"))
                               .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(png.isNull());
        ASSERT_EQ(gif.size(), png.size());
        long long same = 0, far = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                const QRgb a = png.pixel(x, y), b = gif.pixel(x, y);
                if (a == b) ++same;
                const int worst = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                if (worst > 48) ++far;
            }
        const long long pixels = static_cast<long long>(png.width()) * png.height();
        // The flat colours come back exactly; antialiased edges may take a
        // neighbouring shade, hardly any a distant one.
        EXPECT_GT(same, pixels * 90 / 100);
        EXPECT_LT(far, pixels / 2000);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST_F(DemoSite, TheFeedGivesEveryStripToTheDocklet) {
    QFile feed(Path("feed.xml"));
    ASSERT_TRUE(feed.open(QIODevice::ReadOnly));
    const QByteArray body = feed.readAll();
    // Both ways comic feeds carry the image tag.
    EXPECT_TRUE(body.contains("<![CDATA[<p><img src="));
    EXPECT_TRUE(body.contains("&lt;img src="));
    server_->On("/feed.xml", Reply().Header("Content-Type", "application/rss+xml").Body(body.toStdString()));

    _PROFILE_DATA* lpProfile = CreateDefaultProfile();
    auto* rss = static_cast<_RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    lstrcpynW(rss->szRssFeed, Utf8ToUtf16(Base() + "/feed.xml").c_str(), 2049);
    lstrcpynW(rss->szRegExImageURL, kImageExpression, 501);
    UseProfile(lpProfile);

    EXPECT_FALSE(RetrieveFeedStrips(lpData_, lpProfile));
    EXPECT_EQ(messages_, std::vector<std::string>{});
    const std::vector<_COMIC_DATA> strips = Strips();
    ASSERT_EQ(strips.size(), std::size(kDays));
    for (std::size_t k = 0; k < strips.size(); ++k) {
        SCOPED_TRACE(kDays[k]);
        const std::string url = N(strips[k].szImageURL), name = N(strips[k].szImageFileName);
        // Newest first; the name is the file's, without the query string.
        EXPECT_EQ(name.substr(0, 19), std::string("cat-bird-") + kDays[k]);
        EXPECT_EQ(url, Base() + "/strips/" + name);
        EXPECT_FALSE(QImage(FileOf(url)).isNull()) << url;
        EXPECT_EQ(N(strips[k].szComicLink), Base() + "/strips/" + kDays[k] + ".html");
        EXPECT_TRUE(QFileInfo::exists(FileOf(N(strips[k].szComicLink))));
        EXPECT_NE(N(strips[k].szComicTitle), "");
    }
}

TEST_F(DemoSite, TheDatedPatternFindsEveryDaysGif) {
    auto* lpProfile = new _PROFILE_DATA{};
    lpProfile->iProfileType = PROFILE_TYPE_GOCOMICS;
    auto* dated = new _GOCOMICS_PROFILE_DATA{};
    lstrcpynW(dated->szURLPattern, (Utf8ToUtf16(Base()) + kUrlPattern).c_str(), 2049);
    lstrcpynW(dated->szLinkPattern, (Utf8ToUtf16(Base()) + kLinkPattern).c_str(), 2049);
    lstrcpynW(dated->szFileNamePattern, kFileNamePattern, 261);
    dated->iDays = static_cast<int>(std::size(kDays));
    lpProfile->lpProfileData = dated;
    UseProfile(lpProfile);

    {
        testsupport::ScopedLocalTimeZone zone("UTC");
        testsupport::ScopedCurrentTime now(kTodayNoon);
        RetrieveDateStrips(lpData_, lpProfile);
    }
    const std::vector<_COMIC_DATA> strips = Strips();
    ASSERT_EQ(strips.size(), std::size(kDays));
    for (std::size_t k = 0; k < strips.size(); ++k) {
        SCOPED_TRACE(kDays[k]);
        const Decoded decoded = Decode(FileOf(N(strips[k].szImageURL)));
        EXPECT_FALSE(decoded.image.isNull()) << N(strips[k].szImageURL);
        EXPECT_EQ(decoded.format, QByteArray("gif"));
        EXPECT_EQ(N(strips[k].szComicLink), Base() + "/strips/" + kDays[k] + ".html");
        EXPECT_TRUE(QFileInfo::exists(FileOf(N(strips[k].szComicLink))));
    }
}
