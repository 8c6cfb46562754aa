// The Windows profile (INI file) functions the docklet keeps its settings
// with, and the C run-time's _wtoi it decodes numbers with.
//
// Reading, as Windows reads:
// - Section and key names match without regard to case (simple case folding,
//   so "ÄRGER" finds [ärger]). Blanks (space, tab) around names, brackets and
//   values are dropped; blanks inside a value stay.
// - A value enclosed in a matching pair of double or single quotes loses that
//   one pair: `k=" a "` reads " a ", `k="a'` reads `"a'`.
// - The first of duplicate sections wins, and with it only its own keys: keys
//   of a later [Same] section are not seen. The first of duplicate keys wins.
// - `key=` is a key with an empty value; a line without `=` is no key; lines
//   before the first section belong to no section. There is no comment syntax:
//   `;Title=x` is a key named ";Title". A section header is the text between
//   `[` and the first `]` (or the line's end); the rest of its line is ignored.
// - CRLF, LF and CR-only line endings all read, even mixed in one file.
// - A NUL ends a line's text, as it ends a C string: `k=ab<NUL>cd` reads "ab".
// - Ctrl-Z (0x1A), the old end-of-file mark, ends the text when it ends the
//   file (a run of them, in UTF-16 as units): `k=v<^Z>` reads "v". One
//   anywhere else is an ordinary character.
// - Encodings, decided per file: UTF-16LE with its BOM, UTF-8 with a BOM, then
//   UTF-8 when the whole file is valid UTF-8 and not only ASCII (a file an
//   earlier version of ours wrote), otherwise Windows-1252 (the ANSI code page
//   Windows reads a file without a BOM in), with all 256 bytes mapped, the
//   five undefined ones to the C1 controls of the same number.
//
// Writing, as Windows writes, but without rewriting the file from a parsed copy:
// every byte outside the changed line stays as it was (blank lines, spacing,
// comment-looking lines, the key's spelling, line endings, the BOM), unless
// the file changes encoding as described below.
// - An existing value is replaced in place, keeping the blanks around it and
//   the quotes if it was quoted.
// - A missing key goes after the last non-blank line of its section (before
//   the blank lines that separate it from the next section); lines without
//   `=` count as the section's content there, because Windows keeps them as
//   entries of their section. A missing section goes at the end of the file,
//   and either goes before a Ctrl-Z that ends the file.
// - New lines end as most of the file's lines end; a tie goes to CRLF, then
//   LF, and a file without any line ending (a new or empty one) gets CRLF, as
//   Windows writes. A line break added to an unended last line is the same.
// - What Windows reads must be what we read. A file without a BOM, new ones
//   included, is Windows-1252 when the whole file's text fits it; otherwise
//   the write converts it to UTF-8 with a BOM (every line keeps its text; its
//   bytes change to UTF-8), which this code and Windows editors both
//   recognise, rather than write '?'. The same goes for 1252 text whose bytes
//   happen to be valid UTF-8 beyond ASCII ("Ã©" is the bytes of "é"), which
//   we would read back as UTF-8. A file with a BOM (UTF-8 or UTF-16LE) keeps
//   its encoding.
// - A file without a BOM in UTF-8 (written by an earlier version of ours)
//   reads as UTF-8, but Windows reads it as 1252. Its next write settles it:
//   when the whole text fits 1252 the file becomes 1252 (its UTF-8 bytes
//   become 1252 bytes, under the rule above), otherwise it keeps its bytes
//   and gains a UTF-8 BOM. Either way both readers then agree; deleting
//   counts as a write too.
// - Unlike Windows, a value that would not read back as written (blanks at
//   either end, or enclosed in a pair of quotes) is written inside double
//   quotes, so `k=  x  ` round-trips instead of losing its blanks.
// - Text that would change the file's structure is refused with
//   ERROR_INVALID_PARAMETER instead of being written: a line break in any
//   argument, `]` in a section name, `=` in a key name or a key name starting
//   with `[`.
// - A null lpString deletes the key's line; a null lpKeyName deletes the
//   section with every line up to the next section. Deleting what is not there
//   succeeds and does not touch the disk. All three names null is Windows'
//   "flush the cache": there is nothing to flush, so it only returns FALSE as
//   Windows does.
// - Every successful call has replaced the file atomically before it returns:
//   the new contents go to a temporary file in the same folder, which is
//   flushed to the disk (fsync) and renamed over the old one, so another
//   reader or a crash sees the old file or the new one, never a mix. The
//   flush and the rename are most of what a write costs (about 0.65 ms for
//   a 100 kB file on an ordinary disk); no write re-reads the file. The file
//   keeps its permission bits (and owner, where we may set it); a symbolic
//   link is followed and its target replaced. On failure the old file is left
//   as it was, no temporary file remains, FALSE is returned and GetLastError
//   tells why (ERROR_PATH_NOT_FOUND for a missing folder).
//
// Both functions share a parsed copy of each file, kept while the file's size,
// modification time (to the nanosecond), inode and device stay the same, so a
// load of many keys reads the file once and a save of many keys does not
// re-read it per key. It is guarded by a mutex: any thread may call these.
//
// File names are UTF-16 and go to the file system as UTF-8. Unlike Windows, a
// name without a folder is relative to the current folder, not the Windows one.
#pragma once

#include "platform/wintypes.h"

namespace platform {

// Copies the value of lpKeyName in section lpAppName, or lpDefault (null
// meaning "", with trailing blanks dropped) when the file, section or key is
// missing. At most nSize - 1 characters are copied, never half a surrogate
// pair, and the result is terminated. Returns the number of characters
// copied, not counting the terminator. GetLastError is ERROR_SUCCESS when the
// key was found, and when the default was used ERROR_FILE_NOT_FOUND, or why
// the file could not be read (ERROR_ACCESS_DENIED for a folder). Listing
// the section or key names (a null lpAppName or lpKeyName) is not offered:
// it gives "" and ERROR_INVALID_PARAMETER.
ZP_EXPORT DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                         LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);

// Whether the file has a section of that name (compared as the functions
// above compare it: blanks around it dropped, without regard to case).
// Windows lists the names instead (GetPrivateProfileSectionNamesW); a yes or
// no is all a dock needs to tell a new docklet from a configured one.
ZP_EXPORT BOOL ProfileSectionExists(LPCWSTR lpAppName, LPCWSTR lpFileName);

// Sets, adds or deletes one key (or deletes a section), as described above.
ZP_EXPORT BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                          LPCWSTR lpFileName);

// A batch of writes to one file, for a save of many keys: between the two
// calls, writes to that file from this thread change the shared parsed copy
// (which every reader sees at once) and reach the disk together, in one
// atomic replacement, when the batch ends. Without a batch every write goes
// to the disk before it returns, as above, which costs a flush per key.
// Batches nest; EndProfileBatch returns FALSE (and the file on the disk is
// the old one) when the final write fails.
ZP_EXPORT void BeginProfileBatch(LPCWSTR lpFileName);
ZP_EXPORT BOOL EndProfileBatch(LPCWSTR lpFileName);

// Leading white space, an optional sign, decimal digits up to the first other
// character; no digits gives 0, and a null pointer too. A number beyond the
// range of int gives INT_MAX or INT_MIN, as the Microsoft run-time does.
ZP_EXPORT int _wtoi(LPCWSTR s);

}  // namespace platform
