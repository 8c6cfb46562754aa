/*
 * Imitates Windows global memory handles and the open, empty, set, close sequence on top of Qt's
 * clipboard. A handle is the address of a GlobalBlock and is valid only while that block is in the
 * Blocks set. SetClipboardData moves the block from the set into gPending, and CloseClipboard
 * turns gPending into one mime object that it gives to Qt on the UI thread. gMutex guards the set,
 * the format table and gPending. Data is accepted only after both OpenClipboard and
 * EmptyClipboard.
 */
#include "platform/clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "platform/error.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/ui_thread.h"

namespace platform {

namespace {

// The vector is sized once, in GlobalAlloc, so the address GlobalLock returns stays the same for
// as long as the block lives.
struct GlobalBlock {
    std::vector<unsigned char> bytes;
};

std::mutex gMutex;
std::set<GlobalBlock*>& Blocks() {
    // Never deleted, so the set is still usable while other statics are being destroyed at exit.
    static auto* blocks = new std::set<GlobalBlock*>;
    return *blocks;
}

// Compares the address with the set before anyone dereferences it, so a freed or made-up handle
// gives null. The caller holds gMutex.
GlobalBlock* BlockOf(HGLOBAL h) {
    auto* block = reinterpret_cast<GlobalBlock*>(h);
    return Blocks().count(block) != 0 ? block : nullptr;
}

// Registered names, folded, and their numbers.
std::map<QString, UINT>& Formats() {
    static auto* formats = new std::map<QString, UINT>;
    return *formats;
}
// Numbers are handed out in order: the first new name gets 0xC000, the next 0xC001.
UINT gNextFormat = 0xC000;

// Searches the table backwards, from number to name, and returns the folded name: a format
// registered as "IMAGE/PNG" comes back as "image/png", which is the form CloseClipboard tests for.
// A number nobody registered gives an empty string. The caller holds gMutex.
QString FormatName(UINT format) {
    for (const auto& [name, number] : Formats())
        if (number == format) return name;
    return {};
}

// What the clipboard will hold once it closes.
struct Pending {
    bool open = false;
    // Without this, CloseClipboard leaves the desktop's clipboard as it was.
    bool emptied = false;
    std::vector<std::pair<UINT, std::unique_ptr<GlobalBlock>>> data;
};
Pending gPending;

// Data whose pictures are decoded only when a program asks for one.
class ClipboardData : public QMimeData {
public:
    void AddPicture(const QString& type, const QByteArray& bytes) {
        setData(type, bytes);
        // The first picture added is the one decoded for programs that ask for an image; later
        // image types are offered as bytes only.
        if (picture_.isEmpty()) picture_ = bytes;
    }
    QStringList formats() const override {
        QStringList list = QMimeData::formats();
        // Listing the image type makes hasImage() true although no decoded image is stored.
        if (!picture_.isEmpty() && !list.contains(kImage)) list << kImage;
        return list;
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override {
        if (type == kImage && !picture_.isEmpty()) {
            // Decoded anew on each request. Bytes that do not decode fall through to the base
            // class.
            const QImage image = DecodeImage(picture_);
            if (!image.isNull()) return image;
        }
        return QMimeData::retrieveData(type, preferred);
    }

private:
    static inline const QString kImage = QStringLiteral("application/x-qt-image");
    QByteArray picture_;
};

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes) {
    auto* block = new (std::nothrow) GlobalBlock;
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // resize also fills the bytes with zeros. It can throw although the allocation above cannot,
    // so the block is deleted here and no exception reaches the caller.
    try {
        block->bytes.resize(dwBytes);
    } catch (const std::bad_alloc&) {
        delete block;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    (void)uFlags;  // the bytes are zero either way
    std::lock_guard<std::mutex> lock(gMutex);
    Blocks().insert(block);
    return reinterpret_cast<HGLOBAL>(block);
}

void* GlobalLock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(gMutex);
    GlobalBlock* block = BlockOf(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (BlockOf(hMem) == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    // Success and a bad handle both return FALSE; they differ only in the error set for the bad
    // handle.
    return FALSE;  // no lock is held any more
}

std::size_t GlobalSize(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(gMutex);
    GlobalBlock* block = BlockOf(hMem);
    return block != nullptr ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(gMutex);
    GlobalBlock* block = BlockOf(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        // The handle comes back on failure and null on success. A block given to SetClipboardData
        // has left the set, so freeing it afterwards ends here instead of deleting it twice.
        return hMem;
    }
    Blocks().erase(block);
    delete block;
    return nullptr;
}

UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) {
    if (lpszFormat == nullptr || lpszFormat[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string_view name = WideView(lpszFormat);
    const QString key = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded();
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = Formats().find(key);
    if (it != Formats().end()) return it->second;
    return Formats()[key] = gNextFormat++;
}

BOOL OpenClipboard(HWND) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gPending.open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    gPending = Pending{};
    gPending.open = true;
    return TRUE;
}

BOOL EmptyClipboard() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gPending.open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    gPending.emptied = true;
    // Frees blocks already handed over since the clipboard was opened. The desktop's clipboard is
    // not touched until the close.
    gPending.data.clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    std::lock_guard<std::mutex> lock(gMutex);
    GlobalBlock* block = BlockOf(hMem);
    if (!gPending.open || !gPending.emptied || block == nullptr) {
        // A bad handle is reported as such even when the clipboard is closed as well.
        SetLastError(block == nullptr ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Leaving the set ends the caller's access: GlobalLock and GlobalFree refuse the handle from
    // now on, and gPending owns the block.
    Blocks().erase(block);
    gPending.data.emplace_back(uFormat, std::unique_ptr<GlobalBlock>(block));
    return hMem;
}

BOOL CloseClipboard() {
    // The state is moved out under the lock and used without it. Holding gMutex while waiting for
    // the UI thread could deadlock if that thread wanted the mutex too.
    Pending pending;
    std::map<UINT, QString> names;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gPending.open) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        pending = std::move(gPending);
        gPending = Pending{};
        // Looked up now because FormatName needs the lock, which is gone by the time the names are
        // used.
        for (const auto& [format, block] : pending.data) names[format] = FormatName(format);
    }
    // Opening and closing without emptying changes nothing. Emptying without setting anything
    // still goes on, and replaces the desktop's contents with an empty object.
    if (!pending.emptied) return TRUE;
    auto* data = new ClipboardData;
    for (const auto& [format, block] : pending.data) {
        const auto* bytes = reinterpret_cast<const char*>(block->bytes.data());
        const qsizetype size = static_cast<qsizetype>(block->bytes.size());
        if (format == CF_UNICODETEXT) {
            // Up to the terminator.
            const auto* text = reinterpret_cast<const char16_t*>(bytes);
            // The size bounds the search, so a missing terminator is harmless and an odd last byte
            // is ignored: 7 bytes hold at most 3 units.
            qsizetype length = 0;
            while (length < size / 2 && text[length] != 0) ++length;
            data->setText(QString::fromUtf16(text, length));
            continue;
        }
        const QString& name = names[format];
        // Only names shaped like a media type are passed on; "image/png" is, while "my format" is
        // dropped.
        if (!name.contains(QLatin1Char('/'))) continue;
        if (name.startsWith(QLatin1String("image/"))) data->AddPicture(name, QByteArray(bytes, size));
        else data->setData(name, QByteArray(bytes, size));
    }
    // setMimeData takes ownership of data. When there is no clipboard to take it, it is still ours
    // and is deleted below.
    bool handed = false;
    RunOnUiThread([&] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setMimeData(data);
            handed = true;
        }
    });
    if (!handed) delete data;
    return TRUE;
}

}  // namespace platform
