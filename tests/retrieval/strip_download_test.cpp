// The strip image download against a real HTTP server on 127.0.0.1.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "retrieval/kept_strips.h"
#include "retrieval/strip_download.h"
#include "tests/support/http_server.h"
#include "tests/support/modal_guard.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;
using testsupport::HttpTestServer;
using testsupport::Reply;
namespace fs = std::filesystem;

namespace {

// Drives LoadStripImage against a local HTTP server and judges each load by what can be seen from
// outside. The fixture gives each test its own cache folder and a not-found bitmap 40 pixels wide,
// and collects the text of message boxes. A test registers replies on the server, calls Strip to
// make one strip current and clear what the last load left, then calls LoadStripImage. The
// pictures served have widths other than 40, so the width of the result tells where it came from,
// while hit counts, messages and folder contents tell how. The last test stands apart and checks
// how a picture's format is told from its bytes.
std::string PngBytes(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Nothing is drawn, since callers look only at the size. With no pixel memory passed in, GDI+
// allocates its own, and the caller owns the bitmap. If creation fails the result stays null.
GpBitmap* Solid(int w, int h) {
    GpBitmap* b = nullptr;
    GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &b);
    return b;
}

class StripDownload : public ::testing::Test {
public:  // for the table rows' lambdas too
    void SetUp() override {
        // The process id and test name keep test programs running side by side out of each other's
        // folders.
        cache_ = fs::temp_directory_path() / ("zandelle-cache-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Only removed, not created again: tests see whether the download makes its folder, and
        // those that need cache_ beforehand create it themselves.
        fs::remove_all(cache_);
        // Must be set before the first load, because Folder() expects downloads beneath cache_.
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        // 40 wide, unlike the served pictures (90, 70 and 6) and the 52 wide not-found file, so a
        // width of 40 can only mean this image.
        lpData_->pNotFound = Solid(40, 30);
    }
    void TearDown() override {
        // Takes back the short limit that the table test sets, so that it does not carry over into
        // the next test.
        platform::SetHttpTimeoutOverride(0);
        lpData_.Destroy();
        fs::remove_all(cache_);
        unsetenv("XDG_CACHE_HOME");
    }
    // The list is one strip of the profile whose kept folder `key` names
    // (empty: nobody's).
    void Strip(const std::string& url, const std::u16string& name, const std::u16string& key = {}) {
        FreeStrips(lpData_);
        lpData_->szKeptKey = key;
        // The braces zero every field, so whatever is not filled in below, such as a page address,
        // is empty. The test never deletes the strip; it goes onto the list, which FreeStrips
        // clears at the next call.
        auto* s = new _COMIC_DATA{};
        // The counts include the terminating zero, so at most 2048 characters of the address and
        // 260 of the name fit; anything longer is cut.
        lstrcpynW(s->szImageURL, Utf8ToUtf16(url).c_str(), 2049);
        lstrcpynW(s->szImageFileName, name.c_str(), 261);
        AppendStrip(lpData_, s);
        lpData_->iCurrentStrip = 0;
        // LoadStripImage leaves a picture that is already there alone, so without this the next
        // load would ask for nothing. The pointer is cleared as well, so that the disposed image
        // is not used or disposed again.
        if (lpData_->pStripImage) GdipDisposeImage(AsImage(lpData_->pStripImage));
        lpData_->pStripImage = nullptr;
        // A new strip: nothing of the last one's file is kept.
        std::string().swap(lpData_->stripFileBytes);
        // Emptied so that a test finding an address here knows the latest load put it there.
        lpData_->szPictureStrip[0] = 0;
    }
    // Gives 0 when there is no picture, which no expected width equals.
    UINT StripWidth() {
        UINT w = 0;
        if (lpData_->pStripImage) GdipGetImageWidth(AsImage(lpData_->pStripImage), &w);
        return w;
    }
    // Spells out the folder name the download uses under XDG_CACHE_HOME. The two must agree, or
    // the checks for leftover files would look in the wrong place.
    fs::path Folder() const { return cache_ / "ZandelleDocklet"; }

    HttpTestServer server_;
    fs::path cache_;
    testsupport::TestInstance lpData_;
    // Every message the download shows, answered as a person would.
    testsupport::ScopedMessageBoxResponder messageBoxes_{[this](std::u16string_view, std::u16string_view text, UINT) {
        messages_.push_back(Utf16ToUtf8(text));
        return IDOK;
    }};
    std::vector<std::string> messages_;
};

}  // namespace

TEST_F(StripDownload, DownloadsOnceWithThePathAloneAndKeepsNoFile) {
    Reply png;
    png.body = PngBytes(90, 30, Qt::blue);
    png.headers = {{"Content-Type", "image/png"}};
    server_.On("/strips/today.png", png);
    // The reply is registered for the bare path, while the strip's address carries a query and a
    // fragment that must not reach the server.
    Strip(server_.Url("/strips/today.png?w=900&h=300#top"), u"today.png");

    LoadStripImage(lpData_);
    EXPECT_EQ(StripWidth(), 90u);
    // An assertion that stops the test, because the next line takes element 0 of the request list.
    ASSERT_EQ(server_.Hits("/strips/today.png"), 1);
    const auto request = server_.Requests("/strips/today.png")[0];
    EXPECT_EQ(request.target, "/strips/today.png") << "no query, no fragment";
    EXPECT_EQ(request.Header("User-Agent"), std::optional<std::string>("Zandelle Docklet/1.0"));
    EXPECT_EQ(request.Header("Cache-Control"), std::optional<std::string>("no-cache"));
    EXPECT_TRUE(fs::is_directory(Folder())) << "the download folder is made on first use";
    EXPECT_TRUE(fs::is_empty(Folder())) << "the file is gone once decoded";

    // Strip is not called in between, so the picture of the first load is still in place.
    LoadStripImage(lpData_);
    EXPECT_EQ(server_.Hits("/strips/today.png"), 1) << "the picture in memory is the cache";
    EXPECT_TRUE(messages_.empty());
}

// Sites serve WebP under the names their older pictures had; the bytes
// decide. The picture is the one tests/platform/images/make-webp made.
TEST_F(StripDownload, AWebpStripIsTheStripPicture) {
    // Two steps up from this source file lead to the tests folder. The path comes from __FILE__,
    // so the source tree must be present when the test runs.
    std::ifstream in(fs::path(__FILE__).parent_path().parent_path() / "platform" / "images" / "strip.webp",
                     std::ios::binary);
    ASSERT_TRUE(in);
    server_.On("/comics/2024-03-15.jpg",
               Reply().Header("Content-Type", "image/webp").Body(std::string(std::istreambuf_iterator<char>(in), {})));
    Strip(server_.Url("/comics/2024-03-15.jpg"), u"2024-03-15.jpg");

    LoadStripImage(lpData_);
    ASSERT_NE(lpData_->pStripImage, nullptr);
    UINT height = 0;
    GdipGetImageHeight(AsImage(lpData_->pStripImage), &height);
    EXPECT_EQ(StripWidth(), 6u) << "not the not-found image";
    EXPECT_EQ(height, 4u);
    ARGB right = 0;
    // The last pixel of a 6 by 4 picture, counted from zero. The expected value reads alpha FF,
    // red E0, green 40, blue 10, so swapped colour channels or a shifted row would show.
    GdipBitmapGetPixel(lpData_->pStripImage, 5, 3, &right);
    EXPECT_EQ(right, 0xFFE04010u);
    EXPECT_TRUE(fs::is_empty(Folder()));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(StripDownload, WithoutAPictureTheNotFoundImageStandsIn) {
    // The setups run one after another on the same fixture. Messages hold <url> as a placeholder,
    // because the server's port is known only at run time.
    struct Row {
        const char* what;
        std::function<void(StripDownload*)> setup;
        std::vector<std::string> messages;
    } rows[] = {
        {"an empty body",
         [](StripDownload* t) {
             t->server_.On("/a.gif", Reply{});
             t->Strip(t->server_.Url("/a.gif"), u"a.gif");
         },
         {}},
        {"a 404 page does not decode",
         [](StripDownload* t) {
             Reply r;
             r.status = 404;
             r.body = "<html>gone</html>";
             t->server_.On("/b.gif", r);
             t->Strip(t->server_.Url("/b.gif"), u"b.gif");
         },
         {}},
        {"no server",
         [](StripDownload* t) {
             testsupport::RefusingPort port;
             t->Strip("http://127.0.0.1:" + std::to_string(port.Port()) + "/c.gif", u"c.gif");
         },
         {"WinHttpReceiveResponse Error\nThe strip's server refused the connection: <url>"}},
        {"a redirect to a file",
         [](StripDownload* t) {
             // The file address must be refused without being opened, and the strip ends with a
             // message like other failed transfers.
             t->server_.On("/f.gif", testsupport::Redirect(302, "file:///etc/passwd"));
             t->Strip(t->server_.Url("/f.gif"), u"f.gif");
         },
         {"WinHttpReceiveResponse Error\nThe answer from the strip's server could not be used (no answer, or a "
          "redirect that may not be followed): <url>"}},
        {"an image that trickles in past its time",
         [](StripDownload* t) {
             t->server_.On("/t.gif", Reply().Body(std::string(200, 't')).Behave(Reply::Behaviour::TrickleBody));
             t->Strip(t->server_.Url("/t.gif"), u"t.gif");
         },
         {"WinHttpReadData Error\nThe strip's server did not answer in time: <url>"}},
        {"a body cut short",
         [](StripDownload* t) {
             Reply r;
             r.body = "GIF89a";
             r.behaviour = Reply::Behaviour::CutBody;
             t->server_.On("/d.gif", r);
             t->Strip(t->server_.Url("/d.gif"), u"d.gif");
         },
         {"WinHttpReadData Error\nThe answer from the strip's server broke off: <url>"}},
    };
    // The download's own limit, shortened: only a limit the download sets is.
    platform::SetHttpTimeoutOverride(1000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The list is shared by all rows, so a message from the row before would fail this one.
        messages_.clear();
        row.setup(this);
        // The second line ends with the strip's picture address.
        _COMIC_DATA strip;
        // Works only after the row's setup, which makes the strip current. The copy supplies the
        // address as the strip holds it.
        ASSERT_TRUE(CopyCurrentStrip(lpData_, &strip));
        std::vector<std::string> expected = row.messages;
        // Swaps the five characters of <url> for the real address, so "...in time: <url>" ends in
        // "/t.gif" on this run's port. Rows without messages leave the list empty, which then
        // demands silence.
        for (std::string& m : expected)
            if (const std::size_t at = m.find("<url>"); at != std::string::npos)
                m.replace(at, 5, Utf16ToUtf8(WideView(strip.szImageURL)));
        LoadStripImage(lpData_);
        EXPECT_EQ(StripWidth(), 40u) << "a copy of the not-found image";
        // It must be a copy: Strip disposes pStripImage before the next row, and a shared pointer
        // would take the not-found image with it.
        EXPECT_NE(lpData_->pStripImage, lpData_->pNotFound);
        EXPECT_EQ(messages_, expected);
        // Checks existence first, because fs::is_empty throws for a path that is not there.
        EXPECT_TRUE(!fs::exists(Folder()) || fs::is_empty(Folder())) << "no file is left behind";
    }

    // Without a not-found image there is no picture at all.
    GdipDisposeImage(AsImage(lpData_->pNotFound));
    // Cleared after disposal, so that neither the next load nor the teardown touches a freed
    // bitmap.
    lpData_->pNotFound = nullptr;
    server_.On("/e.gif", Reply{});
    Strip(server_.Url("/e.gif"), u"e.gif");
    LoadStripImage(lpData_);
    EXPECT_EQ(lpData_->pStripImage, nullptr);

    // The skin only finds the not-found file; the first strip without a
    // picture decodes it, and the next uses that.
    const fs::path notFound = cache_ / "notfound.png";
    fs::create_directories(cache_);
    // 52 wide, to tell the decoded file from the 40 wide bitmap used until now.
    ASSERT_TRUE(QImage(52, 20, QImage::Format_ARGB32).save(QString::fromStdString(notFound.string())));
    lstrcpynW(lpData_->szNotFound, Utf8ToUtf16(notFound.string()).c_str(), 270);
    Strip(server_.Url("/e.gif"), u"e.gif");
    LoadStripImage(lpData_);
    EXPECT_EQ(StripWidth(), 52u);
    // Remembered so that the second load can be shown to use the same bitmap: decoding anew would
    // replace the pointer.
    GpBitmap* const pDecoded = lpData_->pNotFound;
    ASSERT_NE(pDecoded, nullptr);
    Strip(server_.Url("/e.gif"), u"e.gif");
    LoadStripImage(lpData_);
    EXPECT_EQ(StripWidth(), 52u);
    EXPECT_EQ(lpData_->pNotFound, pDecoded);
}

TEST_F(StripDownload, FileNamesThatCannotBeFilesAreNeverRequested) {
    server_.On("/x.gif", Reply{});
    // Covers empty and dot names, both kinds of slash, other reserved characters, a control
    // character and excess length. The 256 character name still fits the strip's 261 element field
    // uncut, so the download sees it at full length.
    const std::u16string names[] = {u"",      u".",        u"..",         u"../../etc/passwd", u"a/b.gif",
                                    u"a\\b", u"<comic_strip>240315.gif", u"a:b", u"a\"b", u"a|b",
                                    u"a?b",   u"a*b",      u"a\u0001b",   std::u16string(256, u'n')};
    for (const std::u16string& name : names) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        EXPECT_FALSE(IsValidDownloadFileName(name));
        Strip(server_.Url("/x.gif"), name);
        LoadStripImage(lpData_);
        EXPECT_EQ(StripWidth(), 40u);
    }
    EXPECT_EQ(server_.Hits("/x.gif"), 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(IsValidDownloadFileName(u"strip 2024-03-15.gif"));
    // The longest name accepted; one more character, as in the list above, is refused.
    EXPECT_TRUE(IsValidDownloadFileName(std::u16string(255, u'n')));
}

// Strip is never called, so no strip is current. Not even the not-found image is shown, and the
// folder is not made.
TEST_F(StripDownload, NoCurrentStripDownloadsNothing) {
    LoadStripImage(lpData_);
    EXPECT_EQ(lpData_->pStripImage, nullptr);
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(StripDownload, ADownloadFolderThatCannotBeHadRequestsNothing) {
    server_.On("/x.gif", Reply{});
    struct Row {
        const char* what;
        std::function<void(StripDownload*)> setup;
    } rows[] = {
        {"a file holds the folder's name",
         [](StripDownload* t) {
             fs::create_directories(t->cache_);
             // The temporary stream closes at the end of the statement, so the file is in place
             // before the load.
             std::ofstream(t->Folder()) << "not a folder";
         }},
        {"the cache folder's own folder is missing",
         [](StripDownload* t) { setenv("XDG_CACHE_HOME", (t->cache_ / "missing" / "cache").c_str(), 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.setup(this);
        Strip(server_.Url("/x.gif"), u"x.gif");
        LoadStripImage(lpData_);
        EXPECT_EQ(StripWidth(), 40u) << "the not-found image stands in";
    }
    EXPECT_EQ(server_.Hits("/x.gif"), 0);
    EXPECT_TRUE(messages_.empty());
    // The download must not build the missing parent folders on its own.
    EXPECT_FALSE(fs::exists(cache_ / "missing"));
}

TEST_F(StripDownload, AnAddressThatCannotBeSplitShowsNothing) {
    // The ftp address uses the test server's real port, so a download that ignored the scheme
    // would show up as a hit. The others lack a scheme, a host or everything.
    const std::string urls[] = {"ftp://127.0.0.1:" + std::to_string(server_.Port()) + "/x.gif", "/x.gif", "",
                                "http://", "http://:80/x.gif"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Strip(url, u"x.gif");
        LoadStripImage(lpData_);
        EXPECT_EQ(StripWidth(), 40u) << "the not-found image stands in";
    }
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(server_.Hits("/x.gif"), 0);
    // Also demands that the folder exists, since fs::is_empty throws otherwise: it is made even
    // when the address turns out to be unusable.
    EXPECT_TRUE(fs::is_empty(Folder()));
}

// The download folder is where the server's bytes land: whatever another
// program planted there must not send them anywhere else.
TEST_F(StripDownload, WhatIsPlantedInTheDownloadFolderIsNeverWrittenThrough) {
    server_.On("/x.png", Reply().Body(PngBytes(90, 30, Qt::red)));
    // Beside the download folder but still under cache_, so TearDown removes it too.
    const fs::path outside = cache_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "victim") << "precious";

    fs::create_directories(Folder());
    // The link bears the strip's own file name, so a plain open for writing would follow it and
    // overwrite the victim.
    fs::create_symlink(outside / "victim", Folder() / "x.png");
    Strip(server_.Url("/x.png"), u"x.png");
    LoadStripImage(lpData_);
    EXPECT_EQ(StripWidth(), 90u) << "the link is replaced by the download";
    EXPECT_TRUE(fs::is_empty(Folder()));
    std::ifstream in(outside / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");

    // A download folder that is itself a link is not used.
    fs::remove_all(Folder());
    fs::create_directory_symlink(outside, Folder());
    Strip(server_.Url("/x.png"), u"x.png");
    LoadStripImage(lpData_);
    EXPECT_EQ(StripWidth(), 40u) << "the not-found image stands in";
    // The count covers the whole test: the one hit is from the first half, and the linked folder
    // added none.
    EXPECT_EQ(server_.Hits("/x.png"), 1) << "nothing is asked for that could not be kept";
    EXPECT_FALSE(fs::exists(outside / "x.png"));
    EXPECT_TRUE(messages_.empty());
}

// The downloaded file's bytes stay in memory with the strip's pictures, for
// copying and saving; another strip's go first, and a picture that does
// not decode leaves none.
TEST_F(StripDownload, TheFilesBytesAreKeptForTheStripTheyBelongTo) {
    const std::string png = PngBytes(90, 30, Qt::blue);
    server_.On("/a.png", Reply().Body(png));
    server_.On("/broken.png", Reply().Body("<html>not a picture</html>"));
    Strip(server_.Url("/a.png"), u"a.png");
    LoadStripImage(lpData_);
    EXPECT_EQ(lpData_->stripFileBytes, png);
    EXPECT_EQ(Utf16ToUtf8(lpData_->szPictureStrip), server_.Url("/a.png")) << "a strip without a page: its picture";

    Strip(server_.Url("/broken.png"), u"broken.png");
    // Strip does not touch the composite, so this one stands for a leftover of the strip before,
    // which the load itself has to drop.
    GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppPARGB, nullptr, &lpData_->pStripComposite);
    LoadStripImage(lpData_);
    EXPECT_EQ(lpData_->pStripComposite, nullptr) << "the other strip's framed picture went too";
    EXPECT_EQ(StripWidth(), 40u) << "the not-found picture";
    EXPECT_TRUE(lpData_->stripFileBytes.empty()) << "nothing to copy or save";
}

// A strip shown before is taken from the kept folder of its list's
// profile, without a transfer; a downloaded one is kept there.
TEST_F(StripDownload, AKeptPictureNeedsNoTransferAndADownloadedOneIsKept) {
    const std::string png = PngBytes(90, 30, Qt::blue);
    // A server of its own, held by pointer, so that it can be shut down halfway while server_
    // stays up for the last part.
    auto origin = std::make_unique<HttpTestServer>();
    origin->On("/a.png", Reply().Body(png));
    const std::string url = origin->Url("/a.png");
    Strip(url, u"a.png");
    LoadStripImage(lpData_);
    EXPECT_EQ(StripWidth(), 90u);
    EXPECT_FALSE(fs::exists(Folder() / "kept")) << "a list that is nobody's keeps nothing";

    const std::u16string key = u"00000000000000aa";
    Strip(url, u"a.png", key);
    LoadStripImage(lpData_);
    // The first load had no key and kept nothing, so the second had to transfer again.
    EXPECT_EQ(origin->Hits("/a.png"), 2);
    std::string kept;
    ASSERT_TRUE(LoadKeptPicture(key, Utf8ToUtf16(url), &kept));
    EXPECT_EQ(kept, png);

    // With its server gone, the strip still shows: nothing is asked for.
    origin.reset();
    // Strip clears the picture and its bytes, so what shows next can only come from the kept
    // folder.
    Strip(url, u"a.png", key);
    LoadStripImage(lpData_);
    EXPECT_EQ(StripWidth(), 90u) << "the kept picture, not the not-found one";
    EXPECT_EQ(lpData_->stripFileBytes, png) << "its bytes, for copying and saving";
    EXPECT_TRUE(messages_.empty()) << "no transfer was tried";

    // A kept picture that does not decode is downloaded again, and the
    // download replaces it.
    const std::string other = PngBytes(70, 20, Qt::red);
    server_.On("/b.png", Reply().Body(other));
    // Plants bytes under the very key and address the next load looks up, so it finds them before
    // it turns to the server.
    ASSERT_TRUE(KeepPicture(key, Utf8ToUtf16(server_.Url("/b.png")), "<html>not a picture</html>"));
    Strip(server_.Url("/b.png"), u"b.png", key);
    LoadStripImage(lpData_);
    EXPECT_EQ(StripWidth(), 70u);
    EXPECT_EQ(server_.Hits("/b.png"), 1);
    ASSERT_TRUE(LoadKeptPicture(key, Utf8ToUtf16(server_.Url("/b.png")), &kept));
    EXPECT_EQ(kept, other);
    EXPECT_TRUE(messages_.empty());
}

TEST(PictureFormat, TheFirstBytesTellTheExtensionAndMediaType) {
    // Entries with zero bytes inside that matter give their length, because a plain literal ends
    // at its first zero: the BM6 row passes just three bytes. The avif literal is split so that
    // the f of ftyp is not read as part of the hex escape. The WAVE row shows that RIFF alone does
    // not make a WebP.
    struct Row {
        std::string bytes;
        const char* extension;
        const char* type;
    } rows[] = {
        {"\x89PNG\r\n\x1a\n....", "png", "image/png"},
        {"GIF89a....", "gif", "image/gif"},
        {"GIF87a....", "gif", "image/gif"},
        {"\xff\xd8\xff\xe0..JFIF", "jpg", "image/jpeg"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp", "image/webp"},
        {"BM6\0\0\0", "bmp", "image/bmp"},
        {std::string("II*\0\x08\0\0\0", 8), "tif", "image/tiff"},
        {std::string("MM\0*\0\0\0\x08", 8), "tif", "image/tiff"},
        {std::string("\0\0\0\x1c" "ftypavif", 12), "avif", "image/avif"},
        {std::string("RIFF\x10\0\0\0WAVE", 12), nullptr, nullptr},
        {"<html>", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension ? row.extension : row.bytes.substr(0, 6));
        const LPCWSTR extension = PictureFileExtension(row.bytes), type = PictureMediaType(row.bytes);
        // A null result is compared as "-", so that an unknown format can be checked without
        // reading through a null pointer.
        EXPECT_EQ(extension ? Utf16ToUtf8(extension) : "-", row.extension ? row.extension : "-");
        EXPECT_EQ(type ? Utf16ToUtf8(type) : "-", row.type ? row.type : "-");
    }
}
