// The parser module (libzandelle_parsers.so, with libxml2 and Boost.Regex):
// loaded by the first parse, unloaded by CoFreeUnusedLibraries when nothing
// it made is alive, loaded again by the next parse; and, when it cannot be
// loaded, calls that fail as bad input does.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/html.h"
#include "platform/module.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "platform/xml.h"

extern char** environ;

using namespace platform;

namespace {

std::string Maps() {
    std::ifstream maps("/proc/self/maps");
    return std::string(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
}

// Whether the module, or libxml2 that it brought, is mapped. A header-only
// Boost.Regex is inside the module, and no libboost_regex.so is ever
// mapped; the compiled one of an older Boost stays once loaded (the loader
// keeps a library that defines unique symbols, as its template statics are).
bool ModuleMapped() {
    const std::string maps = Maps();
    const bool module = maps.find("/libzandelle_parsers.so") != std::string::npos;
    const bool xml = maps.find("/libxml2.so") != std::string::npos;
    EXPECT_EQ(module, xml) << "libxml2 must come and go with the module";
#ifdef ZANDELLE_REGEX_HEADER_ONLY
    EXPECT_EQ(maps.find("/libboost_regex"), std::string::npos);
#endif
    return module || xml;
}

// Everything the module does, once, with answers that depend on n: a feed
// item, the picture in its description, the picture's name.
bool ParseEverything(int n) {
    const std::string number = std::to_string(n);
    const std::string xml = "<rss><channel><item><title>Strip " + number +
                            "</title><description>&lt;p&gt;&lt;img src=\"http://x/a" + number +
                            ".png\"&gt;&lt;/p&gt;</description></item></channel></rss>";
    XmlDocument* doc = XmlLoadUtf8(xml);
    if (doc == nullptr) return false;
    bool ok = true;
    const std::vector<XmlElement*> titles = XmlElementsByTagName(doc, u"title");
    ok = ok && titles.size() == 1 && XmlText(titles[0]) == Utf8ToUtf16("Strip " + number);
    const std::vector<XmlElement*> descriptions = XmlElementsByTagName(doc, u"description");
    const std::vector<HtmlImage> images =
        descriptions.size() == 1 ? HtmlImages(XmlText(descriptions[0])) : std::vector<HtmlImage>();
    ok = ok && images.size() == 1 && images[0].src == Utf8ToUtf16("http://x/a" + number + ".png");
    XmlFree(doc);

    // The searches of several threads take turns: Boost.Regex hands its
    // matchers' memory from thread to thread through atomics in its own
    // library, where the thread checker cannot see them.
    static std::mutex turns;
    const std::lock_guard<std::mutex> turn(turns);
    Regex* regex = RegexCompile("a[0-9]+\\.png");
    std::size_t at = 0, length = 0;
    ok = ok && regex != nullptr && RegexSearch(regex, "http://x/a" + number + ".png", &at, &length) == RegexResult::Match &&
         at == 9 && length == number.size() + 5;
    RegexFree(regex);
    return ok;
}

TEST(ParserModule, LoadsOnUseUnloadsWhenUnusedAndLoadsAgain) {
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ModuleMapped()) << "nothing is alive: the module must be gone";

    // Several rounds: what the module sets up once (libxml2's initialisation
    // and its entity loader, whose once-flags live in the module) must be
    // set up again after each reload.
    const std::filesystem::path secret =
        std::filesystem::path(::testing::TempDir()) / ("zandelle-module-" + std::to_string(getpid()) + ".dtd");
    std::ofstream(secret) << "<!ENTITY secret \"ZANDELLE-SECRET\">";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(ParseEverything(round));
        EXPECT_TRUE(ModuleMapped());
        CoFreeUnusedLibraries();
        EXPECT_FALSE(ModuleMapped());

        XmlDocument* doc = XmlLoadUtf8("<!DOCTYPE r SYSTEM \"file://" + secret.string() + "\"><r>[&secret;]</r>");
        if (doc != nullptr) {
            EXPECT_EQ(XmlText(XmlRootElement(doc)).find(u"ZANDELLE-SECRET"), std::u16string::npos);
            XmlFree(doc);
        }
        CoFreeUnusedLibraries();
        EXPECT_FALSE(ModuleMapped());
    }
    std::filesystem::remove(secret);
}

TEST(ParserModule, StaysWhileADocumentOrAnExpressionLives) {
    struct Row {
        const char* what;
        std::function<std::function<bool()>()> make;  // makes the object; gives its use, which frees it
    } rows[] = {
        {"a document",
         [] {
             XmlDocument* doc = XmlLoadUtf8("<r><e>kept</e></r>");
             return std::function<bool()>([doc] {
                 const std::vector<XmlElement*> e = XmlElementsByTagName(doc, u"e");
                 const bool ok = e.size() == 1 && XmlText(e[0]) == u"kept";
                 XmlFree(doc);
                 return ok;
             });
         }},
        {"an expression",
         [] {
             Regex* regex = RegexCompile("k(e+)pt");
             return std::function<bool()>([regex] {
                 std::size_t at = 0, length = 0;
                 const bool ok = RegexSearch(regex, "is kept", &at, &length) == RegexResult::Match && at == 3;
                 RegexFree(regex);
                 return ok;
             });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CoFreeUnusedLibraries();
        const std::function<bool()> useAndFree = row.make();
        CoFreeUnusedLibraries();
        EXPECT_TRUE(ModuleMapped());
        EXPECT_TRUE(useAndFree());
        CoFreeUnusedLibraries();
        EXPECT_FALSE(ModuleMapped());
    }
}

// Threads that parsed outlive an unload and end after it (their libxml2
// states go with the module, not at their end in code that is gone); and
// threads parse on while another unloads whenever it can.
TEST(ParserModule, ThreadsParseWhileAnotherUnloads) {
    constexpr int kThreads = 4;
    std::atomic<int> wrong{0};
    {
        std::barrier sync(kThreads + 1);
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                if (!ParseEverything(t)) ++wrong;
                sync.arrive_and_wait();  // the unload
                sync.arrive_and_wait();
                if (!ParseEverything(t + 10)) ++wrong;
                sync.arrive_and_wait();  // the unload again
                sync.arrive_and_wait();
            });
        for (int step = 0; step < 2; ++step) {
            sync.arrive_and_wait();
            CoFreeUnusedLibraries();
            EXPECT_FALSE(ModuleMapped());
            sync.arrive_and_wait();
        }
        for (std::thread& worker : workers) worker.join();
    }
    EXPECT_EQ(wrong.load(), 0);

    std::atomic<bool> done{false};
    std::thread unloader([&] {
        while (!done.load()) CoFreeUnusedLibraries();
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                if (!ParseEverything(t * 1000 + i)) ++wrong;
        });
    for (std::thread& worker : workers) worker.join();
    done = true;
    unloader.join();
    EXPECT_EQ(wrong.load(), 0);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ModuleMapped());
}

// Without the module beside the layer: this test runs again in a process of
// its own whose layer is a copy in a folder without the module.
TEST(ParserModule, MissingModuleFailsTheCallsAsBadInputDoes) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("zandelle-no-module-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string maps = Maps();
    const std::size_t name = maps.find("/libzandelle_platform.so");
    ASSERT_NE(name, std::string::npos);
    const std::size_t start = maps.rfind(' ', name) + 1;
    const std::string layer = maps.substr(start, name + std::strlen("/libzandelle_platform.so") - start);
    std::filesystem::copy_file(layer, dir / "libzandelle_platform.so",
                               std::filesystem::copy_options::overwrite_existing);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).substr(0, 16) != "LD_LIBRARY_PATH=") env.emplace_back(*e);
    env.push_back("LD_LIBRARY_PATH=" + dir.string());
    env.push_back("ZANDELLE_TEST_LAYER_DIR=" + dir.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ParserModule.DISABLED_WithoutTheModule";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the process without the module failed or crashed";
}

TEST(ParserModule, DISABLED_WithoutTheModule) {
    const char* dir = std::getenv("ZANDELLE_TEST_LAYER_DIR");
    ASSERT_NE(dir, nullptr) << "run by MissingModuleFailsTheCallsAsBadInputDoes";
    ASSERT_NE(Maps().find(std::string(dir) + "/libzandelle_platform.so"), std::string::npos)
        << "the layer must be the copy beside which there is no module";

    EXPECT_EQ(XmlLoadUtf8("<r/>"), nullptr);
    EXPECT_EQ(XmlLoad(u"<r/>"), nullptr);
    EXPECT_TRUE(HtmlImages(u"<img src=\"a.png\">").empty());
    EXPECT_EQ(HtmlDecodeEntities(u"a &amp; b"), u"a &amp; b");
    EXPECT_EQ(RegexCompile("a"), nullptr);
    std::uint64_t steps = 1;
    RegexLimits limits;
    limits.stepsTaken = &steps;
    EXPECT_EQ(RegexSearch(nullptr, "a", nullptr, nullptr, limits), RegexResult::Error);
    EXPECT_EQ(steps, 0u);
    XmlFree(nullptr);
    RegexFree(nullptr);
    CoFreeUnusedLibraries();  // and tried again after it
    EXPECT_EQ(XmlLoadUtf8("<r/>"), nullptr);
    EXPECT_FALSE(ModuleMapped());
}

}  // namespace
