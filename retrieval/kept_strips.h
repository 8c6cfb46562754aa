// What the docklet keeps of each profile between updates and restarts, in
// the kept folder beside the downloads ($XDG_CACHE_HOME/ZandelleDocklet/kept/):
// the last good strip list with the feed's validators, the profile's
// health, and the pictures of the strips that were viewed. An update that
// fails shows the kept list; an opened strip whose picture is kept needs
// no transfer; after a restart the kept list is shown at once.
//
// Each profile has a folder of its own, named by its key (KeptProfileKey),
// holding "list", "health", one file per kept picture (named by the hash
// of its address) and "uses", the last use of each by the layer's clock
// (GetCurrentTime64), which the trim goes by. The folder and its
// files go only into a real folder of the user's, never through a link (the
// layer's files.h, as for the download folder). What is read back is
// checked as input from outside: a field too long, a count too large or a
// file that does not read as ours counts as nothing kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile_data.h"
#include "retrieval/comic_data.h"

namespace zandelle {

// How the last update of a profile ended. None: it was never tried.
enum class UpdateResult { None, Ok, NotModified, Failed };

struct PROFILE_HEALTH {
    std::int64_t iLastTry = 0;      // seconds since 1970, UTC; 0: never
    std::int64_t iLastSuccess = 0;  // 0: never
    std::int64_t iNextTry = 0;      // 0: none planned
    UpdateResult result = UpdateResult::None;
    long iStatus = 0;    // the feed's last HTTP status; 0 when none came (or a dated profile)
    int iItems = 0;      // items the feed held
    int iStrips = 0;     // strips the list holds
    int iFailures = 0;   // failed updates in a row, for the back-off
    std::u16string szMessage;  // the last failure's plain words (with the address); empty after a success
    std::u16string szReason;   // the same in a few words for the tooltip ("connection refused")
};

struct KEPT_LIST {
    std::vector<std::unique_ptr<_COMIC_DATA>> strips;  // newest first, at most MAX_STRIPS
    std::int64_t iListTime = 0;  // when the list was built (a dated profile's strip k is of k days before)
    std::string szETag;          // the feed's validators, as the server sent them; empty when none
    std::string szLastModified;
};

// The bounds of the kept folder: what is over either goes, the least
// recently used first.
constexpr std::uint64_t KEPT_MAX_BYTES = 200ull << 20;
constexpr std::int64_t KEPT_MAX_AGE_SECONDS = 60ll * 24 * 3600;

// The key of a profile's kept folder: 16 lower-case hex digits of a hash of
// its type and the fields its strips are made from (feed address, elements
// and their numbers and attributes, expressions; patterns and days). A
// profile whose retrieval fields change has another key, so a list made
// from the old fields is never shown for the new ones.
std::u16string KeptProfileKey(const _PROFILE_DATA& profile);

// The kept folder; empty when the layer cannot name it.
std::u16string KeptFolder();

// Replaces the profile's kept list (written to a new file, then renamed
// over the old one). False when it could not be written.
bool SaveKeptList(std::u16string_view key, const KEPT_LIST& list);
// The profile's kept list; false (and *list emptied) when none is kept or
// the file does not read as a list of ours.
bool LoadKeptList(std::u16string_view key, KEPT_LIST* list);

bool SaveKeptHealth(std::u16string_view key, const PROFILE_HEALTH& health);
// False (and *health reset) when none is kept.
bool LoadKeptHealth(std::u16string_view key, PROFILE_HEALTH* health);

// Keeps a strip's picture as it was downloaded, under the profile's key and
// its image address; then trims the kept folder to its bounds.
bool KeepPicture(std::u16string_view key, std::u16string_view imageURL, std::string_view bytes);
// The kept picture of that address, if any; its use counts as recent.
bool LoadKeptPicture(std::u16string_view key, std::u16string_view imageURL, std::string* bytes);

// Trims the kept folder: files unused for longer than maxAge seconds go,
// then the least recently used until the rest is within maxBytes; a
// profile's folder left empty goes too. `now` is seconds since 1970.
void TrimKeptFolder(std::int64_t now, std::uint64_t maxBytes = KEPT_MAX_BYTES,
                    std::int64_t maxAge = KEPT_MAX_AGE_SECONDS);

}  // namespace zandelle
