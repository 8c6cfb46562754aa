#include "retrieval/strip_download.h"

#include "retrieval/failure_words.h"
#include "retrieval/feed_retrieval.h"
#include "retrieval/image_copy.h"
#include "retrieval/kept_strips.h"

#include <mutex>
#include <string_view>

namespace zandelle {

namespace {

constexpr const char16_t* DOWNLOAD_FOLDER_NAME = u"ZandelleDocklet";

std::string Narrow(std::u16string_view s) { return Utf16ToUtf8(s); }

// The download folder under the local application data folder, which
// CSIDL_FLAG_CREATE asks the layer to create when it is missing; empty when
// the layer cannot name it.
std::u16string DownloadFolderPath(int iCreate) {
    WCHAR szBase[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | iCreate, nullptr, SHGFP_TYPE_CURRENT, szBase) != S_OK)
        return {};
    return std::u16string(WideView(szBase)) + u"/" + DOWNLOAD_FOLDER_NAME;
}

bool EnsureDownloadFolder(std::u16string* szFolder) {
    *szFolder = DownloadFolderPath(CSIDL_FLAG_CREATE);
    if (szFolder->empty()) return false;
    if (!CreateDirectoryW(szFolder->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // Taken by a file of that name: nothing can be downloaded into it.
    const DWORD dwAttributes = GetFileAttributesW(szFolder->c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The address without its query and fragment: the request asks for the
// path alone.
std::string RequestAddress(std::u16string_view address) {
    std::string url = Narrow(address);
    const std::size_t cut = url.find_first_of("?#");
    if (cut != std::string::npos) url.resize(cut);
    return url;
}

// The decoded picture as the strip's private copy. A 32-bit ARGB bitmap
// the layer decoded is that already (its pixels in memory, tied to no file
// and shared with nothing): copying it once more would only hold a large
// strip twice. Anything else is copied into one. Takes pDecoded.
GpBitmap* PrivateBitmap(GpBitmap* pDecoded) {
    PixelFormat format = 0;
    if (GdipGetImagePixelFormat(AsImage(pDecoded), &format) == Ok && format == PixelFormat32bppARGB) return pDecoded;
    GpBitmap* pCopy = CopyToPrivateBitmap(AsImage(pDecoded), CompositingModeSourceCopy);
    GdipDisposeImage(AsImage(pDecoded));
    return pCopy;
}

}  // namespace

std::u16string DownloadFolder() { return DownloadFolderPath(0); }

std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

HttpRequest ImageRequest(LPCWSTR szImageURL, const std::atomic<bool>* pbCancel) {
    HttpRequest request;
    request.url = RequestAddress(WideView(szImageURL));
    request.userAgent = DOWNLOAD_USER_AGENT;
    request.noCache = true;
    request.maxBody = MAX_IMAGE_BYTES;
    request.timeoutMs = IMAGE_TIMEOUT_MS;
    request.cancel = pbCancel;
    return request;
}

bool IsValidDownloadFileName(std::u16string_view szName) {
    if (szName.empty() || szName == u"." || szName == u"..") return false;
    for (char16_t c : szName) {
        if (c < 0x20 || c == 0x7F) return false;
        if (std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos) return false;
    }
    return Narrow(szName).size() <= 255;
}

int DownloadImage(_DOCKLET_STATE* lpData, LPCWSTR szImageURL, LPCWSTR szImageFileName, std::u16string* szPath,
                  std::string* pBytes) {
    szPath->clear();
    if (pBytes != nullptr) pBytes->clear();
    std::u16string folder;
    if (!EnsureDownloadFolder(&folder)) return 0;
    // A name that could not be a file (or would leave the folder) cannot be
    // created, as on Windows: no message, no request.
    if (!IsValidDownloadFileName(WideView(szImageFileName))) return 0;
    const std::u16string file = folder + u"/" + std::u16string(WideView(szImageFileName));
    if (Narrow(file).size() > 260) return 0;

    HANDLE hFile = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return 0;

    HttpRequest request = ImageRequest(szImageURL, &lpData->bStopRequested);
    std::size_t total = 0;
    bool written = true;
    request.sink = [&](const char* data, std::size_t size) {
        total += size;
        // A piece is never larger than the body may be, far below 4 GiB.
        DWORD dwWritten = 0;
        written = WriteFile(hFile, data, static_cast<DWORD>(size), &dwWritten, nullptr) && dwWritten == size;
        if (written && pBytes != nullptr) pBytes->append(data, size);
        return written;
    };
    HttpResponse response = HttpGet(request);
    if (response.hr < 0) {
        // What a failed transfer left is of no use to anyone.
        CloseFile(hFile);
        DeleteFileW(file.c_str());
        // The messages name the steps of the transfer as they failed.
        const char16_t* szMessage = nullptr;
        switch (response.failedAt) {
        case HttpStage::Setup: szMessage = u"WinHttpConnect Error"; break;
        // The address could not be split into a scheme and host: that
        // step has never had a message of its own.
        case HttpStage::Address: break;
        case HttpStage::Connect:
        case HttpStage::Headers: szMessage = u"WinHttpReceiveResponse Error"; break;
        case HttpStage::Body: szMessage = written ? u"WinHttpReadData Error" : nullptr; break;
        case HttpStage::None: break;
        }
        if (szMessage != nullptr && response.hr != E_ABORT) {
            const std::u16string words =
                TransferFailureWords(FactsOf(response), TransferFor::Strip, WideView(szImageURL));
            ShowRetrievalMessage(lpData, u"%s\n%s", szMessage, words.c_str());
        }
        if (pBytes != nullptr) std::string().swap(*pBytes);
        return 0;
    }
    if (!CloseFile(hFile)) {
        if (pBytes != nullptr) std::string().swap(*pBytes);
        return 0;
    }
    // The name as the file system holds it, in case the wide one had an
    // unpaired surrogate.
    *szPath = Utf8ToUtf16(Narrow(file));
    return total > 0 ? 1 : 0;
}

LPCWSTR PictureFileExtension(std::string_view bytes) {
    auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
    };
    if (starts("\x89PNG\r\n\x1a\n")) return u"png";
    if (starts("GIF87a") || starts("GIF89a")) return u"gif";
    if (starts("\xff\xd8\xff")) return u"jpg";
    if (starts("RIFF") && starts("WEBP", 8)) return u"webp";
    if (starts("BM")) return u"bmp";
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return u"tif";
    if (starts("ftypavif", 4) || starts("ftypavis", 4)) return u"avif";
    return nullptr;
}

LPCWSTR PictureMediaType(std::string_view bytes) {
    const LPCWSTR szExtension = PictureFileExtension(bytes);
    if (szExtension == nullptr) return nullptr;
    static const struct {
        const char16_t* szExtension;
        const char16_t* szType;
    } kTypes[] = {{u"png", u"image/png"}, {u"gif", u"image/gif"},   {u"jpg", u"image/jpeg"}, {u"webp", u"image/webp"},
                  {u"bmp", u"image/bmp"}, {u"tif", u"image/tiff"}, {u"avif", u"image/avif"}};
    for (const auto& t : kTypes)
        if (lstrcmpW(t.szExtension, szExtension) == 0) return t.szType;
    return nullptr;
}

void DropStripPictures(_DOCKLET_STATE* lpData) {
    for (GpBitmap** pp : {&lpData->pStripComposite, &lpData->pStripImage}) {
        if (*pp != nullptr) GdipDisposeImage(AsImage(*pp));
        *pp = nullptr;
    }
    std::string().swap(lpData->stripFileBytes);
    lpData->szPictureStrip[0] = 0;
}

void LoadStripImage(_DOCKLET_STATE* lpData) {
    // The record may be freed by an update meanwhile: work on a copy.
    _COMIC_DATA strip;
    const bool current = CopyCurrentStrip(lpData, &strip);
    // What is held belongs to another strip: it goes first.
    if (!current || lstrcmpW(StripKey(strip), lpData->szPictureStrip) != 0) DropStripPictures(lpData);
    if (lpData->pStripImage != nullptr || !current) return;
    // The strip's own bytes are kept once it has been downloaded: the
    // decoded picture is let go once framed, and made again from them when
    // the strip is framed anew (another screen), without a transfer.
    if (!lpData->stripFileBytes.empty() && lstrcmpW(StripKey(strip), lpData->szPictureStrip) == 0) {
        const std::string& kept = lpData->stripFileBytes;
        if (IStream* pStream = SHCreateMemStream(reinterpret_cast<const BYTE*>(kept.data()),
                                                 static_cast<UINT>(kept.size()))) {
            GpBitmap* pDecoded = nullptr;
            if (GdipCreateBitmapFromStream(pStream, &pDecoded) == Ok) lpData->pStripImage = pDecoded;
            pStream->Release();
            if (lpData->pStripImage != nullptr) return;
        }
    }
    lstrcpynW(lpData->szPictureStrip, StripKey(strip), 2049);
    std::string().swap(lpData->stripFileBytes);

    // A picture kept from an earlier showing needs no transfer; one that
    // does not decode (a damaged file) is downloaded again.
    std::u16string key;
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        key = lpData->szKeptKey;
    }
    std::string keptBytes;
    if (!key.empty() && LoadKeptPicture(key, WideView(strip.szImageURL), &keptBytes)) {
        if (IStream* pStream = SHCreateMemStream(reinterpret_cast<const BYTE*>(keptBytes.data()),
                                                 static_cast<UINT>(keptBytes.size()))) {
            GpBitmap* pDecoded = nullptr;
            if (GdipCreateBitmapFromStream(pStream, &pDecoded) == Ok) lpData->pStripImage = PrivateBitmap(pDecoded);
            pStream->Release();
        }
        if (lpData->pStripImage != nullptr) {
            lpData->stripFileBytes.swap(keptBytes);
            return;
        }
    }

    std::u16string path;
    std::string bytes;
    const int result = DownloadImage(lpData, strip.szImageURL, strip.szImageFileName, &path, &bytes);
    if (result == 1 && !path.empty()) {
        GpBitmap* pDecoded = nullptr;
        // A file that does not decode (an error page) counts as no picture.
        if (GdipCreateBitmapFromFile(path.c_str(), &pDecoded) == Ok) {
            lpData->pStripImage = PrivateBitmap(pDecoded);
            // The file's own bytes stay for Copy Image and Save Image As
            // (only a picture that decoded counts as the strip's), and are
            // kept for the next time the strip is shown.
            if (lpData->pStripImage != nullptr) {
                // Grown piece by piece: what it holds, not what it grew to.
                if (bytes.capacity() - bytes.size() > bytes.size() / 8) bytes.shrink_to_fit();
                lpData->stripFileBytes.swap(bytes);
                if (!key.empty()) KeepPicture(key, WideView(strip.szImageURL), lpData->stripFileBytes);
            }
        }
    }
    if (lpData->pStripImage == nullptr && lpData->pNotFound == nullptr && lpData->szNotFound[0] != 0)
        lpData->pNotFound = LoadPrivateBitmapFile(lpData->szNotFound);
    if (lpData->pStripImage == nullptr && lpData->pNotFound != nullptr)
        lpData->pStripImage = CopyToPrivateBitmap(AsImage(lpData->pNotFound), CompositingModeSourceCopy);
    if (!path.empty()) DeleteFileW(path.c_str());
}

}  // namespace zandelle
