#include "retrieval/strip_download.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "retrieval/feed_retrieval.h"

namespace zandelle {

namespace {

std::string Narrow(std::u16string_view s) { return Utf16ToUtf8(s); }

bool EnsureFolder(const std::string& folder) {
    // The cache folder itself may not exist yet on a new account.
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string parent = folder.substr(0, slash);
        struct stat st;
        if (stat(parent.c_str(), &st) != 0 && mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The address without its query and fragment: the request asks for the
// path alone.
std::string RequestAddress(std::u16string_view address) {
    std::string url = Narrow(address);
    const std::size_t cut = url.find_first_of("?#");
    if (cut != std::string::npos) url.resize(cut);
    return url;
}

// A private 32-bit copy of an image.
GpBitmap* CopyOf(GpImage* pSource) {
    UINT w = 0, h = 0;
    GdipGetImageWidth(pSource, &w);
    GdipGetImageHeight(pSource, &h);
    GpBitmap* pCopy = nullptr;
    if (GdipCreateBitmapFromScan0(static_cast<int>(w), static_cast<int>(h), 0, PixelFormat32bppARGB, nullptr,
                                  &pCopy) != Ok)
        return nullptr;
    GpGraphics* pGraphics = nullptr;
    if (GdipGetImageGraphicsContext(AsImage(pCopy), &pGraphics) == Ok) {
        GdipSetCompositingMode(pGraphics, CompositingModeSourceCopy);
        GdipDrawImageRectI(pGraphics, pSource, 0, 0, static_cast<int>(w), static_cast<int>(h));
        GdipDeleteGraphics(pGraphics);
    }
    return pCopy;
}

}  // namespace

std::u16string DownloadFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.cache";
    }
    return Utf8ToUtf16(base + "/ZandelleDocklet");
}

bool IsValidDownloadFileName(std::u16string_view szName) {
    if (szName.empty() || szName == u"." || szName == u"..") return false;
    for (char16_t c : szName) {
        if (c < 0x20 || c == 0x7F) return false;
        if (std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos) return false;
    }
    return Narrow(szName).size() <= 255;
}

int DownloadImage(_DOCKLET_STATE* lpData, LPCWSTR szImageURL, LPCWSTR szImageFileName, std::u16string* szPath) {
    szPath->clear();
    const std::string folder = Narrow(DownloadFolder());
    if (!EnsureFolder(folder)) return 0;
    // A name that could not be a file (or would leave the folder) cannot be
    // created, as on Windows: no message, no request.
    if (!IsValidDownloadFileName(WideView(szImageFileName))) return 0;
    const std::string file = folder + "/" + Narrow(WideView(szImageFileName));
    if (file.size() > 260) return 0;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), std::fclose);
    if (!out) return 0;

    HttpRequest request;
    request.url = RequestAddress(WideView(szImageURL));
    request.userAgent = DOWNLOAD_USER_AGENT;
    request.noCache = true;
    request.maxBody = MAX_IMAGE_BYTES;
    request.cancel = &lpData->bStopRequested;
    std::size_t total = 0;
    bool written = true;
    request.sink = [&](const char* data, std::size_t size) {
        total += size;
        written = std::fwrite(data, 1, size, out.get()) == size;
        return written;
    };
    HttpResponse response = HttpGet(request);
    if (response.hr < 0) {
        // What a failed transfer left is of no use to anyone.
        out.reset();
        std::remove(file.c_str());
        // The messages name the steps of the transfer as they failed.
        const char16_t* szMessage = nullptr;
        switch (response.failedAt) {
        case HttpStage::Setup: szMessage = u"WinHttpConnect Error"; break;
        case HttpStage::Address: szMessage = u"WinHttpOpenRequest Error"; break;
        case HttpStage::Connect:
        case HttpStage::Headers: szMessage = u"WinHttpReceiveResponse Error"; break;
        case HttpStage::Body: szMessage = written ? u"WinHttpReadData Error" : nullptr; break;
        case HttpStage::None: break;
        }
        if (szMessage != nullptr && response.hr != E_ABORT) ShowRetrievalMessage(lpData, szMessage);
        return 0;
    }
    if (std::fclose(out.release()) != 0) return 0;
    *szPath = Utf8ToUtf16(file);
    return total > 0 ? 1 : 0;
}

void LoadStripImage(_DOCKLET_STATE* lpData) {
    if (lpData->pStripImage != nullptr) return;
    // The record may be freed by an update meanwhile: work on a copy.
    std::u16string url, name;
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        const int i = lpData->iCurrentStrip;
        if (lpData->strips.Count() == 0 || i < 0 || i >= static_cast<int>(lpData->strips.Count())) return;
        url = WideView(lpData->strips.Item(static_cast<unsigned>(i))->szImageURL);
        name = WideView(lpData->strips.Item(static_cast<unsigned>(i))->szImageFileName);
    }

    std::u16string path;
    const int result = DownloadImage(lpData, url.c_str(), name.c_str(), &path);
    if (result == 1 && !path.empty()) {
        GpBitmap* pDecoded = nullptr;
        // A file that does not decode (an error page) counts as no picture.
        if (GdipCreateBitmapFromFile(path.c_str(), &pDecoded) == Ok) {
            lpData->pStripImage = CopyOf(AsImage(pDecoded));
            GdipDisposeImage(AsImage(pDecoded));
        }
    }
    if (lpData->pStripImage == nullptr && lpData->pNotFound != nullptr)
        lpData->pStripImage = CopyOf(AsImage(lpData->pNotFound));
    if (!path.empty()) std::remove(Narrow(path).c_str());
}

}  // namespace zandelle
