// The current strip's image: downloaded on demand into the download folder,
// decoded into memory, and the file removed again; its bytes are kept in
// memory while the strip is the one shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/docklet_state.h"

namespace zandelle {

constexpr const char* DOWNLOAD_USER_AGENT = "Zandelle Docklet/1.0";
// A body larger than this ends the transfer as a failure.
constexpr std::size_t MAX_IMAGE_BYTES = 64u << 20;
// A transfer still under way after this long ends as a failure of the step
// it was in, however steadily the bytes trickle.
constexpr long IMAGE_TIMEOUT_MS = 300000;

// The folder downloads go to: ZandelleDocklet in the layer's local
// application data folder (CSIDL_LOCAL_APPDATA), the place for a transient
// file, $XDG_CACHE_HOME/ZandelleDocklet (~/.cache/ZandelleDocklet). Empty
// when the layer cannot name that folder (its path is too long for one).
std::u16string DownloadFolder();

// FNV-1a, 64 bits, of the bytes: the hash the names the docklet makes up
// for the download and kept folders are formed from.
std::uint64_t Fnv1a64(std::string_view bytes);

// Whether a file of this name may be created in the download folder: not
// empty, not "." or "..", no '/', '\', control character or any of <>:"|?*,
// at most 255 bytes. The name comes from a feed or a pattern, so nothing it
// holds may reach outside the folder.
bool IsValidDownloadFileName(std::u16string_view szName);

// The request a strip's picture is downloaded with: the address without
// its query and fragment (the request asks for the path alone), the
// download's user agent, no cache, its limits of size and time, stopped by
// the flag. The sink is the caller's to set.
HttpRequest ImageRequest(LPCWSTR szImageURL, const std::atomic<bool>* pbCancel);

// Downloads the address into the download folder under the file name.
// Returns 1 when at least one byte arrived, else 0; when the transfer ran to
// its end, szPath receives the file's full path (else it is emptied). The
// file goes only into a real folder of the user's, never through a link
// planted under its name (the layer's CreateFileW sees to both); a folder
// that fails that is no folder, and the download is not tried. An address
// without a usable scheme or host shows no message, as a failed address
// split never does; every other failure shows the step it stopped in.
// With pBytes, the bytes that arrived are kept there too (emptied when the
// transfer failed).
int DownloadImage(_DOCKLET_STATE* lpData, LPCWSTR szImageURL, LPCWSTR szImageFileName, std::u16string* szPath,
                  std::string* pBytes = nullptr);

// Makes sure pStripImage holds the current strip's picture, or a copy of the
// not-found image when it cannot be had, and stripFileBytes the downloaded
// file's bytes (empty for the not-found picture); szPictureStrip names the
// strip. Pictures held for another strip are let go first; the ones of the
// current strip are kept. A picture kept in the kept folder of the list's
// profile (szKeptKey) that decodes is taken without a transfer; a
// downloaded one that decodes is kept there. Under imagesLock.
void LoadStripImage(_DOCKLET_STATE* lpData);

// Lets go of the strip's pictures and its file's bytes (pStripComposite,
// pStripImage, stripFileBytes, szPictureStrip). Under imagesLock.
void DropStripPictures(_DOCKLET_STATE* lpData);

// A picture file's format told by its first bytes: the usual extension
// ("png", "gif", "jpg", "webp", "bmp", "tif", "avif") and media type
// ("image/png", ...); null for bytes of no format known here.
LPCWSTR PictureFileExtension(std::string_view bytes);
LPCWSTR PictureMediaType(std::string_view bytes);

}  // namespace zandelle
