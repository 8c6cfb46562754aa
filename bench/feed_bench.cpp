// RSS retrieval of a 5,000-item feed served on 127.0.0.1, and the parse of
// its text alone, beside libxml2's bare parse of the same document and,
// where it is installed, the Python feedparser module parsing the same file;
// then the first image of each item's description, with and without
// libxml2; then the hostile shapes: 300,000 tiny items, and a description
// the default image expression backtracks over.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/profiles.h"
#include "platform/message_box.h"
#include "platform/automation.h"
#include "platform/html_quick.h"
#include "retrieval/feed_retrieval.h"
#include "retrieval/image_link.h"
#include "tests/support/http_server.h"

using namespace zandelle;
namespace fs = std::filesystem;

namespace {

constexpr int kItems = 5000;
// The parse keeps the first MAX_STRIPS of them; the rates still count the
// feed's items, all of which the document holds.
constexpr unsigned kStrips = std::min(kItems, MAX_STRIPS);

const std::string& Feed() {
    static const std::string feed = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                        "<title>Benchmark strips</title><link>http://w.example/</link>\n";
        for (int i = 0; i < kItems; ++i) {
            const std::string n = std::to_string(i);
            s += "<item><title>Strip number " + n + "</title><link>http://w.example/strips/" + n +
                 "</link><guid>http://w.example/strips/" + n + "</guid><pubDate>Fri, 15 Mar 2024 00:00:00 GMT"
                 "</pubDate><description><![CDATA[<p>Today's strip:</p><p><img src=\"http://i.example/strips/2024/"
                 "strip" + n + ".gif?w=900&amp;h=300\" alt=\"Strip " + n + "\" /></p><p>Share it with friends.</p>]]>"
                 "</description></item>\n";
        }
        return s + "</channel></rss>\n";
    }();
    return feed;
}

void BM_RetrieveFeedStrips(benchmark::State& state) {
    testsupport::HttpTestServer server;
    testsupport::Reply reply;
    reply.body = Feed();
    reply.headers = {{"Content-Type", "application/rss+xml; charset=UTF-8"}};
    server.On("/feed", reply);
    platform::SetMessageBoxResponder([](std::u16string_view, std::u16string_view, platform::UINT) { return 1; });

    auto* lpData = new _DOCKLET_STATE{};
    _PROFILE_DATA* lpProfile = CreateDefaultProfile();
    auto* rss = static_cast<_RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    lstrcpynW(rss->szRssFeed, Utf8ToUtf16(server.Url("/feed")).c_str(), 2049);
    for (auto _ : state) {
        FreeStrips(lpData);
        if (RetrieveFeedStrips(lpData, lpProfile) || lpData->strips.Count() != kStrips)
            state.SkipWithError("retrieval failed");
    }
    state.counters["items_per_second"] = benchmark::Counter(kItems, benchmark::Counter::kIsIterationInvariantRate);
    FreeStrips(lpData);
    DeleteProfile(lpProfile);
    delete lpData;
}
BENCHMARK(BM_RetrieveFeedStrips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parse of the same feed's decoded text: the retrieval without the
// request and the decoding.
void BM_ParseFeedStrips(benchmark::State& state) {
    platform::SetMessageBoxResponder([](std::u16string_view, std::u16string_view, platform::UINT) { return 1; });
    const std::u16string text = Utf8ToUtf16(Feed());
    auto* lpData = new _DOCKLET_STATE{};
    _PROFILE_DATA* lpProfile = CreateDefaultProfile();
    const auto* rss = static_cast<const _RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    for (auto _ : state) {
        FreeStrips(lpData);
        if (ParseFeedStrips(lpData, rss, text) || lpData->strips.Count() != kStrips) state.SkipWithError("parse failed");
    }
    state.counters["items_per_second"] = benchmark::Counter(kItems, benchmark::Counter::kIsIterationInvariantRate);
    FreeStrips(lpData);
    DeleteProfile(lpProfile);
    delete lpData;
}
BENCHMARK(BM_ParseFeedStrips)->Unit(benchmark::kMillisecond);

// The two default expressions over the same 5,000 descriptions: the part of
// the retrieval that is the expressions' own work.
const std::vector<std::u16string>& Descriptions() {
    static const std::vector<std::u16string> descriptions = [] {
        std::vector<std::u16string> d;
        for (int i = 0; i < kItems; ++i) {
            const std::string n = std::to_string(i);
            d.push_back(Utf8ToUtf16("<p>Today's strip:</p><p><img src=\"http://i.example/strips/2024/strip" + n +
                                    ".gif?w=900&amp;h=300\" alt=\"Strip " + n +
                                    "\" /></p><p>Share it with friends.</p>"));
        }
        return d;
    }();
    return descriptions;
}

void BM_ExtractImageLinks(benchmark::State& state) {
    const std::vector<std::u16string>& descriptions = Descriptions();
    IMAGE_LINK_EXPRESSIONS e = CompileImageLinkExpressions(DEFAULT_REGEX_IMAGE_URL, DEFAULT_REGEX_IMAGE_FILE_NAME);
    WCHAR url[IMAGE_URL_CAPACITY], name[IMAGE_FILE_NAME_CAPACITY];
    for (auto _ : state)
        for (const auto& d : descriptions) benchmark::DoNotOptimize(ExtractImageLink(d.c_str(), e, url, name));
    FreeImageLinkExpressions(e);
    state.counters["items_per_second"] = benchmark::Counter(kItems, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExtractImageLinks)->Unit(benchmark::kMillisecond);

// The first <img> of each of the same 5,000 descriptions, as a hover text
// asks for it: through libxml2's HTML parser (0), and as HtmlImages(d, 1)
// answers it, read without the parser (1).
void BM_FirstImageOfDescriptions(benchmark::State& state) {
    const std::vector<std::u16string>& descriptions = Descriptions();
    const bool quick = state.range(0) == 1;
    for (auto _ : state) {
        for (const auto& d : descriptions) {
            std::vector<platform::HtmlImage> images =
                quick ? platform::HtmlImages(d, 1) : platform::detail::ParsedHtmlImages(d, 1);
            if (images.size() != 1) state.SkipWithError("no image");
            benchmark::DoNotOptimize(images);
        }
    }
    state.counters["items_per_second"] = benchmark::Counter(kItems, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FirstImageOfDescriptions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A feed of 300,000 tiny items (25 MB): the parse keeps the first 900
// strips. Run alone under /usr/bin/time -v for the peak resident memory.
void BM_ParseTinyItemsFeed(benchmark::State& state) {
    platform::SetMessageBoxResponder([](std::u16string_view, std::u16string_view, platform::UINT) { return 1; });
    std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>";
    for (int i = 0; i < 300000; ++i)
        feed += "<item><title>" + std::to_string(i) + "</title><link>l</link><description>http://i/a.gif"
                "</description></item>";
    feed += "</channel></rss>";
    const std::u16string text = Utf8ToUtf16(feed);
    feed = std::string();
    auto* lpData = new _DOCKLET_STATE{};
    _PROFILE_DATA* lpProfile = CreateDefaultProfile();
    const auto* rss = static_cast<const _RSS_PROFILE_DATA*>(lpProfile->lpProfileData);
    for (auto _ : state) {
        FreeStrips(lpData);
        if (ParseFeedStrips(lpData, rss, text) || lpData->strips.Count() != static_cast<unsigned>(MAX_STRIPS))
            state.SkipWithError("parse failed");
    }
    FreeStrips(lpData);
    DeleteProfile(lpProfile);
    delete lpData;
}
BENCHMARK(BM_ParseTinyItemsFeed)->Unit(benchmark::kMillisecond);

// The default image expression over `http://x/` repeated 30,000 times
// (270 KB): it backtracks over the rest of the text at every address, until
// the search's budget of steps runs out.
void BM_BacktrackingDescription(benchmark::State& state) {
    std::string description;
    for (int i = 0; i < 30000; ++i) description += "http://x/";
    const std::u16string text = Utf8ToUtf16(description);
    IMAGE_LINK_EXPRESSIONS e = CompileImageLinkExpressions(DEFAULT_REGEX_IMAGE_URL, DEFAULT_REGEX_IMAGE_FILE_NAME);
    WCHAR url[IMAGE_URL_CAPACITY], name[IMAGE_FILE_NAME_CAPACITY];
    for (auto _ : state)
        if (ExtractImageLink(text.c_str(), e, url, name)) state.SkipWithError("an address found");
    FreeImageLinkExpressions(e);
}
BENCHMARK(BM_BacktrackingDescription)->Unit(benchmark::kMillisecond);

void BM_Libxml2BareParse(benchmark::State& state) {
    const std::string& feed = Feed();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(feed.data(), static_cast<int>(feed.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.counters["items_per_second"] = benchmark::Counter(kItems, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Libxml2BareParse)->Unit(benchmark::kMillisecond);

// The Python feedparser module (Debian's python3-feedparser, run by
// /usr/bin/python3) on the same file; skipped when it is not installed.
void BM_PythonFeedparser(benchmark::State& state) {
    const fs::path file = fs::temp_directory_path() / ("zandelle-feed-bench-" + std::to_string(getpid()) + ".xml");
    std::ofstream(file, std::ios::binary) << Feed();
    const std::string command =
        "/usr/bin/python3 -c 'import sys, time, feedparser\n"
        "data = open(sys.argv[1], \"rb\").read()\n"
        "t = time.perf_counter(); d = feedparser.parse(data); t = time.perf_counter() - t\n"
        "print(len(d.entries), t)' '" + file.string() + "' 2>/dev/null";
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
        int entries = 0;
        double seconds = 0;
        if (!out || std::fscanf(out.get(), "%d %lf", &entries, &seconds) != 2 || entries != kItems) {
            state.SkipWithError("python3-feedparser is not installed (scripts/bench installs it)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["items_per_second"] = benchmark::Counter(kItems, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove(file);
}
BENCHMARK(BM_PythonFeedparser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
